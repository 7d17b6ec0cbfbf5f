// The card-play search: many deals of the hidden cards sampled from the information set, one single-deal
// UCT search on each, and the answers combined card by card in the engaged team's frame. The combined
// ranking is then checked against the card-safety rules (the hard block on risky 3s and the tie-break among
// statistically tied cards), and the singing choice is voted. The same class carries the analysis texts
// written to the log after a decision.
//
// One engine serves every bot seat. Its sampler and random streams are its own, so searches are serialised
// on an internal lock: a second caller waits for the running search to finish. With the parallel switch
// off (the default) and fixed seeds, a decision is reproducible.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bot/infoset/bias_configuration.h"
#include "bot/model/card.h"
#include "bot/infoset/determinization_constraints.h"
#include "bot/model/game_state.h"
#include "bot/infoset/information_set_manager.h"
#include "bot/search/hand_determinizer.h"
#include "bot/search/ismcts_move_stat.h"
#include "bot/search/safety_rule_violation.h"
#include "bot/search/simple_ismcts_config.h"
#include "platform/core/random.h"
#include "platform/core/thread_pool.h"

namespace kelvo_ai {
class SimpleMCTSEngineV2;
struct MCTSMoveStatV2;
class MCTSPerspectiveContext;
}  // namespace kelvo_ai

namespace MCTS2_Standalone::SimpleMCTS {

class ISMCTSAnalysisContext;

// (points, suit); no suit means the trump.
using SingingChoice = std::pair<int, std::optional<char>>;
// A sampled deal. Shared, because the search hands its deals to the analysis text after it returns; the
// deal goes back to the state pool when its last holder drops it.
using SharedGameState = std::shared_ptr<mcts_kelvo_core::GameState>;
// Card name -> what the analysis text shows of its safety.
using SafetyInfoMap = std::map<std::string, SafetyDisplayInfo>;
// Seat key 1 to 4 -> (bot card, probability) in the information set's order.
using BotCardProbabilities = std::map<int, std::vector<std::pair<mcts_kelvo_core::Card, float>>>;

class SimpleISMCTSEngine {
public:
    using Card = mcts_kelvo_core::Card;
    using GameState = mcts_kelvo_core::GameState;
    using InformationSetManager = MCTS2_Standalone::InformationSet::InformationSetManager;
    using BiasConfiguration = MCTS2_Standalone::InformationSet::BiasConfiguration;
    using DeterminizationConstraints = MCTS2_Standalone::InformationSet::DeterminizationConstraints;
    using CardProbabilitiesBySeat = MCTS2_Standalone::InformationSet::CardProbabilitiesBySeat;
    using PossibleCardsBySeat = MCTS2_Standalone::InformationSet::PossibleCardsBySeat;

    // Strength order of the values, the columns of the probability table.
    static constexpr std::array<int, 10> CardValuesInOrder{1, 3, 12, 11, 10, 7, 6, 5, 4, 2};

    // The votes one card collected: deals whose most-visited card it was.
    struct CardVoteInfo {
        mcts_kelvo_core::Card Card{1, 'O'};
        int VoteCount = 0;
        double TotalScore = 0;
        std::vector<SingingChoice> SingingVotes;
    };

    // One card's sums over the deals, in the engaged team's frame.
    struct AggregatedMoveStats {
        mcts_kelvo_core::Card Card{1, 'O'};
        int TotalVisits = 0;
        double TotalMeanScore = 0;
        double TotalMeanScoreOpponent = 0;
        int DeterminizationCount = 0;
        int TotalWinCount = 0;
    };

    // The facts one safety evaluation needs.
    struct SafetyContext {
        int PerspectivePlayer = 0;
        int PartnerIndex = 2;
        char Trump = 'O';
        std::optional<char> LedSuit;
        bool IsDefending = false;
        std::vector<mcts_kelvo_core::Card> TrickCardsSoFar;
        std::vector<mcts_kelvo_core::Card> MyHand;
        BotCardProbabilities CardProbs;
        std::vector<int> OpponentsYetToPlay;
        const InformationSetManager* InfoSetManager = nullptr;
        int TrickStartPlayer = 0;

        SafetyContext() = default;
        explicit SafetyContext(int perspectivePlayer)
            : PerspectivePlayer(perspectivePlayer), PartnerIndex((perspectivePlayer + 2) % 4) {}
    };

