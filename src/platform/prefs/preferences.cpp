// Holder of the current preference store.
#include "platform/prefs/preferences.h"

#include <mutex>

#include "platform/core/log.h"
#include "platform/core/process_state.h"
#include "platform/prefs/file_preference_store.h"
#include "platform/prefs/memory_preference_store.h"

namespace kelvo::platform {

namespace {

// Holds one shared store behind a mutex and opens it on demand: CurrentShared fills an empty slot
// from the default file, or from memory when no path is found. SetCurrent replaces the pointer,
// and Reset empties it.
struct PreferencesContext {
    std::mutex mutex;
    std::shared_ptr<IPreferenceStore> current;
};

PreferencesContext& Context() {
    static PreferencesContext context;
    return context;
}

std::shared_ptr<IPreferenceStore> OpenDefaultStore() {
    if (auto path = FilePreferenceStore::DefaultPath()) return std::make_shared<FilePreferenceStore>(*path);
    Log::Warning("[Preferences] No configuration folder found; preferences will not be kept after exit");
    return std::make_shared<MemoryPreferenceStore>();
}

const ProcessState::Registrar registrar("Preferences", ProcessState::Layer::Platform, [] { Preferences::Reset(); });

}  // namespace

std::shared_ptr<IPreferenceStore> Preferences::CurrentShared() {
    auto& context = Context();
    std::lock_guard lock(context.mutex);
    // Opened under the lock, so two first callers get the same store; opening must therefore not
    // call back into Preferences.
    if (!context.current) context.current = OpenDefaultStore();
    return context.current;
}

// The reference does not keep the store alive: code that may overlap SetCurrent or Reset needs
// CurrentShared.
IPreferenceStore& Preferences::Current() { return *CurrentShared(); }

void Preferences::SetCurrent(std::shared_ptr<IPreferenceStore> store) {
    auto& context = Context();
    std::lock_guard lock(context.mutex);
    context.current = std::move(store);
}

void Preferences::Reset() { SetCurrent(nullptr); }

}  // namespace kelvo::platform
