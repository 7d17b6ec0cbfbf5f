// The bots' knowledge of the hidden cards during one deal, held once for each of the four points of view
// (perspectives 0 to 3): for every seat (keys 1 to 4) the cards it may still hold and the probability that
// it holds each, inferred from the cards played and the suit-following rules they reveal, the bids (as
// constraints), the singing and the card counts. The hand sampler deals the hidden hands from it.
//
// Every member is a value, so a copy is a deep copy: a search may run over a private copy while the shared
// one goes on changing on the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bot/infoset/bias_configuration.h"
#include "bot/infoset/card_probability_map.h"
#include "bot/infoset/constraint_removal_event.h"
#include "bot/infoset/determinization_constraints.h"
#include "game_model/card.h"
#include "game_model/deck.h"

namespace MCTS2_Standalone::InformationSet {

// Seat key 1 to 4 -> the cards that seat may still hold.
using PossibleCardsBySeat = std::map<int, kelvo_game_logic::Deck>;
// (seat 1 to 4, card) in play order.
using PlayedCardEntry = std::pair<int, kelvo_game_logic::Card>;

class InformationSetManager {
public:
    bool EnableVerboseLogging = false;
    float EngagedPlayerTrumpWeight = 2.0f;
    // Kept for callers; no operation reads them.
    int StandaloneGamePhase = 0;
    int StandaloneEngagedPlayerIdx = -1;
    std::optional<char> StandaloneTrumpSuit;

    // Column order of the diagnostic grid: trick strength within a suit.
    static constexpr std::array<int, 10> CardValuesInOrder{1, 3, 12, 11, 10, 7, 6, 5, 4, 2};

    InformationSetManager();
    InformationSetManager(const InformationSetManager&) = default;
    InformationSetManager& operator=(const InformationSetManager&) = default;
    InformationSetManager(InformationSetManager&&) noexcept = default;
    InformationSetManager& operator=(InformationSetManager&&) noexcept = default;

    // A deep copy: possible sets, probabilities, counts, played cards, constraints, recent constraint events.
    std::unique_ptr<InformationSetManager> Clone() const { return std::make_unique<InformationSetManager>(*this); }

    // Starts a deal from the four dealt hands (index seat - 1). Raises ArgumentException for fewer than four.
    void Initialize(const std::vector<kelvo_game_logic::Deck>& hands);
    // A card was played by seat 1 to 4; trick = the current trick's cards, this one included.
    void UpdateAfterCardPlayed(int seat, const kelvo_game_logic::Card& card,
                               const std::vector<kelvo_game_logic::Card>& trick, std::optional<char> trumpSuit);
    // The same, with the four card counts replacing the stored ones.
    void UpdateAfterCardPlayed(int seat, const kelvo_game_logic::Card& card,
                               const std::vector<kelvo_game_logic::Card>& trick, std::optional<char> trumpSuit,
                               const std::array<int, 4>& cardCounts);
    void UpdateAfterAsDeclaration(int seat, int64_t eventId);
    void UpdateAfterFirstPass(int seat, int64_t eventId);
    void UpdateAfterBid(int seat, int64_t eventId);
    void UpdateAfterSing(int seat, char suit);
    void UpdateAfterHandEmpty(int seat);

    // The live maps of perspective 0 to 3; an empty map for any other value.
    const PossibleCardsBySeat& GetPossibleCardsForPerspective(int perspective) const;
    const CardProbabilitiesBySeat& GetCardProbabilitiesForPerspective(int perspective) const;
    // A new map, biased with the engaged seat and the trump of GameData; null config means the default one.
    CardProbabilitiesBySeat GetBiasedProbabilitiesForPerspective(int perspective,
                                                                 const BiasConfiguration* config = nullptr) const;

    // GameData.PartFire.
    std::optional<char> GetTrumpSuit() const;
    // GameData.EngagedPlayer - 1, or -1 when unset.
    int GetEngagedPlayerIdx() const;
    std::optional<int> GetEngagedPlayerId() const;
    int GetGamePhase() const;

    std::array<int, 4> GetCardCounts() const { return _standaloneCardCounts; }
    // Hands over the constraint-removal events gathered since the last call, and forgets them.
    std::vector<ConstraintRemovalEvent> GetAndClearConstraintEvents();
    void RecalculateAllProbabilities();
    // Ignored unless perspective is 0 to 3 and seat 1 to 4. Probabilities are not recomputed.
    void SetPossibleCardsForPlayer(int perspective, int seat, const kelvo_game_logic::Deck& cards);
    // Replaces a perspective's whole map (0 to 3; ignored otherwise). Probabilities are not recomputed.
    void SetPossibleCardsForPerspective(int perspective, const PossibleCardsBySeat& cards);
    // For 0 to 3: stores the counts and recomputes that perspective's probabilities.
    void RecalculateProbabilities(int perspective, const std::array<int, 4>& cardCounts);