    // No configuration: a new one with the defaults. The engine keeps the configuration it was given.
    explicit SimpleISMCTSEngine(std::shared_ptr<SimpleISMCTSConfig> config = nullptr, bool verbose = false);
    ~SimpleISMCTSEngine();
    SimpleISMCTSEngine(const SimpleISMCTSEngine&) = delete;
    SimpleISMCTSEngine& operator=(const SimpleISMCTSEngine&) = delete;

    SimpleISMCTSConfig& Config() { return *_config; }
    const SimpleISMCTSConfig& Config() const { return *_config; }
    const std::shared_ptr<SimpleISMCTSConfig>& SharedConfig() const { return _config; }
    // Where the parallel switch runs the deals (with the calling thread taking part); none means the
    // process's current pool (kelvo::platform::TaskPool::Current()).
    void SetTaskRunner(kelvo::platform::ITaskRunner* runner) { _taskRunner = runner; }

    // The bot front's entry: the full search with no caller deals.
    Card RunPlainISMCTS(const GameState& gameState, const InformationSetManager& infoSetManager,
                        int perspectivePlayer, SingingChoice& singing, std::vector<ISMCTSMoveStat>& moveStats,
                        std::vector<SharedGameState>& usedDeterminizations, int& uniqueDeterminizationCount);
    Card RunPlainISMCTS(const GameState& gameState, const InformationSetManager& infoSetManager,
                        int perspectivePlayer, SingingChoice& singing, std::vector<ISMCTSMoveStat>& moveStats,
                        const std::vector<SharedGameState>& determinizations);

    // The search. Caller deals, when not empty, are searched instead of sampling. priors are not read.
    // Raises InvalidOperationException (the "FATAL: ..." text) when the sampler gives no deal.
    Card RunSearch(const GameState& gameState, const InformationSetManager& infoSetManager, int perspectivePlayer,
                   SingingChoice& singing, std::vector<ISMCTSMoveStat>& moveStats,
                   const std::map<std::string, double>* priors, const std::vector<SharedGameState>& determinizations,
                   std::vector<SharedGameState>& usedDeterminizations, int& uniqueDeterminizationCount);
    Card RunSearch(const GameState& gameState, const InformationSetManager& infoSetManager, int perspectivePlayer,
                   SingingChoice& singing, std::vector<ISMCTSMoveStat>& moveStats,
                   const std::map<std::string, double>* priors, const std::vector<SharedGameState>& determinizations);
    Card RunSearch(const GameState& gameState, const InformationSetManager& infoSetManager, int perspectivePlayer,
                   SingingChoice& singing);

    // The sampler call of the search, returning only the deals.
    std::vector<SharedGameState> GenerateDeterminizations(const GameState& gameState,
                                                          const InformationSetManager& infoSetManager,
                                                          int perspectivePlayer);

    // EnableProbabilityMode, a threshold above 0 and the current player's hand at most that many cards.
    bool ShouldUseProbabilityMode(const GameState& state) const;

    // The ranking of the search applied to result records; none means the engine's configuration.
    std::vector<ISMCTSMoveStat> RankStats(const std::vector<ISMCTSMoveStat>& stats, bool isAttacking,
                                          bool useProbabilityMode, const SimpleISMCTSConfig* config = nullptr) const;
    static std::vector<ISMCTSMoveStat> RankStatsStatic(const std::vector<ISMCTSMoveStat>& stats, bool isAttacking,
                                                       bool useProbabilityMode, bool useVisitCountRanking);
    // The same rules on the sums.
    static std::vector<AggregatedMoveStats> RankAggregated(const std::vector<AggregatedMoveStats>& stats,
                                                           bool isAttacking, bool useProbabilityMode,
                                                           bool useVisitCountRanking);
    static double GetRoleAwareScore(double engagedMean, double defenderMean, bool isAttacking);
    // The singing choice from one card's votes: the pair voted most often (on equal counts the one voted
    // first) when it sings; else (0, none).
    static SingingChoice SelectSingingVote(const std::vector<SingingChoice>& votes);
    static void Log(const std::string& message);

