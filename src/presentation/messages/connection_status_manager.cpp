// The banner's ownership rules, its single instance and its log lines.
#include "presentation/messages/connection_status_manager.h"

#include "presentation/localization/localization_manager.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/process_state.h"
#include "platform/host/scene.h"

namespace kelvo_ui {

using kelvo::platform::Format;
using kelvo::platform::Log;
namespace host = kelvo::platform::host;

namespace {

// Keeps one status banner and decides who may write to it. Callers get it through Instance, take
// it with Show and then pass their own Owner value to each later call, which is compared with the
// current owner. The current context records which component is the banner; Awake and OnDestroy
// maintain that record.
ConnectionStatusManager::Context processContext;
ConnectionStatusManager::Context* currentContext = &processContext;  // main thread only

using kelvo::platform::ProcessState;
const ProcessState::Registrar registrar("ConnectionStatusManager", ProcessState::Layer::App,
                                        [] { ConnectionStatusManager::ResetInstance(); });

}  // namespace

std::string ToString(ConnectionStatusManager::Owner owner) {
    switch (owner) {
        case ConnectionStatusManager::Owner::None: return "None";
        case ConnectionStatusManager::Owner::MainMenu: return "MainMenu";
        case ConnectionStatusManager::Owner::MatchMaking: return "MatchMaking";
        case ConnectionStatusManager::Owner::MessageQueue: return "MessageQueue";
    }
    // Reached only by a value outside the enum, which is then logged as its number.
    return std::to_string(static_cast<int>(owner));
}

// Only the pointer is kept, so a context passed in must stay alive until another one is set.
void ConnectionStatusManager::SetCurrent(Context* context) { currentContext = context ? context : &processContext; }

// Forgets the record and returns to the process's own context; the banner component itself is not
// destroyed.
void ConnectionStatusManager::ResetInstance() {
    processContext = Context{};
    currentContext = &processContext;
}

// A banner found by searching the scene is not recorded here, so the search is repeated until
// Awake has recorded one.
ConnectionStatusManager* ConnectionStatusManager::Instance() {
    if (ConnectionStatusManager* recorded = currentContext->instance.Get()) return recorded;
    host::Scene* scene = host::Scene::Active();
    return scene ? scene->FindFirstObjectByType<ConnectionStatusManager>() : nullptr;
}

void ConnectionStatusManager::Awake() {
    ConnectionStatusManager* recorded = currentContext->instance.Get();
    // The first banner stays. The later one takes its whole game object with it and returns before
    // it can overwrite the record.
    if (recorded && recorded != this) {
        Log::Info("[ConnectionStatus] Duplicate ConnectionStatusManager found, destroying");
        GetScene().Destroy(GetGameObject());
        return;
    }
    currentContext->instance = this;
}

void ConnectionStatusManager::OnDestroy() {
    // The comparison matters for duplicates: destroying one must not erase the record of the
    // banner that stays.
    if (currentContext->instance.Get() == this) currentContext->instance.Reset();
}

// The text object has an active flag of its own, so switching on the canvas does not bring back a
// text that was switched off.
void ConnectionStatusManager::EnsureTextActive() {
    host::GameObject* textObject = connectionStatusText ? connectionStatusText->GetGameObject() : nullptr;
    if (textObject && !textObject->ActiveSelf()) {
        Log::Info("[ConnectionStatus] Text object was inactive - activating");
        textObject->SetActive(true);
    }
}

void ConnectionStatusManager::SetText(const std::string& message) {
    if (!connectionStatusText) return;
    connectionStatusText->SetRightToLeftText(LocalizationManager::IsRTL());
    connectionStatusText->SetText(message);
}

// Ownership is taken without asking, and the previous owner is not told: if MainMenu shows the
// banner and MatchMaking shows it next, a later Hide by MainMenu is ignored. The busy flag carries
// over from the previous owner.
void ConnectionStatusManager::Show(Owner owner, const std::optional<std::string>& initialMessage) {
    Log::Info(Format("[ConnectionStatus] Show requested by {0} (current owner: {1})", ToString(owner),
                     ToString(currentOwner_)));
    // Set after the log line, which has to name the previous owner.
    currentOwner_ = owner;
    if (connectionStatusCanvas) connectionStatusCanvas->SetActive(true);
    EnsureTextActive();
    // An empty message still replaces the text; only an absent one keeps it.
    if (initialMessage) SetText(*initialMessage);
}

void ConnectionStatusManager::ForceShow(Owner newOwner, const std::optional<std::string>& message) {
    Log::Warning(Format("[ConnectionStatus] ForceShow by {0} (overriding current owner {1})", ToString(newOwner),
                        ToString(currentOwner_)));
    Show(newOwner, message);
}

void ConnectionStatusManager::UpdateText(Owner owner, const std::string& message) {
    if (owner != currentOwner_) {
        Log::Warning(Format("[ConnectionStatus] UpdateText by {0} but current owner is {1} - ignoring", ToString(owner),
                            ToString(currentOwner_)));
        return;
    }
    EnsureTextActive();
    SetText(message);
}

// With releaseOwnership false the banner is hidden but still owned, so its owner can go on
// changing the text before showing it again.
void ConnectionStatusManager::Hide(Owner owner, bool releaseOwnership) {
    if (owner != currentOwner_) {
        Log::Warning(Format("[ConnectionStatus] Hide requested by {0} but current owner is {1} - ignoring",
                            ToString(owner), ToString(currentOwner_)));
        return;
    }
    Log::Info(Format("[ConnectionStatus] Hide by {0} (releaseOwnership={1})", ToString(owner), releaseOwnership));
    isProcessing_ = false;
    if (connectionStatusCanvas) connectionStatusCanvas->SetActive(false);
    if (releaseOwnership) currentOwner_ = Owner::None;
}

void ConnectionStatusManager::SetProcessing(Owner owner, bool processing) {
    if (owner != currentOwner_) return;
    isProcessing_ = processing;
}

// Fails unless from holds the banner at this moment. The canvas is hidden unless keepVisible is
// set, so by default the new owner has to call Show; text and busy flag are handed over unchanged.
void ConnectionStatusManager::TransferOwnership(Owner from, Owner to, bool keepVisible) {
    if (from != currentOwner_) {
        Log::Warning(Format("[ConnectionStatus] Transfer from {0} to {1} failed - current owner is {2}", ToString(from),
                            ToString(to), ToString(currentOwner_)));
        return;
    }
    Log::Info(Format("[ConnectionStatus] Ownership transferred: {0} \u2192 {1}", ToString(from), ToString(to)));
    currentOwner_ = to;
    if (!keepVisible && connectionStatusCanvas) connectionStatusCanvas->SetActive(false);
}

bool ConnectionStatusManager::IsVisible() const {
    return connectionStatusCanvas && connectionStatusCanvas->ActiveSelf();
}

}  // namespace kelvo_ui
