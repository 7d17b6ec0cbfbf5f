// The forwarder from the match library's banner interface to the message queue.
#include "app/shell/message_queue_banner.h"

#include "presentation/messages/message_queue_service.h"
#include "match/message_banner_locator.h"

namespace kelvo_ui {

void MessageQueueBanner::Enqueue(MessageKey key, float durationSeconds, const std::vector<Token>& tokens) {
    if (MessageQueueService* queue = MessageQueueService::Instance()) queue->Enqueue(key, durationSeconds, tokens);
}

void MessageQueueBanner::Clear(MessageKey key) {
    if (MessageQueueService* queue = MessageQueueService::Instance()) queue->Clear(key);
}

void MessageQueueBanner::ClearAll() {
    if (MessageQueueService* queue = MessageQueueService::Instance()) queue->ClearAll();
}

void MessageQueueBanner::Install() {
    static MessageQueueBanner forwarder;  // stateless, so one serves every scene
    kelvo_game_logic::MessageBannerLocator::SetInstance(&forwarder);
}

}  // namespace kelvo_ui
