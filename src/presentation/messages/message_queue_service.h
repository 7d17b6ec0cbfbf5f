// The queue of short timed notices (a player joined, left, was kicked or replaced): each shows on the status
// banner for its own time, one after another, and a listener hears when the last one has run out so the
// banner's previous owner can put its own text back.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "presentation/messages/active_message.h"
#include "presentation/messages/message_key.h"
#include "presentation/messages/parameterless_event.h"
#include "presentation/messages/connection_status_manager.h"
#include "platform/host/component.h"
#include "platform/host/ref.h"

namespace kelvo_ui {

using QueueEmptyEvent = ParameterlessEvent;

class MessageQueueService final : public kelvo::platform::host::Component {
public:
    using Token = std::pair<std::string, std::string>;

    static constexpr const char* ObjectName = "[MessageQueueService]";

    // The record of the single service and the quitting flag. One per process by default; a test that runs
    // several scenes in one process may give each its own and switch between them.
    struct Context {
        kelvo::platform::host::Ref<MessageQueueService> instance;
        bool isApplicationQuitting = false;
    };
    static void SetCurrent(Context* context);  // nullptr: the process's own
    static void ResetInstance();

    // None while the app quits; else the recorded service, else the first in the active scene, else a new
    // persistent object "[MessageQueueService]" carrying one.
    static MessageQueueService* Instance();

    // Copies the pairs (a later name wins) and shows at once when nothing is on screen.
    void Enqueue(MessageKey key, float durationSeconds, const std::vector<Token>& tokens = {});
    // Removes the waiting messages of that key; the one on screen runs its time.
    void Clear(MessageKey key);
    // Drops everything, the message on screen included, and hides the banner if the queue holds it.
    void ClearAll();
    int GetQueuedCount() const { return static_cast<int>(messageQueue_.size()); }
    bool IsShowingMessage() const { return currentMessage_.has_value(); }

    QueueEmptyEvent OnQueueEmpty;
    // The banner; looked up lazily when not set.
    kelvo::platform::host::Ref<ConnectionStatusManager> connectionStatusManager;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

private:
    ConnectionStatusManager* Banner();
    void ShowNextMessage();
    void ShowDisplay(const std::string& text);
    void HideDisplay();

    std::deque<ActiveMessage> messageQueue_;
    std::optional<ActiveMessage> currentMessage_;
    float currentMessageExpiresAt_ = 0;
};

}  // namespace kelvo_ui
