// The list of process-wide contexts and the reset of all of them.
#include "platform/core/process_state.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "platform/core/random.h"

namespace kelvo::platform {

namespace {

// The seed that the reset in progress fixes; read by the seeds' own entry below. Resets run on one thread.
std::optional<uint64_t> seedOfReset;

const ProcessState::Registrar seedsRegistrar("RandomSeeds", ProcessState::Layer::Seeds,
                                             [] { RandomSeeds::SetFixed(seedOfReset); });

}  // namespace

void ProcessState::Add(std::string name, Layer layer, ResetFunction reset) {
    std::lock_guard lock(mutex_);
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; }),
                   entries_.end());
    Entry entry{std::move(name), layer, std::move(reset)};
    const auto before = [](const Entry& a, const Entry& b) { return std::tie(a.layer, a.name) < std::tie(b.layer, b.name); };
    entries_.insert(std::upper_bound(entries_.begin(), entries_.end(), entry, before), std::move(entry));
}

void ProcessState::ResetEach() const {
    std::vector<ResetFunction> resets;
    {
        std::lock_guard lock(mutex_);
        for (const Entry& entry : entries_) resets.push_back(entry.reset);
    }
    for (const ResetFunction& reset : resets) {
        if (reset) reset();
    }
}

std::vector<std::string> ProcessState::Names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const Entry& entry : entries_) names.push_back(entry.name);
    return names;
}

ProcessState& ProcessState::Process() {
    static ProcessState* process = new ProcessState();  // never destroyed: registrars run before main, in any order
    return *process;
}

void ProcessState::Register(std::string name, Layer layer, ResetFunction reset) {
    Process().Add(std::move(name), layer, std::move(reset));
}

void ProcessState::ResetAll(std::optional<uint64_t> fixedSeed) {
    seedOfReset = fixedSeed;
    Process().ResetEach();
    seedOfReset.reset();
}

std::vector<std::string> ProcessState::RegisteredNames() { return Process().Names(); }

}  // namespace kelvo::platform
