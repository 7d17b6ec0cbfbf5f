// The hand sampler's sequential path: seat-by-seat deals drawn one at a time, hashed, optionally refused
// when they repeat, with the detector that stops a run once the distinct deals look used up.
#include <algorithm>
#include <array>
#include <unordered_set>

#include "bot/infoset/card_probability_map.h"
#include "bot/model/compact_card.h"
#include "bot/search/deal_feasibility.h"
#include "bot/search/hand_determinizer.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/text.h"

namespace MCTS2_Standalone::Core::ISMCTS {

using kelvo::platform::AppendLine;
using kelvo::platform::Format;
using mcts_kelvo_core::CompactCard;
using kelvo::platform::TrimEnd;
using MCTS2_Standalone::InformationSet::CardProbabilityMap;

namespace {

constexpr int DefaultAttemptsMultiplier = 25;
// Floor for the attempt limit: a target of 10 gives 25 * 10 = 250, which is raised to 500, while a
// target of 40 gives 1000.
constexpr int MinimumMaxAttempts = 500;
constexpr int ExhaustionWindow = 50;

std::size_t At(int index) { return static_cast<std::size_t>(index); }

// With one bit per card slot, a set of cards fits in one integer and membership is a single AND.
// The slot must stay below 64, or the shift is undefined.
uint64_t Bit(const kelvo_game_logic::Card& card) { return uint64_t{1} << CardProbabilityMap::CardSlot(card); }

std::string FormatCard(int value, char color) { return Format("{0}{1}", value, color); }

}  // namespace

HandDeterminizer::SpaceExhaustionDetector::SpaceExhaustionDetector(int targetCount, int windowSize)
    : _targetCount(targetCount), _windowSize(windowSize) {}

// Keeps the last _windowSize outcomes and the current run of repeats, which one new deal resets to
// zero. It has to run before ShouldStopEarly for the same attempt, as that reads both.
void HandDeterminizer::SpaceExhaustionDetector::RecordAttempt(bool wasUnique) {
    _recentResults.push_back(wasUnique);
    if (static_cast<int>(_recentResults.size()) > _windowSize) _recentResults.pop_front();
    _consecutiveDuplicates = wasUnique ? 0 : _consecutiveDuplicates + 1;
}

// One of three signs is enough: 20 repeats in a row, a window filled almost wholly with repeats,
// or a small estimate of the space. The first and third also need at least one distinct deal.
bool HandDeterminizer::SpaceExhaustionDetector::ShouldStopEarly(int uniqueFound, int totalAttempts) const {
    if (uniqueFound > 0 && _consecutiveDuplicates >= 20) return true;
    // The window must be full, so the first few draws cannot trigger this test. With 50 outcomes,
    // 48 repeats give 0.96 and stop the run, while 47 give 0.94 and let it go on.
    if (static_cast<int>(_recentResults.size()) >= _windowSize && _windowSize > 0) {
        const auto duplicates = std::count(_recentResults.begin(), _recentResults.end(), false);
        if (static_cast<double>(duplicates) / static_cast<double>(_recentResults.size()) >= 0.95) return true;
    }
    // Capture-recapture: with D repeats among the draws, the space holds about unique² / (2D) deals; when that
    // is hardly more than what was found, the rest is not worth drawing for.
    const int duplicates = totalAttempts - uniqueFound;
    // Take a target of 50 and 40 distinct deals: 18 repeats give 1600 / 36 = 44.4, which is not
    // below 44, so drawing goes on; 19 repeats give 42.1 and stop it. Until the attempts exceed
    // the target this test is not applied.
    if (uniqueFound > 0 && totalAttempts > _targetCount && duplicates >= 1) {
        const double estimated = static_cast<double>(uniqueFound) * uniqueFound / (2.0 * duplicates);
        if (estimated < 1.1 * uniqueFound) return true;
    }
    return false;
}

double HandDeterminizer::SpaceExhaustionDetector::GetExhaustionConfidence(int uniqueFound, int totalAttempts) const {
    if (totalAttempts == 0 || totalAttempts == uniqueFound) return 0.0;
    return std::min(1.0, static_cast<double>(totalAttempts - uniqueFound) / totalAttempts * 1.5);
}

// The first long branch yields the larger of uniqueFound and target. Its division is integral, so
// fewer than 10 distinct deals always end there. Otherwise uniqueFound is divided by the repeat
// rate: 200 distinct deals, 10 repeats in 210 attempts and a target of 200 give about 4200. With
// no repeats the rate is taken as 0.01, which gives 20000.
int HandDeterminizer::EstimateTotalDeterminizations(int uniqueFound, int duplicates, int attempts, int target) {
    if (uniqueFound == 0 || attempts == 0) return uniqueFound;
    if (duplicates >= uniqueFound / 10 || uniqueFound < target) return uniqueFound + std::max(0, target - uniqueFound);
    double rate = static_cast<double>(duplicates) / attempts;
    if (rate == 0.0) rate = 0.01;
    return static_cast<int>(uniqueFound / rate);
}

// Draws until targetCount deals are kept. Without AllowDuplicates, repeats are discarded, and
// either the detector or the attempt limit can end the loop short of the target. With it, each
// pass keeps a deal, so the loop needs neither. A target of zero or less draws nothing.
DeterminizationGenerationResult HandDeterminizer::GenerateSequentialDeterminizations(
    const GameState& baseGameState, const InformationSetManager& infoSetManager, int perspectivePlayer,
    int targetCount, std::optional<int> maxAttemptsMultiplier, const BiasConfiguration* biasConfig) {
    const int multiplier = maxAttemptsMultiplier.value_or(DefaultAttemptsMultiplier);
    const int maxAttempts = std::max(multiplier * targetCount, MinimumMaxAttempts);

    DeterminizationGenerationResult result;
    std::unordered_set<std::string> seenHashes;
    SpaceExhaustionDetector detector(targetCount, ExhaustionWindow);
    std::optional<std::string> logText;
    if (EnableVerboseLogging) logText.emplace();
    std::string* logBuilder = logText.has_value() ? &*logText : nullptr;

    int attempts = 0;
    int duplicates = 0;
    bool exhausted = false;
    while (static_cast<int>(result.Determinizations.size()) < targetCount) {
        ++attempts;
        // The attempt is counted before this test, so attempts equals maxAttempts on leaving,
        // which is what the shortfall check further down looks for.
        if (!AllowDuplicates && attempts >= maxAttempts) break;

        PooledGameState deal = GenerateSingleDeterminization(baseGameState, infoSetManager, perspectivePlayer,
                                                             logBuilder, biasConfig);
        std::string hash = ComputeDeterminizationHash(*deal, perspectivePlayer);
        if (attempts <= 3) {
            AppendLine(logBuilder, Format("[Determinizer] Attempt {0}: hash = {1}...", attempts,
                                          hash.substr(0, std::min<std::size_t>(100, hash.size()))));
        }

        // Settled before either branch moves the hash into seenHashes, after which its text can no
        // longer be relied on.
        const bool repeated = seenHashes.count(hash) > 0;
        if (AllowDuplicates) {
            if (repeated) {
                ++duplicates;
            } else {
                seenHashes.insert(std::move(hash));
            }
            result.Determinizations.push_back(std::move(deal));
            continue;
        }
        if (repeated) {
            detector.RecordAttempt(false);
            ++duplicates;
            // A refused deal goes back to the pool here, while a kept one moves into the result,
            // which then owns it.
            GameState::ReturnToPool(std::move(deal));
        } else {
            seenHashes.insert(std::move(hash));
            result.Determinizations.push_back(std::move(deal));
            detector.RecordAttempt(true);
        }
        const int kept = static_cast<int>(result.Determinizations.size());
        // Asked only after the deal is stored and recorded, so that kept and the detector's
        // history both include this attempt.
        if (detector.ShouldStopEarly(kept, attempts)) {
            AppendLine(logBuilder, Format("[Determinizer] Early exit: space exhausted after {0} attempts, found {1}/{2} unique",
                                          attempts, kept, targetCount));
            exhausted = true;
            break;
        }
    }

    if (logText.has_value() && !logText->empty()) {
        TrimEnd(*logText);
        Log(*logText);
    }
    const int kept = static_cast<int>(result.Determinizations.size());
    if (kept == 0 && EnableVerboseLogging) {
        Log(Format("[Determinizer] FAILED: 0 unique determinizations after {0} attempts ({1} duplicates)", attempts,
                   duplicates));
    }

    result.ActualCount = kept;
    result.TargetCount = targetCount;
    result.Attempts = attempts;
    result.DuplicatesEncountered = duplicates;
    if (exhausted) {
        result.ShortfallReason = DeterminizationShortfallReason::SpaceExhausted;
    } else if (kept < targetCount && attempts >= maxAttempts) {
        result.ShortfallReason = DeterminizationShortfallReason::MaxAttemptsReached;
    } else {
        result.ShortfallReason = DeterminizationShortfallReason::None;
    }
    // With AllowDuplicates kept equals attempts, so the confidence is 0 however many repeats were
    // counted.
    result.ExhaustionConfidence = detector.GetExhaustionConfidence(kept, attempts);
    result.EstimatedTotalPossible = EstimateTotalDeterminizations(kept, duplicates, attempts, targetCount);
    return result;
}

// Returns exactly count deals, or none for a count of zero or less, without hashing them or
// refusing repeats. The strategy and useProbabilistic arguments have no effect. Single deals get
// no log buffer; the batch is logged once at the end.
std::vector<HandDeterminizer::PooledGameState> HandDeterminizer::GenerateDeterminizations(
    const GameState& baseGameState, const InformationSetManager& infoSetManager, int perspectivePlayer, int count,
    SamplingStrategy /*strategy*/, bool /*useProbabilistic*/, const BiasConfiguration* biasConfig) {
    std::vector<PooledGameState> determinizations;
    // A negative count would become a huge size in At and make reserve throw, hence the clamp.
    determinizations.reserve(At(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        determinizations.push_back(
            GenerateSingleDeterminization(baseGameState, infoSetManager, perspectivePlayer, nullptr, biasConfig));
    }
    LogDeterminizations(determinizations, perspectivePlayer, infoSetManager);
    return determinizations;
}

// Builds one deal in stages: certain cards, weighted picks, leftovers, then a fill for hands still
// short. Seats are keyed 1 to 4 throughout, while PlayerDecks and perspectivePlayer count from 0,
// so each step between the two shifts by one. The new hands take only their sizes from the other
// seats' hands in the base state; the perspective seat keeps the hand it has in the clone.
HandDeterminizer::PooledGameState HandDeterminizer::GenerateSingleDeterminization(
    const GameState& baseGameState, const InformationSetManager& infoSetManager, int perspectivePlayer,
    std::string* logBuilder, const BiasConfiguration* biasConfig) {
    PooledGameState clone = baseGameState.Clone();
    const BiasConfiguration& config = biasConfig != nullptr ? *biasConfig : BiasConfiguration::Default();
    const auto& possibleCards = infoSetManager.GetPossibleCardsForPerspective(perspectivePlayer);
    const auto biased = infoSetManager.GetBiasedProbabilitiesForPerspective(perspectivePlayer, &config);
    const int ownKey = perspectivePlayer + 1;

    // remainingCards: the other seats' possible cards, each once, in the order met.
    std::vector<kelvo_game_logic::Card> remainingCards;
    uint64_t inRemaining = 0;
    for (int seat = 1; seat <= 4; ++seat) {
        if (seat == ownKey) continue;
        auto found = possibleCards.find(seat);
        if (found == possibleCards.end()) {
            AppendLine(logBuilder, Format("[Determinizer] WARNING: No possible cards for playerId={0}!", seat));
            continue;
        }
        for (const kelvo_game_logic::Card& card : found->second) {
            if ((inRemaining & Bit(card)) != 0) continue;
            inRemaining |= Bit(card);
            remainingCards.push_back(card);
        }
    }

    // Five entries let a seat key index directly; entry 0 stays unused.
    std::array<std::shared_ptr<mcts_kelvo_core::Deck>, 5> hands{};
    std::array<int, 5> sizes{};
    std::array<uint64_t, 5> possible{};
    std::vector<int> otherSeats;
    for (int seat = 1; seat <= 4; ++seat) {
        if (seat == ownKey) continue;
        otherSeats.push_back(seat);
        hands[At(seat)] = std::make_shared<mcts_kelvo_core::Deck>();
        const mcts_kelvo_core::DeckPtr& baseHand = baseGameState.PlayerDecks[At(seat - 1)];
        sizes[At(seat)] = baseHand ? baseHand->Count() : 0;
        auto found = possibleCards.find(seat);
        if (found != possibleCards.end()) {
            for (const kelvo_game_logic::Card& card : found->second) possible[At(seat)] |= Bit(card);
        }
    }

    uint64_t assigned = 0;
    // Adds the card and marks it as dealt, but leaves remainingCards, unassigned and
    // remainingSlots for the calling stage to update.
    const auto give = [&](int seat, const kelvo_game_logic::Card& card) {
        hands[At(seat)]->AddCard(mcts_kelvo_core::Card(card.CardValue(), card.CardColor()));
        assigned |= Bit(card);
    };

    // Certain cards first: what the counting says a seat holds for sure goes there while it has room.
    const auto& unbiased = infoSetManager.GetCardProbabilitiesForPerspective(perspectivePlayer);
    for (int seat : otherSeats) {
        auto found = unbiased.find(seat);
        if (found == unbiased.end()) continue;
        for (const auto& [card, probability] : found->second) {
            if (hands[At(seat)]->Count() >= sizes[At(seat)]) break;
            // The assigned test leaves a card listed as certain for two seats with the first of
            // them. The negated comparison also turns away a NaN probability.
            if (!(probability >= 0.99f) || (assigned & Bit(card)) != 0) continue;
            give(seat, card);
            remainingCards.erase(std::remove(remainingCards.begin(), remainingCards.end(), card), remainingCards.end());
        }
    }

    std::array<int, 5> remainingSlots{};
    for (int seat : otherSeats) remainingSlots[At(seat)] = sizes[At(seat)] - hands[At(seat)]->Count();
    std::vector<kelvo_game_logic::Card> unassigned;
    for (const kelvo_game_logic::Card& card : remainingCards) {
        if ((assigned & Bit(card)) == 0) unassigned.push_back(card);
    }
    std::vector<std::pair<int, int>> keyed;
    // Each deal puts the seats in a new key order. With a fixed order the same seat would pick
    // from the full choice every time and the last would get what is left.
    for (int seat : otherSeats) keyed.emplace_back(NextOrderKey(), seat);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> seatOrder;
    for (const auto& [key, seat] : keyed) seatOrder.push_back(seat);

    // One bit per seat that may hold the card: seats 1 and 3 give binary 0101, which is 5. A card
    // that appears in no other seat's set gives 0.
    const auto seatMaskOf = [&](const kelvo_game_logic::Card& card) {
        uint8_t mask = 0;
        for (int seat : otherSeats) {
            if ((possible[At(seat)] & Bit(card)) != 0) mask = static_cast<uint8_t>(mask | (1u << (seat - 1)));
        }
        return mask;
    };
    DealFeasibility feasibility;
    // Loaded after the certain cards are dealt, so the feasibility check works only on open slots
    // and undealt cards.
    for (int seat : otherSeats) feasibility.SetFreeSlots(seat, remainingSlots[At(seat)]);
    for (const kelvo_game_logic::Card& card : unassigned) feasibility.AddCard(seatMaskOf(card));

    // Weighted fill, seat by seat. A seat draws first among the cards that leave the others a way to fill
    // their hands from their own possible sets, so an early greedy pick never forces a later fallback.
    std::vector<std::size_t> candidates;
    std::vector<float> weights;
    for (int seat : seatOrder) {
        const int turns = remainingSlots[At(seat)];
        auto biasedSeat = biased.find(seat);
        for (int turn = 0; turn < turns && !unassigned.empty(); ++turn) {
            // Must come before the Allows queries of this turn, because the Place call of the turn
            // before changed the slots and cards.
            feasibility.Refresh();
            // Stores positions in unassigned rather than cards, so both lists are rebuilt each
            // turn, as the erase at the end of a turn shifts those positions.
            const auto collect = [&](bool keepConsistent) {
                candidates.clear();
                weights.clear();
                for (std::size_t i = 0; i < unassigned.size(); ++i) {
                    const kelvo_game_logic::Card& card = unassigned[i];
                    if ((possible[At(seat)] & Bit(card)) == 0) continue;
                    if (keepConsistent && !feasibility.Allows(seatMaskOf(card), seat)) continue;
                    // Applies when the seat or card has no biased entry, or one of 0.001 or less.
                    // Each card the seat may hold thus keeps some chance, and the total is above
                    // zero.
                    float weight = 0.1f;
                    if (biasedSeat != biased.end()) {
                        const float* probability = biasedSeat->second.Find(card);
                        if (probability != nullptr && *probability > 0.001f) weight = *probability;
                    }
                    candidates.push_back(i);
                    weights.push_back(weight);
                }
                return !candidates.empty();
            };
            // If no card passes the feasibility test, the second call drops that test. If the seat
            // may hold none of the undealt cards at all, it stops here with open slots for the
            // later stages.
            if (!collect(true) && !collect(false)) break;
            float total = 0.0f;
            for (float weight : weights) total += weight;
            // With weights 0.5, 0.1 and 0.4 and a draw of 0.55, the threshold is 0.55; the running
            // sum goes 0.5, 0.6 and the second candidate is chosen.
            const float threshold = total * static_cast<float>(_random.NextDouble());
            std::size_t chosen = candidates.front();
            float running = 0.0f;
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                running += weights[i];
                if (running >= threshold) {
                    chosen = candidates[i];
                    break;
                }
            }
            // Place and give both read unassigned[chosen], so the erase has to come after them.
            feasibility.Place(seatMaskOf(unassigned[chosen]), seat);
            give(seat, unassigned[chosen]);
            unassigned.erase(unassigned.begin() + static_cast<std::ptrdiff_t>(chosen));
            --remainingSlots[At(seat)];
        }
    }

    // Leftovers go to the first seat in the deal's order that has room and may hold them.
    const auto anyRoom = [&] {
        return std::any_of(otherSeats.begin(), otherSeats.end(), [&](int seat) { return remainingSlots[At(seat)] > 0; });
    };
    // Each pass drops the front card, placed or not, so the loop ends. A card that no seat with
    // room may hold stays in remainingCards without its assigned bit, where the shortage fill
    // finds it.
    while (!unassigned.empty() && anyRoom()) {
        const kelvo_game_logic::Card card = unassigned.front();
        for (int seat : seatOrder) {
            if (remainingSlots[At(seat)] > 0 && (possible[At(seat)] & Bit(card)) != 0) {
                give(seat, card);
                --remainingSlots[At(seat)];
                break;
            }
        }
        unassigned.erase(unassigned.begin());
    }

    // Shortage fill: a hand still short takes unplaced cards whatever its possible set says.
    for (int seat : otherSeats) {
        int shortBy = sizes[At(seat)] - hands[At(seat)]->Count();
        if (shortBy < 1) continue;
        // remainingCards still lists the cards dealt by the weighted and leftover stages, so the
        // assigned bit decides what is free. If the list runs out first, the hand stays short.
        for (auto it = remainingCards.begin(); it != remainingCards.end() && shortBy > 0;) {
            if ((assigned & Bit(*it)) != 0) {
                ++it;
                continue;
            }
            const kelvo_game_logic::Card card = *it;
            give(seat, card);
            AppendLine(logBuilder, Format("[FALLBACK] Assigned {0}{1} to P{2} to fill shortage", card.CardValue(),
                                          card.CardColor(), seat - 1));
            it = remainingCards.erase(it);
            --shortBy;
        }
    }

    // The sampler's own hands: the clone flags them as borrowed, so they never go to the deck pool.
    for (int seat : otherSeats) clone->PlayerDecks[At(seat - 1)] = std::move(hands[At(seat)]);
    return clone;
}

// Builds no text unless verbose logging is on. Each deal becomes one line, numbered from 1, with
// seats shown from 0 and the perspective seat left out.
void HandDeterminizer::LogDeterminizations(const std::vector<PooledGameState>& determinizations,
                                           int perspectivePlayer, const InformationSetManager& infoSetManager) const {
    if (!EnableVerboseLogging || determinizations.empty()) return;
    std::string text = Format("[Determinizations] {0} for P{1}", static_cast<int>(determinizations.size()), perspectivePlayer);
    std::string constraints;
    for (int seat = 1; seat <= 4; ++seat) {
        if (seat == perspectivePlayer + 1) continue;
        for (const auto& constraint : infoSetManager.Constraints().GetConstraintsForPlayer(seat)) {
            if (!constraints.empty()) constraints += ", ";
            constraints += Format("P{0}:{1}", seat - 1, ToString(constraint.Type));
        }
    }
    if (!constraints.empty()) text += " | Constraints: " + constraints;
    text += "\n";
    for (std::size_t d = 0; d < determinizations.size(); ++d) {
        text += Format("{0}/ ", static_cast<int>(d + 1));
        for (int index = 0; index < 4; ++index) {
            if (index == perspectivePlayer) continue;
            std::vector<mcts_kelvo_core::Card> cards;
            // Sorting works on a copy, so logging does not reorder the hand. A null hand prints as
            // empty brackets.
            if (const mcts_kelvo_core::DeckPtr& hand = determinizations[d]->PlayerDecks[At(index)]) cards = hand->GetCards();
            std::sort(cards.begin(), cards.end(), [](const mcts_kelvo_core::Card& a, const mcts_kelvo_core::Card& b) {
                // Colours group by character code, which puts B before C, E and O; within a colour
                // the highest rank comes first.
                if (a.CardColor() != b.CardColor()) return a.CardColor() < b.CardColor();
                return CompactCard::RankOf(a.CardValue()) > CompactCard::RankOf(b.CardValue());
            });
            text += Format("P{0}:[", index);
            for (std::size_t i = 0; i < cards.size(); ++i) {
                if (i > 0) text += " ";
                text += FormatCard(cards[i].CardValue(), cards[i].CardColor());
            }
            text += "] ";
        }
        text += "\n";
    }
    kelvo::platform::Log::Info(text);
}

}  // namespace MCTS2_Standalone::Core::ISMCTS
