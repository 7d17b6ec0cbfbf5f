// The hand sampler's entry point, its batch path, the deal hash and the validation both paths share.
#include "bot/search/hand_determinizer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>

#include "bot/infoset/card_probability_map.h"
#include "bot/search/deal_feasibility.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/text.h"

namespace MCTS2_Standalone::Core::ISMCTS {

using kelvo::platform::AppendLine;
using kelvo::platform::Format;
using kelvo::platform::TrimEnd;
using MCTS2_Standalone::InformationSet::CardProbabilityMap;

namespace {

std::size_t At(int index) { return static_cast<std::size_t>(index); }

int SlotOf(const mcts_kelvo_core::Card& card) { return CardProbabilityMap::CardSlot(card.CardValue(), card.CardColor()); }

uint64_t HandMask(const mcts_kelvo_core::GameState& state, int seatIndex) {
    const mcts_kelvo_core::DeckPtr& hand = state.PlayerDecks[At(seatIndex)];
    uint64_t mask = 0;
    if (hand) {
        for (const mcts_kelvo_core::Card& card : *hand) mask |= uint64_t{1} << SlotOf(card);
    }
    return mask;
}

}  // namespace

// Everything one batch works from, keyed by card position in allCards and by seat key 1 to 4 (index 0 unused).
// Absent entries of the per-card maps read as 0, which is what every rule that reads them wants.
struct HandDeterminizer::BatchPlan {
    struct PlannedCard {
        int Value = 0;
        char Suit = 'O';
        // The card's bit among the 40 cards.
        uint64_t Bit = 0;
        // Bit seat - 1 for every seat whose possible set holds the card.
        uint8_t SeatMask = 0;
        float Certainty = 0.0f;
        std::array<float, 5> Normalized{};
        std::array<float, 5> Target{};
        std::array<int, 5> Actual{};
    };

    int Perspective = 0;
    std::vector<PlannedCard> Cards;
    // Keys of playerPossibleSets, ascending.
    std::vector<int> Seats;
    std::array<uint64_t, 5> Possible{};
    std::array<int, 5> ExpectedHandSizes{};

