// The hand sampler: deals of the cards a bot cannot see ("determinizations"). Each deal is a copy of the
// bot's own state whose other three hands are drawn from what the information set says each seat may still
// hold, weighted by the biased probabilities. Two paths sit behind one call: the batch path draws all deals
// of a decision in one pass with a per-card quota, so each (card, seat) pairing turns up about as often as
// its probability says; the sequential path draws deals one at a time and can refuse repeats until the
// space of distinct deals looks used up.
//
// One instance serves one decision at a time (its generator is its only state), and the information set must
// not change while a run reads it.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bot/infoset/bias_configuration.h"
#include "bot/infoset/card_probability_map.h"
#include "bot/model/game_state.h"
#include "bot/infoset/information_set_manager.h"
#include "bot/search/determinization_generation_result.h"
#include "bot/search/sampling_strategy.h"
#include "platform/core/random.h"

namespace MCTS2_Standalone::Core::ISMCTS {

class HandDeterminizer {
public:
    using GameState = mcts_kelvo_core::GameState;
    using PooledGameState = mcts_kelvo_core::PooledGameState;
    using InformationSetManager = MCTS2_Standalone::InformationSet::InformationSetManager;
    using BiasConfiguration = MCTS2_Standalone::InformationSet::BiasConfiguration;
    // A card as (value, suit); seat key 1 to 4 -> the cards it may hold; card -> (seat -> deals it should get).
    using CardKey = std::pair<int, char>;
    using PossibleSets = std::map<int, std::set<CardKey>>;
    using TargetAllocations = std::map<CardKey, std::map<int, double>>;

    // Watches a sequential run that refuses repeats for the moment the distinct deals run out.
    class SpaceExhaustionDetector {
    public:
        SpaceExhaustionDetector(int targetCount, int windowSize);
        void RecordAttempt(bool wasUnique);
        bool ShouldStopEarly(int uniqueFound, int totalAttempts) const;
        double GetExhaustionConfidence(int uniqueFound, int totalAttempts) const;

    private:
        int _targetCount;
        int _windowSize;
        std::deque<bool> _recentResults;
        int _consecutiveDuplicates = 0;
    };

    // Without a seed the generator takes one from the platform's seed source.
    explicit HandDeterminizer(std::optional<int> seed = std::nullopt);

    // Collect diagnostic lines and write them to the engine log.
    bool EnableVerboseLogging = false;
    // Sequential path only: keep deals whose hash repeats an earlier one.
    bool AllowDuplicates = true;
    bool UseBatchMode = true;

    // perspectivePlayer is 0 to 3; a null biasConfig means BiasConfiguration::Default(). The batch path
    // ignores the multiplier, the strategy and the flag.
    DeterminizationGenerationResult GenerateUniqueDeterminizations(const GameState& baseGameState,
                                                                   const InformationSetManager& infoSetManager,
                                                                   int perspectivePlayer, int targetCount,
                                                                   std::optional<int> maxAttemptsMultiplier,
                                                                   SamplingStrategy strategy, bool useProbabilistic,
                                                                   const BiasConfiguration* biasConfig);
    // An attempt budget instead of a multiplier: max(1, maxAttempts / max(1, targetCount)).
    DeterminizationGenerationResult GenerateUniqueDeterminizations(const GameState& baseGameState,
                                                                   const InformationSetManager& infoSetManager,
                                                                   int perspectivePlayer, int targetCount,
                                                                   int maxAttempts, SamplingStrategy strategy,
                                                                   bool useProbabilistic);
    // count seat-by-seat deals, every one kept, no hashing; logs them when verbose.
    std::vector<PooledGameState> GenerateDeterminizations(const GameState& baseGameState,
                                                          const InformationSetManager& infoSetManager,
                                                          int perspectivePlayer, int count, SamplingStrategy strategy,
                                                          bool useProbabilistic, const BiasConfiguration* biasConfig);

