// The wrapper's one operation with a rule of its own.
#include "bot/infoset/bot_information_set.h"

namespace kelvo_ai::InformationSet {

void BotInformationSet::UpdateAfterCardPlayed(int seat, const kelvo_game_logic::Card& card,
                                              const std::vector<kelvo_game_logic::Card>& trick,
                                              std::optional<char> trumpSuit) {
    manager.UpdateAfterCardPlayed(seat, card, trick, trumpSuit.has_value() ? trumpSuit : manager.GetTrumpSuit());
}

}  // namespace kelvo_ai::InformationSet
