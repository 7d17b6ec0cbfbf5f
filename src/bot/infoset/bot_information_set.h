// The information set as the match and the table reach it: a thin owner of one InformationSetManager whose
// operations forward to it (the trump of a card played defaults to the match's). Copying it copies the
// knowledge, so the bot front can hand a search a private copy.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bot/infoset/information_set_manager.h"

namespace kelvo_ai::InformationSet {

class BotInformationSet {
public:
    using InformationSetManager = MCTS2_Standalone::InformationSet::InformationSetManager;

    BotInformationSet() = default;

    InformationSetManager& Inner() { return manager; }
    const InformationSetManager& Inner() const { return manager; }
    MCTS2_Standalone::InformationSet::DeterminizationConstraints& Constraints() { return manager.Constraints(); }
    const MCTS2_Standalone::InformationSet::DeterminizationConstraints& Constraints() const {
        return manager.Constraints();
    }
    bool EnableVerboseLogging() const { return manager.EnableVerboseLogging; }
    void SetEnableVerboseLogging(bool enabled) { manager.EnableVerboseLogging = enabled; }

    void Initialize(const std::vector<kelvo_game_logic::Deck>& hands) { manager.Initialize(hands); }
    // No trump given: the match's trump (GameData.PartFire), itself none before the trump is chosen.
    void UpdateAfterCardPlayed(int seat, const kelvo_game_logic::Card& card,
                               const std::vector<kelvo_game_logic::Card>& trick,
                               std::optional<char> trumpSuit = std::nullopt);
    void UpdateAfterAsDeclaration(int seat, int64_t eventId) { manager.UpdateAfterAsDeclaration(seat, eventId); }
    void UpdateAfterFirstPass(int seat, int64_t eventId) { manager.UpdateAfterFirstPass(seat, eventId); }
    void UpdateAfterBid(int seat, int64_t eventId) { manager.UpdateAfterBid(seat, eventId); }
    void UpdateAfterSing(int seat, char suit) { manager.UpdateAfterSing(seat, suit); }
    void UpdateAfterHandEmpty(int seat) { manager.UpdateAfterHandEmpty(seat); }
    void RecalculateAllProbabilities() { manager.RecalculateAllProbabilities(); }

    // The information-set part of the bot data text.
    std::string Serialize() const { return manager.Serialize(); }
    void Deserialize(std::string_view text) { manager.Deserialize(text); }

    const MCTS2_Standalone::InformationSet::CardProbabilitiesBySeat& GetCardProbabilitiesForPerspective(
        int perspective) const {
        return manager.GetCardProbabilitiesForPerspective(perspective);
    }
    // A copy: a new map with a new deck per seat holding the same cards.
    MCTS2_Standalone::InformationSet::PossibleCardsBySeat GetPossibleCardsForPerspective(int perspective) const {
        return manager.GetPossibleCardsForPerspective(perspective);
    }

private:
    InformationSetManager manager;
};

}  // namespace kelvo_ai::InformationSet
