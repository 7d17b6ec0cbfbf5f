// The hand sampler's routines without a caller: the swap clean-up of a batch and the four per-seat drawing
// routines of the seat-by-seat path.
#include <algorithm>

#include "bot/search/hand_determinizer.h"
#include "platform/core/format.h"

namespace MCTS2_Standalone::Core::ISMCTS {

using kelvo::platform::Format;
using MCTS2_Standalone::InformationSet::CardProbabilityMap;

namespace {

// The draw routines call this for each possible card, so that a card another seat has already
// taken from the pool is not drawn again. The scan is linear and compares with the card's own
// equality.
bool InDeck(const kelvo_game_logic::Deck& deck, const kelvo_game_logic::Card& card) {
    return std::any_of(deck.begin(), deck.end(), [&](const kelvo_game_logic::Card& c) { return c == card; });
}

bool HandHolds(const mcts_kelvo_core::Deck& hand, const HandDeterminizer::CardKey& card) {
    return hand.Contains(mcts_kelvo_core::Card(card.first, card.second));
}

// A null buffer means no logging, so callers pass theirs on unchecked. Their Format call still
// runs before this test.
void Append(std::string* buffer, const std::string& line) {
    if (buffer == nullptr) return;
    buffer->append(line);
    buffer->push_back('\n');
}

// Moves the card from the pool of remaining cards into the seat's new hand.
void Take(const kelvo_game_logic::Card& card, mcts_kelvo_core::Deck& targetDeck, kelvo_game_logic::Deck& remainingCards) {
    // Both steps belong together: a card left in the pool would pass InDeck for the next seat and
    // be dealt twice. A new card is built because the hand and the pool hold different card types.
    targetDeck.AddCard(mcts_kelvo_core::Card(card.CardValue(), card.CardColor()));
    remainingCards.RemoveCard(card);
}

}  // namespace

// perspectivePlayer counts from 0 but the result counts from 1, to match the keys of the targets
// and possible sets: a card in hand index 2 gives 3. The result is -1 when no other seat's hand
// holds the card.
int HandDeterminizer::FindCardOwner(const GameState& state, const CardKey& card, int perspectivePlayer) {
    for (int seat = 0; seat < 4; ++seat) {
        if (seat == perspectivePlayer) continue;
        const auto& hand = state.PlayerDecks[static_cast<std::size_t>(seat)];
        if (hand && HandHolds(*hand, card)) return seat + 1;
    }
    return -1;
}

// For each card with a target, this counts how many deals give it to each seat, picks the seats
// furthest above and below their targets, and asks TrySwapToReduceVariance for one exchange. A
// call makes at most one swap per entry in allCards, so it narrows a large gap rather than closing
// it. The deals are changed in place and the same vector is returned.
std::vector<HandDeterminizer::PooledGameState>& HandDeterminizer::PerformSwapCleanup(
    std::vector<PooledGameState>& determinizations, const std::vector<kelvo_game_logic::Card>& allCards,
    const PossibleSets& playerPossibleSets, const TargetAllocations& targetAllocations, int perspectivePlayer,
    std::string* logBuilder) const {
    if (determinizations.empty()) return determinizations;
    const double n = static_cast<double>(determinizations.size());
    for (const kelvo_game_logic::Card& game : allCards) {
        const CardKey card{game.CardValue(), game.CardColor()};
        const auto targets = targetAllocations.find(card);
        if (targets == targetAllocations.end()) continue;
        std::map<int, int> counts;
        for (const auto& deal : determinizations) ++counts[FindCardOwner(*deal, card, perspectivePlayer)];
        int over = -1;
        int under = -1;
        // The start values double as thresholds: a seat counts only when more than 15 percentage
        // points off. With 40 deals and a target of 10, a count of 18 is 45 - 25 = 20 points over
        // and qualifies, while 15 is 12.5 over and does not.
        double overDeviation = 15.0;
        double underDeviation = -15.0;
        for (const auto& [seat, target] : targets->second) {
            const double deviation = (counts[seat] / n - target / n) * 100.0;
            if (deviation > overDeviation) {
                over = seat;
                overDeviation = deviation;
            }
            if (deviation < underDeviation) {
                under = seat;
                underDeviation = deviation;
            }
        }
        // A swap needs a seat at both ends. If one seat is 20 points over but two others are 10
        // under each, under stays -1 and the card is left as it is.
        if (over < 0 || under < 0) continue;
        Append(logBuilder, Format("[SWAP] Card {0}{1}: P{2} over by {3:F1}%, P{4} under by {5:F1}%", card.first,
                                  card.second, over - 1, overDeviation, under - 1, -underDeviation));
        TrySwapToReduceVariance(determinizations, card, over, under, playerPossibleSets, logBuilder);
    }
    return determinizations;
}

// Seats count from 1 here. The first deal is changed in which the over seat holds the card and the
// under seat holds one that the over seat may take. The exchange is one for one, so hand sizes
// stay the same and both moved cards respect the possible sets. When the result is false, no deal
// has been touched.
bool HandDeterminizer::TrySwapToReduceVariance(std::vector<PooledGameState>& determinizations, const CardKey& card,
                                               int overSeat, int underSeat, const PossibleSets& playerPossibleSets,
                                               std::string* logBuilder) const {
    const auto overPossible = playerPossibleSets.find(overSeat);
    const auto underPossible = playerPossibleSets.find(underSeat);
    if (overPossible == playerPossibleSets.end() || underPossible == playerPossibleSets.end()) return false;
    if (underPossible->second.count(card) == 0) return false;
    const mcts_kelvo_core::Card target(card.first, card.second);
    for (std::size_t i = 0; i < determinizations.size(); ++i) {
        GameState& deal = *determinizations[i];
        const auto& overHand = deal.PlayerDecks[static_cast<std::size_t>(overSeat - 1)];
        const auto& underHand = deal.PlayerDecks[static_cast<std::size_t>(underSeat - 1)];
        if (!overHand || !underHand || !overHand->Contains(target)) continue;
        const auto x = std::find_if(underHand->begin(), underHand->end(), [&](const mcts_kelvo_core::Card& c) {
            return overPossible->second.count({c.CardValue(), c.CardColor()}) > 0;
        });
        if (x == underHand->end()) continue;
        // Copied by value, because x points into the under hand and may dangle once that hand is
        // replaced or loses a card.
        const mcts_kelvo_core::Card other = *x;
        // A deal may still borrow a hand from the base state; own both before changing them.
        deal.EnsurePlayerDeckNotShared(overSeat - 1);
        deal.EnsurePlayerDeckNotShared(underSeat - 1);
        mcts_kelvo_core::Deck& overDeck = *deal.PlayerDecks[static_cast<std::size_t>(overSeat - 1)];
        mcts_kelvo_core::Deck& underDeck = *deal.PlayerDecks[static_cast<std::size_t>(underSeat - 1)];
        overDeck.RemoveCard(target);
        underDeck.AddCard(target);
        underDeck.RemoveCard(other);
        overDeck.AddCard(other);
        Append(logBuilder, Format("[SWAP] Det {0}: Swapped {1}{2} (P{3}->P{4}) with {5}{6} (P{7}->P{8})", static_cast<int>(i),
                                  card.first, card.second, overSeat - 1, underSeat - 1, other.CardValue(),
                                  other.CardColor(), underSeat - 1, overSeat - 1));
        return true;
    }
    return false;
}

// Weighted draw without replacement: the weights left are summed again before each pick, so they
// need not add up to 1. count is the number of cards to add, and fewer are added when the
// candidates run out. Cards at 0.001 or below never become candidates.
void HandDeterminizer::SampleCardsByProbability(const CardProbabilityMap& cardProbabilities,
                                                mcts_kelvo_core::Deck& targetDeck, int count,
                                                kelvo_game_logic::Deck& remainingCards, std::set<CardKey>& assignedCards,
                                                const std::set<int>* excludedValues) {
    std::vector<std::pair<kelvo_game_logic::Card, double>> candidates;
    for (const auto& [card, p] : cardProbabilities) {
        if (!InDeck(remainingCards, card) || assignedCards.count({card.CardValue(), card.CardColor()}) > 0) continue;
        if (excludedValues != nullptr && excludedValues->count(card.CardValue()) > 0) continue;
        if (p > 0.001f) candidates.emplace_back(card, p);
    }
    for (int picked = 0; picked < count && !candidates.empty(); ++picked) {
        double total = 0;
        for (const auto& candidate : candidates) total += candidate.second;
        const double threshold = total * _random.NextDouble();
        // The last candidate stands in if rounding keeps the running sum below the threshold. With
        // weights 0.5, 0.3 and 0.2 and a draw of 0.6, the sum goes 0.5, 0.8 and the second card is
        // taken; the next pick then works on a total of 0.7.
        std::size_t chosen = candidates.size() - 1;
        double running = 0;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            running += candidates[i].second;
            if (running >= threshold) {
                chosen = i;
                break;
            }
        }
        const kelvo_game_logic::Card card = candidates[chosen].first;
        Take(card, targetDeck, remainingCards);
        assignedCards.insert({card.CardValue(), card.CardColor()});
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(chosen));
    }
}

