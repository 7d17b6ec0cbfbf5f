// The information set: start of a deal, the inference rules of play, bids and singing, propagation by
// exact match and pigeonhole, the counting probabilities and the diagnostic dump.
#include "bot/infoset/information_set_manager.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "bot/model/mcts_perspective_context.h"
#include "bot/infoset/probability_bias_calculator.h"
#include "game_model/game_data.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/standard_output.h"

namespace MCTS2_Standalone::InformationSet {

using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo::platform::StandardOutput;
using kelvo_game_logic::Card;
using kelvo_game_logic::Deck;
using kelvo_game_logic::GameData;

namespace {

// Tracks, for each of four perspectives, which cards every seat may still hold, and turns that
// into probabilities. A deal fills the sets, and plays and singing take cards out of them.
// Propagation then spreads the consequences, and the probabilities are computed last because they
// read the finished sets and the stored card counts. Bids only add constraints, which all
// perspectives share and which leave the sets alone. Perspectives run from 0 to 3 and seats from 1
// to 4, so perspective p owns seat p + 1.
constexpr int MaxPropagationPasses = 10;

// The pigeonhole groups, in the order they are tried; each sees the removals of those before it.
const std::vector<std::vector<int>>& PigeonholeGroups() {
    // Single seats are left to ApplyExactMatch, and a group of all four would have no seat outside
    // it to remove cards from.
    static const std::vector<std::vector<int>> groups{{1, 2},    {1, 3},    {1, 4},    {2, 3},    {2, 4},
                                                      {3, 4},    {1, 2, 3}, {1, 2, 4}, {1, 3, 4}, {2, 3, 4}};
    return groups;
}

// These checks guard the array accesses, because At only converts the index and tests nothing.
bool IsPerspective(int perspective) { return perspective >= 0 && perspective < 4; }
bool IsSeat(int seat) { return seat >= 1 && seat <= 4; }
std::size_t At(int index) { return static_cast<std::size_t>(index); }

// Strength within one suit, weakest 0: 2, 4, 5, 6, 7, 10, 11, 12, 3, 1.
int Strength(int value) {
    switch (value) {
        case 1: return 9;
        case 3: return 8;
        case 12: return 7;
        case 11: return 6;
        case 10: return 5;
        case 7: return 4;
        case 6: return 3;
        case 5: return 2;
        case 4: return 1;
        // Takes the 2, and also any value that is not in the deck.
        default: return 0;
    }
}

// The shifted one must be 64 bits wide, since slots run up to 39.
uint64_t Bit(const Card& card) { return uint64_t{1} << CardProbabilityMap::CardSlot(card); }

uint64_t MaskOf(const Deck& deck) {
    uint64_t mask = 0;
    for (const Card& card : deck) mask |= Bit(card);
    return mask;
}

bool Contains(const Deck& deck, const Card& card) {
    return std::find(deck.begin(), deck.end(), card) != deck.end();
}

// Removes every card the predicate selects, keeping the order of the rest; returns how many went.
template <class Predicate>
int RemoveWhere(Deck& deck, Predicate remove) {
    // The survivors go into a second deck so that the one being walked is not changed under the
    // loop. It is swapped in only when something was removed.
    Deck kept;
    int removed = 0;
    for (const Card& card : deck) {
        if (remove(card)) {
            ++removed;
        } else {
            kept.AddCard(card);
        }
    }
    if (removed > 0) deck = std::move(kept);
    return removed;
}

std::string Join(const std::vector<std::string>& items, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += separator;
        text += items[i];
    }
    return text;
}

std::string PadRight(std::string text, std::size_t width) {
    // The width counts bytes, and text that is already longer is left uncut.
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string PadLeft(const std::string& text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

PossibleCardsBySeat EmptyPossibleMap() {
    PossibleCardsBySeat map;
    for (int seat = 1; seat <= 4; ++seat) map.emplace(seat, Deck{});
    return map;
}

CardProbabilitiesBySeat EmptyProbabilityMap() {
    CardProbabilitiesBySeat map;
    for (int seat = 1; seat <= 4; ++seat) map.emplace(seat, CardProbabilityMap{});
    return map;
}

}  // namespace

InformationSetManager::InformationSetManager() {
    // Gives every seat an empty entry, so lookups by seat work before the first deal.
    for (int p = 0; p < 4; ++p) {
        _possibleCardsPerPlayerPerPlayer[At(p)] = EmptyPossibleMap();
        _cardProbabilitiesPerPlayerPerPlayer[At(p)] = EmptyProbabilityMap();
    }
}

Deck& InformationSetManager::PossibleSet(int perspective, int seat) {
    // The seat lookup adds an empty deck when the key is missing, which can happen after
    // SetPossibleCardsForPerspective was given a partial map. Callers must pass a valid
    // perspective and seat.
    return _possibleCardsPerPlayerPerPlayer[At(perspective)][seat];
}

void InformationSetManager::Initialize(const std::vector<Deck>& hands) {
    // Checked before anything is touched, so a bad call leaves the earlier deal intact.
    if (hands.size() < 4) throw kelvo::platform::ArgumentException("Four hands are required.", "hands");
    for (int p = 0; p < 4; ++p) {
        _possibleCardsPerPlayerPerPlayer[At(p)] = EmptyPossibleMap();
        _cardProbabilitiesPerPlayerPerPlayer[At(p)] = EmptyProbabilityMap();
    }
    for (int p = 0; p < 4; ++p) {
        Deck unseen = Deck::CreateNewDeck();
        unseen.RemoveCards(hands[At(p)]);
        // Each perspective knows its own hand exactly and starts with the same unseen cards for
        // the three other seats. With ten-card hands that is 30 possible cards per other seat,
        // each at 10 / 30.
        for (int seat = 1; seat <= 4; ++seat) PossibleSet(p, seat) = seat == p + 1 ? hands[At(p)] : unseen;
    }
    _playedCards.clear();
    _constraints.Clear();
    // The counts must be in place before the recalculation, which uses them as weights.
    for (int seat = 0; seat < 4; ++seat) _standaloneCardCounts[At(seat)] = static_cast<int>(hands[At(seat)].Count());
    RecalculateEveryPerspective();
}

void InformationSetManager::UpdateAfterCardPlayed(int seat, const Card& card, const std::vector<Card>& trick,
                                                  std::optional<char> trumpSuit) {
    UpdateAfterCardPlayedImpl(seat, card, trick, trumpSuit, nullptr);
}

void InformationSetManager::UpdateAfterCardPlayed(int seat, const Card& card, const std::vector<Card>& trick,
                                                  std::optional<char> trumpSuit, const std::array<int, 4>& cardCounts) {
    UpdateAfterCardPlayedImpl(seat, card, trick, trumpSuit, &cardCounts);
}

void InformationSetManager::UpdateAfterCardPlayedImpl(int seat, const Card& card, const std::vector<Card>& trick,
                                                      std::optional<char> trumpSuit,
                                                      const std::array<int, 4>* cardCounts) {
    // Counts passed in are taken as the state after the play, so the card is not subtracted again.
    // Otherwise the stored count goes down by one and stops at zero.
    if (cardCounts != nullptr) {
        _standaloneCardCounts = *cardCounts;
    } else if (IsSeat(seat) && _standaloneCardCounts[At(seat - 1)] > 0) {
        --_standaloneCardCounts[At(seat - 1)];
    }
    for (auto& perspective : _possibleCardsPerPlayerPerPlayer) {
        // A played card is visible to everyone, so it leaves every set in every perspective, the
        // player's own included.
        for (auto& [key, deck] : perspective) deck.RemoveCard(card);
    }
    _playedCards.emplace_back(seat, card);
    for (ConstraintRemovalEvent& event : _constraints.RemoveConstraintsSatisfiedBy(seat, card)) {
        _recentConstraintEvents.push_back(std::move(event));
    }
    // Starts the rule texts afresh, so the dump below shows just what this play led to.
    ClearRulesFired();
    for (int p = 0; p < 4; ++p) ApplyGameBasedRules(p, seat, card, trick, trumpSuit);
    // Needs both the reduced count and the removals above. If a seat had 3 possible cards for 3
    // held and then plays one, both become 2 and still match; a stale 3 would hide the match.
    PropagateAllPerspectives(_standaloneCardCounts);
    RecalculateEveryPerspective();
    if (EnableVerboseLogging) {
        LogAllPerspectives(Format("After Card Played: P{0} played {1}", seat - 1, card.CardName()));
        for (const ConstraintRemovalEvent& event : _recentConstraintEvents) Log::Info(Format("[Constraint] {0}", event));
    }
    ClearRulesFired();
}

void InformationSetManager::ApplyGameBasedRules(int perspective, int seat, const Card& card,
                                                const std::vector<Card>& trick, std::optional<char> trumpSuit) {
    // The trick must already contain the card just played, with the led card at the front; a
    // single card means that this seat led.
    if (!IsSeat(seat) || trick.size() < 2) return;  // the card led tells nothing
    const Card& led = trick.front();
    const char ledSuit = led.CardColor();
    if (card.CardColor() == ledSuit) {
        // When trumps are led, each trick holds a trump, so this case has to come before the test
        // for a cut trick, which would discard the inference.
        if (trumpSuit.has_value() && card.CardColor() == *trumpSuit) {
            ApplyLowerCardRule(perspective, seat, card, trick, *trumpSuit, true);
            return;
        }
        // A trick already cut: following low tells nothing.
        if (trumpSuit.has_value() &&
            std::any_of(trick.begin(), trick.end(), [&](const Card& c) { return c.CardColor() == *trumpSuit; })) {
            return;
        }
        ApplyLowerCardRule(perspective, seat, card, trick, ledSuit, false);
        return;
    }

    Deck& possible = PossibleSet(perspective, seat);
    // Not following suit shows that the seat has none of the led suit left, so the whole suit
    // leaves its set.
    const int removed = RemoveWhere(possible, [ledSuit](const Card& c) { return c.CardColor() == ledSuit; });
    if (removed > 0) {
        _rulesFiredPerPerspective[At(perspective)].push_back(
            Format("Rule 7 (Didn't Follow Suit): P{0} doesn't have {1} (removed {2} cards)", seat - 1, ledSuit, removed));
    }
    // A seat that cut under a higher trump reveals a limit on its trumps too. A discard in a third
    // suit says nothing more than the rule above.
    if (trumpSuit.has_value() && card.CardColor() == *trumpSuit) {
        ApplyLowerCardRule(perspective, seat, card, trick, *trumpSuit, true);
    }
}

// Rule 8 (trumps) and Rule 9 (the led suit): a seat that played under the trick's best card of the suit
// could not beat it, so it holds nothing stronger.
void InformationSetManager::ApplyLowerCardRule(int perspective, int seat, const Card& card,
                                               const std::vector<Card>& trick, char suit, bool trumpRule) {
    const Card* reference = nullptr;
    // The played card is part of the trick and so takes part in this search. When it is itself the
    // strongest, the comparison below finds equal strength and nothing is inferred.
    for (const Card& c : trick) {
        if (c.CardColor() != suit) continue;
        if (reference == nullptr || Strength(c.CardValue()) > Strength(reference->CardValue())) reference = &c;
    }
    if (reference == nullptr || card.CardColor() != suit || Strength(card.CardValue()) >= Strength(reference->CardValue())) {
        return;
    }
    // If a 10 is led and a 4 follows, strength 1 is below 5. The 11, 12, 3 and 1 of that suit,
    // with strengths 6 to 9, leave the seat's set, while the weaker cards stay possible.
    const int referenceStrength = Strength(reference->CardValue());
    Deck& possible = PossibleSet(perspective, seat);
    const int removed = RemoveWhere(possible, [&](const Card& c) {
        return c.CardColor() == suit && Strength(c.CardValue()) > referenceStrength;
    });
    // Without a removal no text is recorded, so the rules line lists only inferences that changed
    // a set.
    if (removed == 0) return;
    _rulesFiredPerPerspective[At(perspective)].push_back(
        trumpRule ? Format("Rule 8 (Lower Trump): P{0} played {1} < {2} (removed {3} higher trumps)", seat - 1,
                           card.CardName(), reference->CardName(), removed)
                  : Format("Rule 9 (Lower Card): P{0} played {1} < {2} (removed {3} higher cards)", seat - 1,
                           card.CardName(), reference->CardName(), removed));
}

void InformationSetManager::UpdateAfterAsDeclaration(int seat, int64_t eventId) {
    // No set or probability changes here. The constraint takes effect when biased probabilities
    // are asked for, and it goes once a played card settles it.
    _constraints.AddConstraint(seat, CardConstraint::ConstraintType::MustHaveAce, eventId);
    if (EnableVerboseLogging) {
        StandardOutput::WriteLine(Format("[InfoSet] P{0} declared As - added MustHaveAce constraint", seat - 1));
    }
}

void InformationSetManager::UpdateAfterFirstPass(int seat, int64_t eventId) {
    _constraints.AddConstraint(seat, CardConstraint::ConstraintType::DoesNotHaveAce, eventId);
    if (EnableVerboseLogging) {
        StandardOutput::WriteLine(Format("[InfoSet] P{0} passed first - added DoesNotHaveAce constraint", seat - 1));
    }
}

void InformationSetManager::UpdateAfterBid(int seat, int64_t eventId) {
    // A seat that called "As" keeps its stronger ace constraint alone.
    const auto& existing = _constraints.GetConstraintsForPlayer(seat);
    const bool hasAceCall = std::any_of(existing.begin(), existing.end(), [](const CardConstraint& c) {
        return c.Type == CardConstraint::ConstraintType::MustHaveAce;
    });
    // This works in one direction only: a bidder constraint recorded before the ace call stays
    // beside it.
    if (hasAceCall) return;
    // The scan of the live list must be over by now, because adding can reallocate the storage it
    // reads.
    _constraints.AddConstraint(seat, CardConstraint::ConstraintType::IsBidder, eventId);
    if (EnableVerboseLogging) {
        StandardOutput::WriteLine(Format("[InfoSet] P{0} made a bid - added IsBidder constraint", seat - 1));
    }
}

void InformationSetManager::UpdateAfterSing(int seat, char suit) {
    ClearRulesFired();
    const Card king(12, suit);
    const Card queen(11, suit);
    for (int p = 0; p < 4; ++p) {
        bool removed = false;
        for (int other = 1; other <= 4; ++other) {
            // The singer's own set is left as it is. Once no other seat can hold the king, its
            // weight becomes the singer's count divided by itself, which is 1.
            if (other == seat) continue;
            Deck& possible = PossibleSet(p, other);
            // Tested before the removal, since afterwards there is no trace of whether this
            // perspective learned anything.
            if (Contains(possible, king) || Contains(possible, queen)) removed = true;
            possible.RemoveCard(king);
            possible.RemoveCard(queen);
        }
        if (removed) {
            _rulesFiredPerPerspective[At(p)].push_back(
                Format("Sing Elimination: P{0} sang {1}, removed K/Q from others", seat - 1, suit));
        }
    }
    // Taking two cards from the other seats can bring one of them down to exactly its card count,
    // which settles further cards.
    PropagateAllPerspectives(_standaloneCardCounts);
    RecalculateEveryPerspective();
    if (EnableVerboseLogging) LogAllPerspectives(Format("After Sing: P{0} sang {1}", seat - 1, suit));
    ClearRulesFired();
}

void InformationSetManager::UpdateAfterHandEmpty(int seat) {
    ClearRulesFired();
    // The seat itself serves only for the title of the dump. The stored counts must already show
    // the empty hand, because propagation and weights work from them.
    PropagateAllPerspectives(_standaloneCardCounts);
    RecalculateEveryPerspective();
    if (EnableVerboseLogging) LogAllPerspectives(Format("After Hand Empty: P{0} has 0 cards", seat - 1));
    ClearRulesFired();
}

void InformationSetManager::PropagateAllPerspectives(const std::array<int, 4>& cardCounts) {
    for (int p = 0; p < 4; ++p) {
        int passes = 0;
        bool changed = false;
        // A removal in one set can complete a match in another, so the rules repeat until a pass
        // changes nothing. They only ever remove cards, so the process settles by itself, and the
        // limit bounds the work.
        do {
            ++passes;
            ApplyOverflowDetection(p, cardCounts);
            const bool exact = ApplyExactMatch(p, cardCounts);
            // Both results are stored before they are combined, so the pigeonhole step also runs
            // in a pass where the exact match already changed something.
            const bool pigeonhole = ApplyPigeonholeConstraint(p, cardCounts);
            changed = exact || pigeonhole;
        } while (changed && passes < MaxPropagationPasses);
        if (passes >= MaxPropagationPasses) {
            StandardOutput::WriteLine(Format("[InfoSet P{0}] Warning: Constraint propagation reached max iterations", p));
        }
    }
}

void InformationSetManager::ApplyOverflowDetection(int perspective, const std::array<int, 4>& cardCounts) const {
    for (const auto& [seat, deck] : _possibleCardsPerPlayerPerPlayer[At(perspective)]) {
        if (!IsSeat(seat)) continue;
        const int count = cardCounts[At(seat - 1)];
        // Fewer possible cards than held cards means that the sets and the counts contradict each
        // other. This is only reported; the sets stay as they are and propagation goes on.
        if (static_cast<int>(deck.Count()) >= count) continue;
        StandardOutput::Write(Format("[InfoSet P{0}] ERROR: Overflow detected for Player P{1}!\n"
                                     "  Actual cards: {2}\n  Possible cards: {3}\n  Possible: {4}\n",
                                     perspective, seat - 1, count, static_cast<int>(deck.Count()), deck.Serialize()));
    }
}

bool InformationSetManager::ApplyExactMatch(int perspective, const std::array<int, 4>& cardCounts) {
    bool changed = false;
    for (int seat = 1; seat <= 4; ++seat) {
        const int count = cardCounts[At(seat - 1)];
        const Deck owned = PossibleSet(perspective, seat);
        // A seat with exactly as many possible cards as it holds must own all of them. With 2
        // cards left and 2 possible, both can be struck from the other seats. An empty hand has
        // nothing to claim and is skipped.
        if (count <= 0 || static_cast<int>(owned.Count()) != count) continue;
        int removals = 0;
        for (const Card& card : owned) {
            for (int other = 1; other <= 4; ++other) {
                if (other == seat) continue;
                Deck& possible = PossibleSet(perspective, other);
                if (!Contains(possible, card)) continue;
                // Takes effect at once, so seats later in this same pass are already compared with
                // their reduced sets.
                possible.RemoveCard(card);
                ++removals;
            }
        }
        if (removals > 0) {
            changed = true;
            _rulesFiredPerPerspective[At(perspective)].push_back(Format(
                "Rule 1 (Exact Match): P{0} has exactly {1} cards (removed {2} from others)", seat - 1, count, removals));
        }
    }
    return changed;
}

bool InformationSetManager::ApplyPigeonholeConstraint(int perspective, const std::array<int, 4>& cardCounts) {
    bool changed = false;
    for (const std::vector<int>& group : PigeonholeGroups()) {
        if (CheckSubsetConfinement(perspective, group, cardCounts)) changed = true;
    }
    return changed;
}

bool InformationSetManager::CheckSubsetConfinement(int perspective, const std::vector<int>& group,
                                                   const std::array<int, 4>& cardCounts) {
    uint64_t unionMask = 0;
    int total = 0;
    for (int seat : group) {
        // A card possible at several seats of the group counts once, because the union is a set of
        // bits.
        unionMask |= MaskOf(PossibleSet(perspective, seat));
        total += cardCounts[At(seat - 1)];
    }
    const int unionSize = std::popcount(unionMask);
    // If seats 1 and 2 hold 3 + 2 cards and their sets together contain exactly 5 different cards,
    // those 5 must lie with them and no other seat can have one. A group without cards is skipped.
    if (total <= 0 || unionSize != total) return false;
    int removals = 0;
    for (int seat = 1; seat <= 4; ++seat) {
        if (std::find(group.begin(), group.end(), seat) != group.end()) continue;
        removals += RemoveWhere(PossibleSet(perspective, seat), [unionMask](const Card& c) { return (unionMask & Bit(c)) != 0; });
    }
    // A group that matches but removes nothing has to answer false. It would match again in each
    // pass and keep the propagation loop running to its limit.
    if (removals == 0) return false;
    std::vector<std::string> names;
    for (int seat : group) names.push_back(Format("P{0}", seat - 1));
    _rulesFiredPerPerspective[At(perspective)].push_back(Format(
        "Rule 4 (Pigeonhole): {0} confined {1} cards (removed {2} from others)", Join(names, "+"), unionSize, removals));
    return true;
}

void InformationSetManager::CalculateProbabilities(int perspective, const std::array<int, 4>& cardCounts) {
    CardProbabilitiesBySeat& probabilities = _cardProbabilitiesPerPlayerPerPlayer[At(perspective)];
    for (auto& [seat, map] : probabilities) map.Clear();
    for (int seat = 1; seat <= 4; ++seat) probabilities[seat];  // every seat keeps a (possibly empty) map

    const PossibleCardsBySeat& possible = _possibleCardsPerPlayerPerPlayer[At(perspective)];
    // Indexed by seat, with 0 unused. The masks make the test for a card at a seat a single bit
    // operation.
    std::array<uint64_t, 5> masks{};
    for (const auto& [seat, deck] : possible) {
        if (IsSeat(seat)) masks[At(seat)] = MaskOf(deck);
    }
    // Cards in the order they are first met, seat by seat, so each seat's map is filled in a fixed order.
    uint64_t done = 0;
    for (const auto& [seatKey, deck] : possible) {
        if (!IsSeat(seatKey)) continue;
        for (const Card& card : deck) {
            const uint64_t bit = Bit(card);
            // The first meeting with a card fills its entry for every seat that may hold it, so
            // later meetings are skipped.
            if ((done & bit) != 0) continue;
            done |= bit;
            int sum = 0;
            for (int seat = 1; seat <= 4; ++seat) {
                if ((masks[At(seat)] & bit) != 0) sum += cardCounts[At(seat - 1)];
            }
            // When no possible holder has cards left, the card gets no entry, which also avoids a
            // division by zero.
            if (sum == 0) continue;
            for (int seat = 1; seat <= 4; ++seat) {
                if ((masks[At(seat)] & bit) == 0) continue;
                // Each possible holder is weighted by its card count. For a card possible at seats
                // holding 4 and 3 cards, the sum is 7 and the values are 4/7 and 3/7, about 0.571
                // and 0.429. A possible holder with no cards gets 0.
                probabilities[seat].Set(card, static_cast<float>(cardCounts[At(seat - 1)]) / static_cast<float>(sum));
            }
        }
    }
}

void InformationSetManager::RecalculateEveryPerspective() {
    for (int p = 0; p < 4; ++p) CalculateProbabilities(p, _standaloneCardCounts);
}

void InformationSetManager::RecalculateAllProbabilities() { RecalculateEveryPerspective(); }

void InformationSetManager::RecalculateProbabilities(int perspective, const std::array<int, 4>& cardCounts) {
    if (!IsPerspective(perspective)) return;
    // The stored counts change for all perspectives, although only the requested one is
    // recalculated now. The others pick them up at their next recalculation.
    _standaloneCardCounts = cardCounts;
    CalculateProbabilities(perspective, cardCounts);
}

void InformationSetManager::SetPossibleCardsForPlayer(int perspective, int seat, const Deck& cards) {
    if (!IsPerspective(perspective) || !IsSeat(seat)) return;
    // Only the set changes. The probabilities keep their old values until a recalculation, so call
    // one after the last set has been replaced.
    PossibleSet(perspective, seat) = cards;
}

void InformationSetManager::SetPossibleCardsForPerspective(int perspective, const PossibleCardsBySeat& cards) {
    if (!IsPerspective(perspective)) return;
    // The map is taken as given, without filling in missing seats.
    _possibleCardsPerPlayerPerPlayer[At(perspective)] = cards;
}

const PossibleCardsBySeat& InformationSetManager::GetPossibleCardsForPerspective(int perspective) const {
    static const PossibleCardsBySeat none;
    return IsPerspective(perspective) ? _possibleCardsPerPlayerPerPlayer[At(perspective)] : none;
}

const CardProbabilitiesBySeat& InformationSetManager::GetCardProbabilitiesForPerspective(int perspective) const {
    static const CardProbabilitiesBySeat none;
    return IsPerspective(perspective) ? _cardProbabilitiesPerPlayerPerPlayer[At(perspective)] : none;
}

CardProbabilitiesBySeat InformationSetManager::GetBiasedProbabilitiesForPerspective(int perspective,
                                                                                    const BiasConfiguration* config) const {
    if (!IsPerspective(perspective)) return {};
    const std::optional<int> engaged = GetEngagedPlayerId();
    // An engaged value below 1 is no seat and is passed on as none.
    const std::optional<int> engagedSeat = engaged.has_value() && *engaged >= 1 ? engaged : std::nullopt;
    // Works from the stored counting probabilities and returns a separate table, so asking
    // repeatedly does not add up the bias.
    return ProbabilityBiasCalculator::ComputeBiasedProbabilities(
        _cardProbabilitiesPerPlayerPerPlayer[At(perspective)], _constraints,
        config != nullptr ? *config : BiasConfiguration::Default(), engagedSeat, GetTrumpSuit());
}

std::optional<char> InformationSetManager::GetTrumpSuit() const {
    // Once facts are pinned they decide alone: a pinned trump of none stays none and does not fall
    // back to the match's.
    return _pinnedFacts ? _pinnedFacts->TrumpSuit : GameData::PartFire();
}

int InformationSetManager::GetEngagedPlayerIdx() const {
    const std::optional<int> engaged = GetEngagedPlayerId();
    // Turns the 1-based seat into an index, so seat 3 gives 2, and -1 stands for no engaged
    // player.
    return engaged.has_value() ? *engaged - 1 : -1;
}

std::optional<int> InformationSetManager::GetEngagedPlayerId() const {
    return _pinnedFacts ? _pinnedFacts->EngagedPlayer : GameData::EngagedPlayer();
}

int InformationSetManager::GetGamePhase() const {
    // A missing phase reads as 0, which keeps ApplyEngagedPlayerTrumpBias switched off.
    return (_pinnedFacts ? _pinnedFacts->GamePhase : GameData::GamePhase()).value_or(0);
}

std::vector<ConstraintRemovalEvent> InformationSetManager::GetAndClearConstraintEvents() {
    std::vector<ConstraintRemovalEvent> events = std::move(_recentConstraintEvents);
    // A moved-from vector is valid but its content is unspecified, so it is cleared to make sure
    // that no event is delivered twice.
    _recentConstraintEvents.clear();
    return events;
}

void InformationSetManager::ApplyEngagedPlayerTrumpBias(int perspective) {
    if (!IsPerspective(perspective)) return;
    // A weight this close to 1 would leave the values practically unchanged.
    if (std::fabs(EngagedPlayerTrumpWeight - 1.0f) <= 0.001f) return;
    if (GetGamePhase() < 3) return;
    const std::optional<char> trump = GetTrumpSuit();
    const std::optional<int> engaged = GetEngagedPlayerId();
    if (!trump.has_value() || !engaged.has_value()) return;

    // The bias is written into the stored table itself, so a second call without a recalculation
    // in between applies the weight again.
    CardProbabilitiesBySeat& probabilities = _cardProbabilitiesPerPlayerPerPlayer[At(perspective)];
    std::vector<Card> uncertain;
    uint64_t seen = 0;
    for (const auto& [seat, map] : probabilities) {
        for (const auto& [card, p] : map) {
            // Nearly certain and nearly excluded cards are left alone. The seen mask collects a
            // card once although several seats list it, so its weight is not applied twice.
            if (card.CardColor() != *trump || !(p > 0.001f && p < 0.999f) || (seen & Bit(card)) != 0) continue;
            seen |= Bit(card);
            uncertain.push_back(card);
        }
    }
    for (const Card& card : uncertain) {
        std::vector<std::pair<int, float*>> holders;
        for (auto& [seat, map] : probabilities) {
            // These pointers lead into the maps' entries and stay valid because no entry is added
            // while they are in use.
            float* p = map.Find(card);
            if (p != nullptr && *p > 0.001f) holders.emplace_back(seat, p);
        }
        const bool engagedHolds =
            std::any_of(holders.begin(), holders.end(), [&](const auto& h) { return h.first == *engaged; });
        // With a single holder, or without the engaged seat among them, there is no probability to
        // shift towards that seat.
        if (holders.size() < 2 || !engagedHolds) continue;
        float sum = 0.0f;
        // The sum must be complete before the next loop overwrites the values. With weight 2, an
        // engaged seat at 0.5 and two others at 0.25, it is 1.5, and the results are about 0.667,
        // 0.167 and 0.167.
        for (auto& [seat, p] : holders) sum += seat == *engaged ? *p * EngagedPlayerTrumpWeight : *p;
        for (auto& [seat, p] : holders) *p = (seat == *engaged ? *p * EngagedPlayerTrumpWeight : *p) / sum;
    }
}

void InformationSetManager::ClearRulesFired() {
    for (auto& rules : _rulesFiredPerPerspective) rules.clear();
}

void InformationSetManager::LogAllPerspectives(const std::string& title) const {
    std::vector<std::string> lines;
    lines.push_back("\n[InfoSet] === " + title + " ===");
    for (int p = 0; p < 4; ++p) {
        const kelvo_ai::MCTSPerspectiveContext labels = kelvo_ai::MCTSPerspectiveContext::CreateForDisplay(p);
        lines.emplace_back();
        lines.push_back(Format("═══ Perspective P{0} ═══", p));
        if (!_rulesFiredPerPerspective[At(p)].empty()) {
            lines.push_back("Rules: " + Join(_rulesFiredPerPerspective[At(p)], " | "));
        }
        std::vector<std::string> constraintItems;
        for (int seat = 1; seat <= 4; ++seat) {
            for (const CardConstraint& constraint : _constraints.GetConstraintsForPlayer(seat)) {
                constraintItems.push_back(labels.FormatPlayer(seat - 1) + ":" + ToString(constraint.Type));
            }
        }
        if (!constraintItems.empty()) lines.push_back("Constraints: " + Join(constraintItems, ", "));

        const PossibleCardsBySeat& possible = _possibleCardsPerPlayerPerPlayer[At(p)];
        const CardProbabilitiesBySeat& probabilities = _cardProbabilitiesPerPlayerPerPlayer[At(p)];
        for (int step = 0; step < 4; ++step) {
            // Starts with the perspective's own seat and goes round the table: for p = 2 the order
            // is 2, 3, 0, 1.
            const int seatIndex = (p + step) % 4;
            const int seat = seatIndex + 1;
            const bool own = seatIndex == p;
            auto deckIt = possible.find(seat);
            const Deck empty;
            // Both branches are const decks, so the reference binds to either one without a copy.
            const Deck& deck = deckIt != possible.end() ? deckIt->second : empty;
            lines.push_back(Format("  {0}: {1} cards, {2} {3}", PadRight(labels.FormatPlayer(seatIndex), 12),
                                   _standaloneCardCounts[At(seatIndex)], static_cast<int>(deck.Count()),
                                   own ? "known" : "possible"));
            // Eight blanks match the row prefix of four blanks, the suit and ":  ". Each column is
            // five characters wide in the header and in the rows.
            std::string header(8, ' ');
            for (int value : CardValuesInOrder) header += PadLeft(value == 1 ? "As" : std::to_string(value), 5);
            lines.push_back(header);
            auto probIt = probabilities.find(seat);
            for (char suit : Card::PossibleColors) {
                std::string row = std::string("    ") + suit + ":  ";
                for (int value : CardValuesInOrder) {
                    const Card card(value, suit);
                    long percent = 0;
                    if (Contains(deck, card)) {
                        if (own) {
                            // The own hand is known, so its cards show as certain without a look
                            // at the probabilities.
                            percent = 100;
                        } else if (probIt != probabilities.end()) {
                            const float* probability = probIt->second.Find(card);
                            // lrint rounds halves to even under the default rounding mode.
                            if (probability != nullptr) percent = std::lrint(static_cast<double>(*probability) * 100.0);
                        }
                    }
                    // The dash covers impossible cards and also possible ones whose percentage
                    // rounds to 0, such as 0.004.
                    row += percent == 0 ? std::string("    -") : PadLeft(std::to_string(percent), 4) + "%";
                }
                lines.push_back(row);
            }
        }
    }
    if (!_recentConstraintEvents.empty()) {
        lines.emplace_back();
        lines.push_back("═══ Constraint Events ═══");
        // The events are only read here. They appear in each later dump until
        // GetAndClearConstraintEvents collects them.
        for (const ConstraintRemovalEvent& event : _recentConstraintEvents) {
            const char* mark = event.Reason == ConstraintRemovalReason::Satisfied ? "✓"
                               : event.Reason == ConstraintRemovalReason::RoundEnd ? "⟳"
                                                                                   : "?";
            lines.push_back(Format("  P{0} {1}: {2} - {3}", event.PlayerId - 1, ToString(event.ConstraintType), mark,
                                   event.Details));
        }
    }
    StandardOutput::WriteLine(Join(lines, "\n"));
}

}  // namespace MCTS2_Standalone::InformationSet