    DeterminizationConstraints& Constraints() { return _constraints; }
    const DeterminizationConstraints& Constraints() const { return _constraints; }
    const std::vector<ConstraintRemovalEvent>& RecentConstraintEvents() const { return _recentConstraintEvents; }
    const std::vector<PlayedCardEntry>& PlayedCards() const { return _playedCards; }

    // The match facts the biased view reads: trump, engaged seat (1 to 4) and phase. They come from GameData
    // unless pinned; the bot front pins them on the private copy it hands a worker, so a search never reads
    // the match state.
    struct MatchFacts {
        std::optional<char> TrumpSuit;
        std::optional<int> EngagedPlayer;
        std::optional<int> GamePhase;
    };
    void PinMatchFacts(const MatchFacts& facts) { _pinnedFacts = facts; }

    // The information-set part of the bot data text: the four perspectives' possible sets, then the played
    // cards and the constraints when there are any, joined by "|".
    std::string Serialize() const;
    // Reads that text (or the older line form): the possible sets and the played cards are replaced, the
    // constraints only when the text holds them, and the probabilities are recomputed with the held card
    // counts. A field that does not read raises the parse error and leaves the set exactly as it was.
    void Deserialize(std::string_view text);

    // Rewrites the perspective's raw trump probabilities in favour of the engaged seat.
    void ApplyEngagedPlayerTrumpBias(int perspective);

    // Hand-built scenarios and diagnostics (nothing in the app calls these).
    // For every perspective other than the seat's own (seat 1 to 4): the card joins the seat's possible set
    // when missing and gets the probability. Ignored for any other seat.
    void SetCardProbability(int seat, const kelvo_game_logic::Card& card, float probability);
    // The same for one perspective 0 to 3; ignored outside the ranges.
    void SetCardProbabilityForPerspective(int perspective, int seat, const kelvo_game_logic::Card& card,
                                          float probability);
    // Possible sets and played cards from the 1-based perspective, to standard output.
    void PrintDebugInfo(int perspectiveId) const;
    // Counts and possible sets of one perspective (0 to 3) to standard output; the second form also lists the
    // rules fired during the current update.
    void LogPerspectiveState(int perspective, const std::string& title) const;
    void LogPerspectiveStateWithRules(int perspective, const std::string& title) const;

private:
    void UpdateAfterCardPlayedImpl(int seat, const kelvo_game_logic::Card& card,
                                   const std::vector<kelvo_game_logic::Card>& trick, std::optional<char> trumpSuit,
                                   const std::array<int, 4>* cardCounts);
    void ApplyGameBasedRules(int perspective, int seat, const kelvo_game_logic::Card& card,
                             const std::vector<kelvo_game_logic::Card>& trick, std::optional<char> trumpSuit);
    void ApplyLowerCardRule(int perspective, int seat, const kelvo_game_logic::Card& card,
                            const std::vector<kelvo_game_logic::Card>& trick, char suit, bool trumpRule);
    void PropagateAllPerspectives(const std::array<int, 4>& cardCounts);
    void ApplyOverflowDetection(int perspective, const std::array<int, 4>& cardCounts) const;
    bool ApplyExactMatch(int perspective, const std::array<int, 4>& cardCounts);
    bool ApplyPigeonholeConstraint(int perspective, const std::array<int, 4>& cardCounts);
    bool CheckSubsetConfinement(int perspective, const std::vector<int>& group, const std::array<int, 4>& cardCounts);
    void CalculateProbabilities(int perspective, const std::array<int, 4>& cardCounts);
    void RecalculateEveryPerspective();
    void ClearRulesFired();
    void LogAllPerspectives(const std::string& title) const;
    std::string PerspectiveStateText(int perspective, const std::string& title, bool withRules) const;
    kelvo_game_logic::Deck& PossibleSet(int perspective, int seat);

    std::array<PossibleCardsBySeat, 4> _possibleCardsPerPlayerPerPlayer;
    std::array<CardProbabilitiesBySeat, 4> _cardProbabilitiesPerPlayerPerPlayer;
    std::vector<PlayedCardEntry> _playedCards;
    std::array<std::vector<std::string>, 4> _rulesFiredPerPerspective;
    std::array<int, 4> _standaloneCardCounts{0, 0, 0, 0};
    DeterminizationConstraints _constraints;
    std::vector<ConstraintRemovalEvent> _recentConstraintEvents;
    std::optional<MatchFacts> _pinnedFacts;
};

}  // namespace MCTS2_Standalone::InformationSet
