// The queue's timing on the frame clock, its single instance and its log lines.
#include "presentation/messages/message_queue_service.h"

#include <algorithm>

#include "presentation/messages/message_formatter.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/process_state.h"
#include "platform/host/application_state.h"
#include "platform/host/frame_clock.h"
#include "platform/host/game_object.h"
#include "platform/host/scene.h"
#include "platform/ui/rich_text.h"

namespace kelvo_ui {

using kelvo::platform::Format;
using kelvo::platform::Log;
namespace host = kelvo::platform::host;
using Owner = ConnectionStatusManager::Owner;

namespace {

// Shows queued messages one after another on the shared banner, each for its own duration. Enqueue
// starts a message at once if none is showing; otherwise Update ends the current one when its time
// is up, and ShowNextMessage takes the next or hides the banner and raises OnQueueEmpty. The
// recorded instance and the quitting flag live in a context, which SetCurrent can exchange for
// another.
MessageQueueService::Context processContext;
MessageQueueService::Context* currentContext = &processContext;  // main thread only

using kelvo::platform::ProcessState;
const ProcessState::Registrar registrar("MessageQueueService", ProcessState::Layer::App,
                                        [] { MessageQueueService::ResetInstance(); });

float Now() { return static_cast<float>(host::FrameClock::Current().Time()); }

// The text as the banner shows it: every value escaped, so that a player's name holding tags shows as
// written instead of becoming a link or a style. The rich text of the template itself stays.
std::string DisplayText(const ActiveMessage& message) {
    std::optional<TokenDictionary> escaped;
    if (message.Tokens()) {
        escaped.emplace();
        for (const auto& [name, value] : *message.Tokens())
            (*escaped)[name] = kelvo::platform::ui::RichText::Escape(value);
    }
    return MessageFormatter::FormatTemplate(MessageFormatter::GetTemplate(message.Key()), escaped);
}

}  // namespace

// The context is not owned: it has to outlive its use here. Null returns to the process's own.
void MessageQueueService::SetCurrent(Context* context) { currentContext = context ? context : &processContext; }

void MessageQueueService::ResetInstance() {
    processContext = Context{};
    currentContext = &processContext;
}

// Tries the recorded instance, then one in the scene that has not recorded itself yet, and only
// then creates one. Callers must expect null while quitting or without an active scene.
MessageQueueService* MessageQueueService::Instance() {
    // Checked first, so a late call during shutdown cannot create a new object.
    if (currentContext->isApplicationQuitting || host::ApplicationState::Current().IsQuitting()) return nullptr;
    if (MessageQueueService* recorded = currentContext->instance.Get()) return recorded;
    host::Scene* scene = host::Scene::Active();
    if (!scene) return nullptr;
    if (MessageQueueService* found = scene->FindFirstObjectByType<MessageQueueService>()) return found;
    host::GameObject* object = scene->CreateObject(ObjectName);
    scene->DontDestroyOnLoad(object);
    MessageQueueService* created = object->AddComponent<MessageQueueService>();
    Log::Info("[MessageQueue] Auto-created MessageQueueService");
    return created;
}

void MessageQueueService::Awake() {
    MessageQueueService* recorded = currentContext->instance.Get();
    // The first to wake stays; a later one destroys its whole game object.
    if (recorded && recorded != this) {
        Log::Info("[MessageQueue] Duplicate MessageQueueService found, destroying");
        GetScene().Destroy(GetGameObject());
        return;
    }
    currentContext->instance = this;
}

void MessageQueueService::Start() {
    Log::Info(Format("[MessageQueue] Started. ConnectionStatusManager found: {0}", Banner() != nullptr));
}

void MessageQueueService::OnDestroy() {
    // A destroyed duplicate must not erase the record of the instance that stays.
    if (currentContext->instance.Get() == this) currentContext->instance.Reset();
}

void MessageQueueService::OnApplicationQuit() { currentContext->isApplicationQuitting = true; }

ConnectionStatusManager* MessageQueueService::Banner() {
    // Looked up again while none is held, so a banner that appears later is still found.
    if (!connectionStatusManager) connectionStatusManager = ConnectionStatusManager::Instance();
    return connectionStatusManager.Get();
}

void MessageQueueService::Enqueue(MessageKey key, float durationSeconds, const std::vector<Token>& tokens) {
    TokenDictionary dictionary;
    // If a name is given twice, the last value wins.
    for (const auto& [name, value] : tokens) dictionary[name] = value;
    messageQueue_.emplace_back(key, std::move(dictionary), durationSeconds);
    Log::Info(Format("[MessageQueue] Enqueued: {0} (queue size: {1}, text: {2})", ToString(key),
                     static_cast<int>(messageQueue_.size()), messageQueue_.back().GetFormattedText()));
    if (!currentMessage_) ShowNextMessage();
}

void MessageQueueService::ShowNextMessage() {
    // Hidden before the event is raised: a handler that enqueues a message shows it at once, and
    // hiding afterwards would remove it.
    if (messageQueue_.empty()) {
        HideDisplay();
        OnQueueEmpty.Raise();
        return;
    }
    currentMessage_ = messageQueue_.front();
    messageQueue_.pop_front();
    // Time spent waiting does not count: shown at 10 s with a duration of 3, a message lasts until
    // the first update at or after 13 s.
    currentMessageExpiresAt_ = Now() + currentMessage_->Duration();
    // Formatted now, not when queued, so a locale chosen while it waited is the one shown.
    ShowDisplay(DisplayText(*currentMessage_));
    Log::Info(Format("[MessageQueue] Showing: {0} (remaining in queue: {1})", ToString(currentMessage_->Key()),
                     static_cast<int>(messageQueue_.size())));
}

void MessageQueueService::Update() {
    if (!currentMessage_ || Now() < currentMessageExpiresAt_) return;
    Log::Info(Format("[MessageQueue] Message expired: {0}", ToString(currentMessage_->Key())));
    // Cleared first, so that Enqueue called from an OnQueueEmpty handler sees no current message
    // and starts its own.
    currentMessage_.reset();
    ShowNextMessage();
}

void MessageQueueService::ShowDisplay(const std::string& text) {
    ConnectionStatusManager* banner = Banner();
    // Without a banner the message still counts as current and expires on time, so the queue keeps
    // moving.
    if (!banner) {
        Log::Warning("[MessageQueue] ConnectionStatusManager not found!");
        return;
    }
    banner->ForceShow(Owner::MessageQueue, text);
}

void MessageQueueService::HideDisplay() {
    ConnectionStatusManager* banner = Banner();
    // A banner now held by another owner is left alone.
    if (!banner || banner->GetCurrentOwner() != Owner::MessageQueue) return;
    banner->Hide(Owner::MessageQueue, true);
    Log::Info("[MessageQueue] No more messages - hiding overlay");
}

// Removes waiting messages only; one already showing with this key runs to its end.
void MessageQueueService::Clear(MessageKey key) {
    std::erase_if(messageQueue_, [key](const ActiveMessage& message) { return message.Key() == key; });
    Log::Info(Format("[MessageQueue] Cleared key {0} from queue", ToString(key)));
}

void MessageQueueService::ClearAll() {
    // Unlike the normal end of the queue, this does not raise OnQueueEmpty.
    messageQueue_.clear();
    currentMessage_.reset();
    HideDisplay();
    Log::Info("[MessageQueue] Cleared all messages");
}

}  // namespace kelvo_ui