    // Points of a value: 1 -> 11, 3 -> 10, 12 -> 4, 11 -> 3, 10 -> 2, else 0.
    static int GetCardPoints(const Card& card) { return GetPointsFromValue(card.CardValue()); }
    static int GetPointsFromValue(int value);
    static int CalculateTrickPointsSoFar(const GameState& state);
    static int GetExpectedScore(const GameState& state, int perspectivePlayer);
    static std::string GetCardTypeName(int points);
    static void LogProgress(const std::string& message);

    // ---- Card-safety rules ----
    static int CountBits(SafetyRuleViolation violations);
    static int CalculateViolationPriorityScore(SafetyRuleViolation violations);
    static int GetCardStrengthRank(int value);

    Card ApplyHardBlockRules(const Card& bestCard, const std::vector<AggregatedMoveStats>& rankedStats,
                             const GameState& gameState, const InformationSetManager& infoSetManager,
                             int perspectivePlayer) const;
    Card ApplySafetyTieBreaker(const Card& bestCard, const std::vector<AggregatedMoveStats>& rankedStats,
                               const GameState& gameState, const InformationSetManager& infoSetManager,
                               int perspectivePlayer, bool isAttacking, bool useProbabilityMode) const;
    // InvalidOperationException "Cannot select from empty stats list" for no statistics.
    Card SelectWithSafetyTieBreaker(const std::vector<ISMCTSMoveStat>& stats, const GameState& gameState,
                                    const InformationSetManager& infoSetManager, int perspectivePlayer,
                                    bool isAttacking) const;
    SafetyInfoMap ComputeSafetyInfoForDisplay(const std::vector<ISMCTSMoveStat>& stats, const GameState& gameState,
                                              const InformationSetManager& infoSetManager, int perspectivePlayer,
                                              bool isAttacking, const SimpleISMCTSConfig* config = nullptr) const;

    SafetyRuleViolation EvaluateSafetyRules(const Card& card, const SafetyContext& ctx) const;
    bool ViolatesAceProtection(const Card& card, const SafetyContext& ctx) const;
    bool ViolatesThreeWithAce(const Card& card, const SafetyContext& ctx) const;
    bool ViolatesThreeRiskAce(const Card& card, const SafetyContext& ctx) const;
    bool ViolatesHighCardTrumpRisk(const Card& card, const SafetyContext& ctx) const;
    bool ViolatesDefenderTrumpConservation(const Card& card, const SafetyContext& ctx) const;
    static SafetyContext BuildSafetyContext(const GameState& gameState, const InformationSetManager& infoSetManager,
                                            int perspectivePlayer);
    static BotCardProbabilities ConvertCardProbabilities(const CardProbabilitiesBySeat& rawProbs);
    // The opponents of the bot still to play after it in this trick, in playing order.
    static std::vector<int> GetOpponentsYetToPlay(int perspectivePlayer, int trickStartPlayer, int cardsPlayedInTrick);

    std::vector<AggregatedMoveStats> GetTiedChain(const std::vector<AggregatedMoveStats>& rankedStats,
                                                  bool isAttacking, bool useProbabilityMode,
                                                  bool useVisitCountMode) const;
    std::vector<ISMCTSMoveStat> GetTiedChainFromStats(const std::vector<ISMCTSMoveStat>& sortedStats,
                                                      bool isAttacking, bool useProbabilityMode,
                                                      bool useVisitCountMode) const;
    bool AreStatisticallyTied(const AggregatedMoveStats& move1, const AggregatedMoveStats& move2, bool isAttacking,
                              bool useProbabilityMode, bool useVisitCountMode) const;
    bool AreStatisticallyTied(const ISMCTSMoveStat& move1, const ISMCTSMoveStat& move2, bool isAttacking,
                              bool useProbabilityMode, bool useVisitCountMode) const;

    // The chance that the trick is lost when the bot plays myCard, from its perspective's probabilities.
    static double CalculateBeatProbability(const Card& myCard, const InformationSetManager& infoSetManager,
                                           int perspectivePlayer, char trump, std::optional<char> ledSuit,
                                           const std::vector<Card>& trickCardsSoFar, int trickStartPlayer);
    static double CalculateBeatProbability(const Card& myCard, const InformationSetManager& infoSetManager,
                                           int perspectivePlayer, char trump, std::optional<char> ledSuit);
    // True when cardA beats cardB.
    static bool DoesBeatCard(const Card& cardA, const Card& cardB, std::optional<char> ledSuit, char trump);
    // (winning card, its index in the trick); (none, -1) for an empty trick.
    static std::pair<std::optional<Card>, int> DetermineCurrentTrickWinner(const std::vector<Card>& trickCards,
                                                                           std::optional<char> ledSuit, char trump);