    // "P0:B4,C3|P2:C11,E3|P3:C4,C12": the other seats' cards, suit first, sorted by suit then value.
    std::string ComputeDeterminizationHash(const GameState& gameState, int perspectivePlayer) const;
    // False when a (value, suit) pair occurs twice across the four hands.
    static bool ValidateDeterminization(const GameState& state);
    // The sequential run's estimate of how many distinct deals the position allows.
    static int EstimateTotalDeterminizations(int uniqueFound, int duplicates, int attempts, int target);

private:
    struct BatchPlan;

    DeterminizationGenerationResult GenerateBatchDeterminizations(const GameState& baseGameState,
                                                                  const InformationSetManager& infoSetManager,
                                                                  int perspectivePlayer, int targetCount,
                                                                  const BiasConfiguration* biasConfig);
    PooledGameState GenerateSingleCardCentricDeterminization(const GameState& baseGameState, BatchPlan& plan,
                                                             int remainingDets, int targetCount,
                                                             std::string* logBuilder);
    bool ValidateBatchDeterminizations(const std::vector<PooledGameState>& determinizations, const BatchPlan& plan,
                                       std::string* logBuilder) const;

    DeterminizationGenerationResult GenerateSequentialDeterminizations(const GameState& baseGameState,
                                                                       const InformationSetManager& infoSetManager,
                                                                       int perspectivePlayer, int targetCount,
                                                                       std::optional<int> maxAttemptsMultiplier,
                                                                       const BiasConfiguration* biasConfig);
    PooledGameState GenerateSingleDeterminization(const GameState& baseGameState,
                                                  const InformationSetManager& infoSetManager, int perspectivePlayer,
                                                  std::string* logBuilder, const BiasConfiguration* biasConfig);
    void LogDeterminizations(const std::vector<PooledGameState>& determinizations, int perspectivePlayer,
                             const InformationSetManager& infoSetManager) const;

    void Log(std::string_view message) const;
    // A non-negative integer for random orderings.
    int NextOrderKey() { return _random.Next(0x7fffffff); }

    // Routines that nothing calls: a clean-up that moves a card from the seat that received it far too often
    // to one that received it far too rarely, and four per-seat drawing routines.
    // At most one swap per card, for a card whose share at some seat is more than 15 points over its target
    // while another seat's is more than 15 under. Returns the same list.
    std::vector<PooledGameState>& PerformSwapCleanup(std::vector<PooledGameState>& determinizations,
                                                     const std::vector<kelvo_game_logic::Card>& allCards,
                                                     const PossibleSets& playerPossibleSets,
                                                     const TargetAllocations& targetAllocations, int perspectivePlayer,
                                                     std::string* logBuilder) const;
    // The seat 1 to 4 holding the card, the perspective's left out; -1 for none.
    static int FindCardOwner(const GameState& state, const CardKey& card, int perspectivePlayer);
    bool TrySwapToReduceVariance(std::vector<PooledGameState>& determinizations, const CardKey& card, int overSeat,
                                 int underSeat, const PossibleSets& playerPossibleSets, std::string* logBuilder) const;
    // Each moves the cards it picks from remainingCards into targetDeck.
    void SampleCardsByProbability(const MCTS2_Standalone::InformationSet::CardProbabilityMap& cardProbabilities,
                                  mcts_kelvo_core::Deck& targetDeck, int count, kelvo_game_logic::Deck& remainingCards,
                                  std::set<CardKey>& assignedCards, const std::set<int>* excludedValues);
    void SampleCardsUniformWithTracking(const kelvo_game_logic::Deck& possibleCards, mcts_kelvo_core::Deck& targetDeck,
                                        int count, kelvo_game_logic::Deck& remainingCards,
                                        std::set<CardKey>& assignedCards, const std::set<int>* excludedValues);
    void SampleCardsUniform(const kelvo_game_logic::Deck& possibleCards, mcts_kelvo_core::Deck& targetDeck,
                            int targetCount, kelvo_game_logic::Deck& remainingCards);
    void SampleCardsProbabilistic(const kelvo_game_logic::Deck& possibleCards, mcts_kelvo_core::Deck& targetDeck,
                                  int targetCount, kelvo_game_logic::Deck& remainingCards);
    // Lets the tests reach the routines above.
    friend struct HandDeterminizerInternals;

    kelvo::platform::Random _random;
};

}  // namespace MCTS2_Standalone::Core::ISMCTS