// Draws a subset by giving each eligible card an order key and taking the first count cards in key
// order. assignedCards both filters and records, so calls that share it do not hand out a card
// twice. Equal keys keep the order of possibleCards, as the sort is stable.
void HandDeterminizer::SampleCardsUniformWithTracking(const kelvo_game_logic::Deck& possibleCards,
                                                      mcts_kelvo_core::Deck& targetDeck, int count,
                                                      kelvo_game_logic::Deck& remainingCards,
                                                      std::set<CardKey>& assignedCards,
                                                      const std::set<int>* excludedValues) {
    std::vector<std::pair<int, kelvo_game_logic::Card>> keyed;
    for (const kelvo_game_logic::Card& card : possibleCards) {
        if (!InDeck(remainingCards, card) || assignedCards.count({card.CardValue(), card.CardColor()}) > 0) continue;
        if (excludedValues != nullptr && excludedValues->count(card.CardValue()) > 0) continue;
        keyed.emplace_back(NextOrderKey(), card);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int i = 0; i < count && i < static_cast<int>(keyed.size()); ++i) {
        const kelvo_game_logic::Card& card = keyed[static_cast<std::size_t>(i)].second;
        Take(card, targetDeck, remainingCards);
        assignedCards.insert({card.CardValue(), card.CardColor()});
    }
}