    // Helpers without a caller in the system.
    static double CalculateEffectiveProbability(int playerId, const Card& card, char ledSuit,
                                                const BotCardProbabilities& cardProbs);
    static double CalculateSafetyHasSuitProbability(int playerIndex, char suit, const BotCardProbabilities& cardProbs);
    static bool IsCardDangerous(char cardSuit, int cardValue, char mySuit, int myPoints, char trump,
                                bool iAmPlayingTrump);

    // ---- Analysis texts ----
    static std::string FormatISMCTSAnalysis(const ISMCTSAnalysisContext& context);
    static std::string FormatMoveRanking(const std::vector<ISMCTSMoveStat>& stats, bool isAttacking,
                                         const SafetyInfoMap* safetyInfo, bool useProbabilityMode,
                                         bool useVisitCountRanking);
    static std::string FormatRuleViolations(SafetyRuleViolation violations);
    static std::string FormatDeterminizations(const std::vector<SharedGameState>& determinizations,
                                              int perspectivePlayer, std::optional<int> uniqueCount);
    static void FormatProbabilityTable(std::string& sb, const CardProbabilitiesBySeat& cardProbs,
                                       const PossibleCardsBySeat& possibleCards, int perspectivePlayer,
                                       const DeterminizationConstraints* constraints, const BiasConfiguration* config,
                                       std::optional<int> engagedPlayerId, std::optional<char> trumpSuit);
    static std::string FormatPlayerBiasIndicator(int playerId, const DeterminizationConstraints& constraints,
                                                 const BiasConfiguration& config, std::optional<int> engagedPlayerId,
                                                 std::optional<char> trumpSuit);
    // The raw table, and with showBiased the biased one (null config: the default weights).
    static std::string FormatInformationSet(const InformationSetManager& infoSet, int perspective, bool showBiased,
                                            const BiasConfiguration* config = nullptr);
    // " 7C", "10B".
    static std::string FormatCardPlain(const Card& card);
    // The card name padded on the right to 4.
    static std::string FormatCardFixed(const Card& card);
    // 1 -> 9, 3 -> 8, 12 -> 7, 11 -> 6, 10 -> 5, 7 -> 4, 6 -> 3, 5 -> 2, 4 -> 1, 2 -> 0, else -1.
    static int GetCardSortOrder(int value);
    // By suit letter (B, C, E, O), then strength descending, plain cards joined by single spaces.
    static std::string FormatHandSorted(const std::vector<Card>& hand);

private:
    struct SearchRun;

    Card RunSearchLocked(const GameState& gameState, const InformationSetManager& infoSetManager,
                         int perspectivePlayer, SingingChoice& singing, std::vector<ISMCTSMoveStat>& moveStats,
                         const std::vector<SharedGameState>& determinizations,
                         std::vector<SharedGameState>& usedDeterminizations, int& uniqueDeterminizationCount);
    void ProcessDeterminization(SearchRun& run, int dealIndex, kelvo_ai::SimpleMCTSEngineV2& engine) const;
    std::string BuildSamplingFailureMessage(const InformationSetManager& infoSetManager, int perspectivePlayer,
                                            int attempts, int duplicates) const;
    Card SelectFromChain(const Card& bestCard, const std::vector<std::pair<Card, SafetyRuleViolation>>& chain) const;

    std::shared_ptr<SimpleISMCTSConfig> _config;
    MCTS2_Standalone::Core::ISMCTS::HandDeterminizer _determinizer;
    bool _verbose;
    // Seeds of the per-deal random streams, one draw per decision.
    kelvo::platform::Random _streamSeeds;
    kelvo::platform::ITaskRunner* _taskRunner = nullptr;
    // One search at a time on this engine.
    mutable std::mutex _searchLock;
};

}  // namespace MCTS2_Standalone::SimpleMCTS