    // Scratch space reused by every deal of the batch.
    // (sort key, card position): certainty descending, then the drawn integer, then the position, which makes
    // a plain sort give the order of a stable one.
    std::vector<std::pair<uint64_t, int>> Order;
    std::vector<std::pair<int, int>> Placed;
    DealFeasibility Feasibility;
};

HandDeterminizer::HandDeterminizer(std::optional<int> seed)
    : _random(seed.has_value() ? static_cast<uint64_t>(static_cast<int64_t>(*seed)) : kelvo::platform::RandomSeeds::Next()) {}

DeterminizationGenerationResult HandDeterminizer::GenerateUniqueDeterminizations(
    const GameState& baseGameState, const InformationSetManager& infoSetManager, int perspectivePlayer,
    int targetCount, std::optional<int> maxAttemptsMultiplier, SamplingStrategy /*strategy*/,
    bool /*useProbabilistic*/, const BiasConfiguration* biasConfig) {
    if (UseBatchMode) {
        return GenerateBatchDeterminizations(baseGameState, infoSetManager, perspectivePlayer, targetCount, biasConfig);
    }
    return GenerateSequentialDeterminizations(baseGameState, infoSetManager, perspectivePlayer, targetCount,
                                              maxAttemptsMultiplier, biasConfig);
}

DeterminizationGenerationResult HandDeterminizer::GenerateUniqueDeterminizations(
    const GameState& baseGameState, const InformationSetManager& infoSetManager, int perspectivePlayer,
    int targetCount, int maxAttempts, SamplingStrategy strategy, bool useProbabilistic) {
    const int multiplier = std::max(1, maxAttempts / std::max(1, targetCount));
    return GenerateUniqueDeterminizations(baseGameState, infoSetManager, perspectivePlayer, targetCount, multiplier,
                                          strategy, useProbabilistic, nullptr);
}

DeterminizationGenerationResult HandDeterminizer::GenerateBatchDeterminizations(
    const GameState& baseGameState, const InformationSetManager& infoSetManager, int perspectivePlayer,
    int targetCount, const BiasConfiguration* biasConfig) {
    const BiasConfiguration& config = biasConfig != nullptr ? *biasConfig : BiasConfiguration::Default();
    std::optional<std::string> logText;
    if (EnableVerboseLogging) logText.emplace();
    std::string* logBuilder = logText.has_value() ? &*logText : nullptr;

    const auto biased = infoSetManager.GetBiasedProbabilitiesForPerspective(perspectivePlayer, &config);
    const auto& possibleCards = infoSetManager.GetPossibleCardsForPerspective(perspectivePlayer);
    const int ownKey = perspectivePlayer + 1;

    BatchPlan plan;
    plan.Perspective = perspectivePlayer;
    // allCards: the other seats' possible cards, first occurrence wins, in the map's order.
    uint64_t seen = 0;
    for (const auto& [seat, deck] : possibleCards) {
        if (seat == ownKey) continue;
        for (const kelvo_game_logic::Card& card : deck) {
            const uint64_t bit = uint64_t{1} << CardProbabilityMap::CardSlot(card);
            if ((seen & bit) != 0) continue;
            seen |= bit;
            BatchPlan::PlannedCard planned;
            planned.Value = card.CardValue();
            planned.Suit = card.CardColor();
            planned.Bit = bit;
            plan.Cards.push_back(planned);
        }
    }
    for (const auto& [seat, deck] : possibleCards) {
        if (seat == ownKey || seat < 1 || seat > 4) continue;
        plan.Seats.push_back(seat);
        for (const kelvo_game_logic::Card& card : deck) plan.Possible[At(seat)] |= uint64_t{1} << CardProbabilityMap::CardSlot(card);
    }
    for (int index = 0; index < 4; ++index) {
        if (index == perspectivePlayer) continue;
        const mcts_kelvo_core::DeckPtr& hand = baseGameState.PlayerDecks[At(index)];
        plan.ExpectedHandSizes[At(index + 1)] = hand ? hand->Count() : 0;
    }
    const auto inPlayerSets = [&plan](int seat) {
        return std::find(plan.Seats.begin(), plan.Seats.end(), seat) != plan.Seats.end();
    };

    for (BatchPlan::PlannedCard& card : plan.Cards) {
        const kelvo_game_logic::Card gameCard(card.Value, card.Suit);
        const uint64_t bit = uint64_t{1} << CardProbabilityMap::CardSlot(gameCard);
        for (int seat : plan.Seats) {
            if ((plan.Possible[At(seat)] & bit) != 0) card.SeatMask = static_cast<uint8_t>(card.SeatMask | (1u << (seat - 1)));
        }
        std::array<float, 5> raw{};
        int weighted = 0;
        for (const auto& [seat, probabilities] : biased) {
            if (seat == ownKey || seat < 1 || seat > 4 || !inPlayerSets(seat) || (plan.Possible[At(seat)] & bit) == 0) continue;
            const float* probability = probabilities.Find(gameCard);
            if (probability == nullptr || !(*probability > 0.001f)) continue;
            raw[At(seat)] = *probability;
            ++weighted;
        }
        if (weighted == 0) {
            // No usable probability (a client that never dealt, say): equal weights over the seats that may hold it.
            for (int seat : plan.Seats) {
                if ((plan.Possible[At(seat)] & bit) == 0) continue;
                raw[At(seat)] = 1.0f;
                ++weighted;
            }
        }
        if (weighted == 0) continue;
        float sum = 0.0f;
        for (float weight : raw) sum += weight;
        for (int seat = 1; seat <= 4; ++seat) {
            if (raw[At(seat)] == 0.0f) continue;
            const float normalized = sum > 0.0f ? raw[At(seat)] / sum : 1.0f / static_cast<float>(weighted);
            card.Normalized[At(seat)] = normalized;
            card.Target[At(seat)] = normalized * static_cast<float>(targetCount);
            card.Certainty = std::max(card.Certainty, normalized);
        }
    }

    DeterminizationGenerationResult result;
    result.Determinizations.reserve(At(std::max(0, targetCount)));
    for (int i = 0; i < targetCount; ++i) {
        result.Determinizations.push_back(
            GenerateSingleCardCentricDeterminization(baseGameState, plan, targetCount - i, targetCount, logBuilder));
    }

    if (!ValidateBatchDeterminizations(result.Determinizations, plan, logBuilder)) {
        // Callers rely on getting their count of deals, so nothing is removed or repaired; only the log says so.
        AppendLine(logBuilder, "[BATCH ERROR] Validation failed! Returning the determinizations as drawn, without repair.");
    }
    if (logText.has_value() && !logText->empty()) {
        TrimEnd(*logText);
        Log(*logText);
    }

    // Distinct deals by the other seats' card sets: the same test as equal hash texts, since a batch never puts
    // one card twice, without building a text per deal.
    std::vector<std::array<uint64_t, 4>> keys;
    keys.reserve(result.Determinizations.size());
    for (const PooledGameState& deal : result.Determinizations) {
        std::array<uint64_t, 4> key{};
        for (int index = 0; index < 4; ++index) {
            if (index != perspectivePlayer) key[At(index)] = HandMask(*deal, index);
        }
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    const int distinct = static_cast<int>(std::unique(keys.begin(), keys.end()) - keys.begin());

    result.ActualCount = static_cast<int>(result.Determinizations.size());
    result.TargetCount = targetCount;
    result.DuplicatesEncountered = result.ActualCount - distinct;
    result.EstimatedTotalPossible = distinct;
    result.Attempts = 1;
    result.ShortfallReason = DeterminizationShortfallReason::None;
    result.ExhaustionConfidence = 0.0;
    return result;
}

HandDeterminizer::PooledGameState HandDeterminizer::GenerateSingleCardCentricDeterminization(
    const GameState& baseGameState, BatchPlan& plan, int remainingDets, int targetCount, std::string* logBuilder) {
    PooledGameState clone = baseGameState.Clone();
    std::array<int, 5> freeSlots{};
    for (int index = 0; index < 4; ++index) {
        if (index == plan.Perspective) continue;
        freeSlots[At(index + 1)] = plan.ExpectedHandSizes[At(index + 1)];
        // A hand of the sampler's own: the clone flags it as borrowed, so it never goes to the deck pool.
        auto hand = std::make_shared<mcts_kelvo_core::Deck>();
        hand->GetCards().reserve(At(std::max(0, plan.ExpectedHandSizes[At(index + 1)])));
        clone->PlayerDecks[At(index)] = std::move(hand);
    }
    plan.Feasibility.Reset();
    for (int seat : plan.Seats) plan.Feasibility.SetFreeSlots(seat, freeSlots[At(seat)]);
    for (const BatchPlan::PlannedCard& card : plan.Cards) plan.Feasibility.AddCard(card.SeatMask);

    // Most certain cards first (a card only one seat may hold goes before the others), ties in random order.
    const std::size_t cardCount = plan.Cards.size();
    plan.Order.resize(cardCount);
    for (std::size_t i = 0; i < cardCount; ++i) {
        // A non-negative float's bit pattern orders as the float does; inverted, the most certain sorts first.
        const uint32_t certainty = std::bit_cast<uint32_t>(std::max(0.0f, plan.Cards[i].Certainty));
        const uint64_t key = (static_cast<uint64_t>(~certainty) << 31) | static_cast<uint32_t>(NextOrderKey());
        plan.Order[i] = {key, static_cast<int>(i)};
    }
    std::sort(plan.Order.begin(), plan.Order.end());

    // Gentle correction in the first half of the batch, strong in the second, when fewer deals remain.
    const float k = remainingDets > targetCount / 2 ? 0.5f : 2.0f;
    plan.Placed.clear();
    const std::size_t seatCount = plan.Seats.size();
    std::array<int, 4> seatOrder{};
    std::array<int, 4> seatKeys{};
    std::array<int, 4> candidates{};
    std::array<float, 4> weights{};

    for (const auto& [orderKey, cardIndex] : plan.Order) {
        BatchPlan::PlannedCard& card = plan.Cards[At(cardIndex)];
        const uint64_t bit = card.Bit;

        for (std::size_t s = 0; s < seatCount; ++s) {
            seatOrder[s] = plan.Seats[s];
            seatKeys[s] = NextOrderKey();
        }
        // Stable insertion sort by the drawn keys: at most three seats.
        for (std::size_t i = 1; i < seatCount; ++i) {
            for (std::size_t j = i; j > 0 && seatKeys[j] < seatKeys[j - 1]; --j) {
                std::swap(seatKeys[j], seatKeys[j - 1]);
                std::swap(seatOrder[j], seatOrder[j - 1]);
            }
        }

        // Candidates, most wanted first: seats that may hold the card with a usable probability, weighted by
        // the quota; then any seat that may hold it; then any seat with room. The first two tiers are tried
        // first among the seats that keep the rest of the deal consistent with the possible sets.
        plan.Feasibility.Refresh();
        int candidateCount = 0;
        const auto collect = [&](int tier, bool keepConsistent) {
            candidateCount = 0;
            for (std::size_t s = 0; s < seatCount; ++s) {
                const int seat = seatOrder[s];
                if (freeSlots[At(seat)] <= 0) continue;
                const bool mayHold = (plan.Possible[At(seat)] & bit) != 0;
                if (tier < 3 && !mayHold) continue;
                if (keepConsistent && !plan.Feasibility.Allows(card.SeatMask, seat)) continue;
                float weight = 1.0f;
                if (tier == 1) {
                    const float p = card.Normalized[At(seat)];
                    if (!(p > 0.001f)) continue;
                    // The shortfall against being on track: how far the rate still needed to meet the
                    // target over the remaining deals lies from the seat's probability, relative to it.
                    float adjustment = 0.0f;
                    if (remainingDets >= 1) {
                        const float needed = (card.Target[At(seat)] - static_cast<float>(card.Actual[At(seat)])) /
                                             static_cast<float>(remainingDets);
                        adjustment = k * (needed - p) / p;
                    }
                    weight = p * std::max(0.01f, 1.0f + adjustment);
                }
                candidates[At(candidateCount)] = seat;
                weights[At(candidateCount)] = weight;
                ++candidateCount;
            }
            return candidateCount > 0;
        };
        if (!collect(1, true) && !collect(2, true) && !collect(1, false) && !collect(2, false)) {
            // Every seat that may hold the card is full: it goes where there is room, to keep the hand sizes.
            collect(3, false);
        }
        if (candidateCount == 0) {
            AppendLine(logBuilder, Format("[CARD-CENTRIC WARNING] No slots available for {0}{1}", card.Value, card.Suit));
            plan.Feasibility.Drop(card.SeatMask);
            continue;
        }

        float total = 0.0f;
        for (int i = 0; i < candidateCount; ++i) total += weights[At(i)];
        const float threshold = total * static_cast<float>(_random.NextDouble());
        int chosen = candidates[0];
        float running = 0.0f;
        for (int i = 0; i < candidateCount; ++i) {
            running += weights[At(i)];
            if (running >= threshold) {
                chosen = candidates[At(i)];
                break;
            }
        }

        clone->PlayerDecks[At(chosen - 1)]->AddCard(mcts_kelvo_core::Card(card.Value, card.Suit));
        --freeSlots[At(chosen)];
        plan.Feasibility.Place(card.SeatMask, chosen);
        plan.Placed.emplace_back(cardIndex, chosen);
    }

    for (const auto& [cardIndex, seat] : plan.Placed) ++plan.Cards[At(cardIndex)].Actual[At(seat)];
    return clone;
}

bool HandDeterminizer::ValidateBatchDeterminizations(const std::vector<PooledGameState>& determinizations,
                                                     const BatchPlan& plan, std::string* logBuilder) const {
    bool valid = true;
    for (std::size_t i = 0; i < determinizations.size(); ++i) {
        const GameState& deal = *determinizations[i];
        for (int seat = 1; seat <= 4; ++seat) {
            if (seat == plan.Perspective + 1) continue;
            const int expected = plan.ExpectedHandSizes[At(seat)];
            const mcts_kelvo_core::DeckPtr& hand = deal.PlayerDecks[At(seat - 1)];
            const int actual = hand ? hand->Count() : 0;
            if (actual == expected) continue;
            valid = false;
            AppendLine(logBuilder, Format("[BATCH ERROR] Det {0}, P{1}: expected {2} cards, got {3}",
                                          static_cast<int>(i), seat - 1, expected, actual));
        }
        if (!ValidateDeterminization(deal)) {
            valid = false;
            AppendLine(logBuilder, Format("[BATCH ERROR] Det {0} contains duplicate cards!", static_cast<int>(i)));
        }
    }
    return valid;
}

bool HandDeterminizer::ValidateDeterminization(const GameState& state) {
    uint64_t seen = 0;
    for (const mcts_kelvo_core::DeckPtr& hand : state.PlayerDecks) {
        if (!hand) continue;
        for (const mcts_kelvo_core::Card& card : *hand) {
            const uint64_t bit = uint64_t{1} << SlotOf(card);
            if ((seen & bit) != 0) return false;
            seen |= bit;
        }
    }
    return true;
}

std::string HandDeterminizer::ComputeDeterminizationHash(const GameState& gameState, int perspectivePlayer) const {
    std::string hash;
    hash.reserve(128);
    std::vector<mcts_kelvo_core::Card> cards;
    cards.reserve(12);
    for (int index = 0; index < 4; ++index) {
        if (index == perspectivePlayer) continue;
        cards.clear();
        if (const mcts_kelvo_core::DeckPtr& hand = gameState.PlayerDecks[At(index)]) cards = hand->GetCards();
        std::sort(cards.begin(), cards.end(), [](const mcts_kelvo_core::Card& a, const mcts_kelvo_core::Card& b) {
            if (a.CardColor() != b.CardColor()) return a.CardColor() < b.CardColor();
            return a.CardValue() < b.CardValue();
        });
        if (!hash.empty()) hash += '|';
        hash += 'P';
        hash += static_cast<char>('0' + index);
        hash += ':';
        for (std::size_t i = 0; i < cards.size(); ++i) {
            if (i > 0) hash += ',';
            hash += cards[i].CardColor();
            hash += std::to_string(cards[i].CardValue());
        }
    }
    return hash;
}

void HandDeterminizer::Log(std::string_view message) const {
    if (EnableVerboseLogging) kelvo::platform::Log::Info(message);
}

}  // namespace MCTS2_Standalone::Core::ISMCTS