// Works like the tracking variant but has only remainingCards to prevent a second deal of a card,
// so the seats must share one pool. targetCount is the number of cards to add, not the final hand
// size.
void HandDeterminizer::SampleCardsUniform(const kelvo_game_logic::Deck& possibleCards, mcts_kelvo_core::Deck& targetDeck,
                                          int targetCount, kelvo_game_logic::Deck& remainingCards) {
    std::vector<std::pair<int, kelvo_game_logic::Card>> keyed;
    for (const kelvo_game_logic::Card& card : possibleCards) {
        if (InDeck(remainingCards, card)) keyed.emplace_back(NextOrderKey(), card);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int i = 0; i < targetCount && i < static_cast<int>(keyed.size()); ++i) {
        Take(keyed[static_cast<std::size_t>(i)].second, targetDeck, remainingCards);
    }
}

// Differs from SampleCardsUniform only in its keys, which are doubles from _random. No weight per
// card enters, since possibleCards carries none.
void HandDeterminizer::SampleCardsProbabilistic(const kelvo_game_logic::Deck& possibleCards,
                                                mcts_kelvo_core::Deck& targetDeck, int targetCount,
                                                kelvo_game_logic::Deck& remainingCards) {
    std::vector<std::pair<double, kelvo_game_logic::Card>> keyed;
    for (const kelvo_game_logic::Card& card : possibleCards) {
        if (InDeck(remainingCards, card)) keyed.emplace_back(_random.NextDouble(), card);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int i = 0; i < targetCount && i < static_cast<int>(keyed.size()); ++i) {
        Take(keyed[static_cast<std::size_t>(i)].second, targetDeck, remainingCards);
    }
}

}  // namespace MCTS2_Standalone::Core::ISMCTS
