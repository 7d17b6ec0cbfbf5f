// The bidding and trump engine. For each suit strong enough in the bot's hand it samples deals of the
// hidden cards, plays each out with the single-deal search as if the bot held a contract of 230 in that
// suit, and turns the team's points into probabilities of making each contract. The bid is the highest
// offered contract that reaches the threshold; otherwise the bot passes or calls its ace, pushes its
// partner, or signals with 70. The trump is the suit with the best mean.
//
// The engine's sampler and single-deal search are its own; each suit analysis holds an internal lock, so
// two callers never use them at once. With the parallel switch on, the suits are sampled one after another
// and then searched in parallel, each on its own copy of the deal's context and its own search engine.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bot/model/game_state.h"
#include "bot/infoset/information_set_manager.h"
#include "bot/search/engagement_decision.h"
#include "bot/search/hand_determinizer.h"
#include "bot/search/ismcts_engagement_config.h"
#include "bot/search/player_engagement_analysis.h"
#include "bot/search/trump_engagement_result.h"
#include "platform/core/random.h"
#include "platform/core/thread_pool.h"

namespace kelvo_ai {

class SimpleMCTSEngineV2;

class ISMCTSEngagementEngine {
public:
    using GameState = mcts_kelvo_core::GameState;
    using InformationSetManager = MCTS2_Standalone::InformationSet::InformationSetManager;

    inline static const std::array<char, 4> TrumpSuits{'O', 'C', 'E', 'B'};

    // A suit's strength: n × (points + 2n) over its n cards in the hand.
    struct ColorPower {
        double Power = 0;
        int CardCount = 0;
        int Points = 0;
    };

    // No configuration: a copy of the defaults. The engine keeps the configuration it was given.
    explicit ISMCTSEngagementEngine(std::shared_ptr<ISMCTSEngagementConfig> config = nullptr);
    ~ISMCTSEngagementEngine();
    ISMCTSEngagementEngine(const ISMCTSEngagementEngine&) = delete;
    ISMCTSEngagementEngine& operator=(const ISMCTSEngagementEngine&) = delete;

    ISMCTSEngagementConfig& Config() { return *config; }
    // The sampler's verbose flag.
    bool EnableVerboseLogging() const { return determinizer.EnableVerboseLogging; }
    void SetEnableVerboseLogging(bool enabled) { determinizer.EnableVerboseLogging = enabled; }

    // highestBidder is the 0-based seat of the standing buyer or -1; highestBidderOriginalBid that seat's
    // first contract. The state's shared context keeps the settings of the last analysed suit.
    EngagementDecision DecideEngagement(const GameState& state, int perspective, const std::vector<std::string>& offered,
                                        int highestBidder, int highestBidderOriginalBid,
                                        const InformationSetManager* infoSet = nullptr);
    char DecideTrump(const GameState& state, int perspective);
    std::shared_ptr<PlayerEngagementAnalysis> RunAnalysis(const GameState& state, int perspective,
                                                          const InformationSetManager* infoSet = nullptr);
    // A new information set initialised with the state's four hands.
    static std::unique_ptr<InformationSetManager> CreateInformationSetManager(const GameState& state, int perspective);

    static ColorPower CalculateColorPower(const GameState& state, int seat, char suit);
    // (per suit in TrumpSuits order, total); a seat without a hand gives an empty list and 0.
    static std::pair<std::vector<double>, double> CalculateSingPower(const GameState& state, int seat);
    static double CalculateSupportPower(const GameState& state, int seat);

    void RunTrumpAnalysis(const GameState& state, const InformationSetManager& infoSet, int perspective, int trumpIndex,
                          TrumpEngagementResult& result);
    // Where the parallel switch runs the suits (with the calling thread taking part); none means the
    // process's current pool.
    void SetTaskRunner(kelvo::platform::ITaskRunner* runner) { taskRunner = runner; }

    // Bid rules over the offered texts.
    static std::optional<std::string> FindHighestAvailableBid(const std::vector<std::string>& offered,
                                                              const TrumpEngagementResult& result, double threshold);
    static bool CanOnlyBid80(const std::vector<std::string>& offered);
    static std::optional<std::string> Find70Move(const std::vector<std::string>& offered);
    static bool PlayerHasAce(const GameState& state, int seat);
    static std::string GetPassOrAsFallback(const std::vector<std::string>& offered, bool hasAce);
    static bool IsPartnerHighestBidder(int seat, int highestBidder);
    static int CalculatePartnerSupportPoints(int partnerBidLevel, double singPower, double supportPower);
    static std::optional<std::string> FindBestPushMove(const std::vector<std::string>& offered, int additionalPoints);
    // Truncated to an integer, then toward zero to a multiple of 10.
    static int RoundDownTo10(double value);

    static void Log(const std::string& message);

private:
    // One suit's analysis between its sampling and its searches.
    struct SuitJob {
        TrumpEngagementResult* Result = nullptr;
        mcts_kelvo_core::PooledGameState Copy;
        std::vector<mcts_kelvo_core::PooledGameState> Generated;
        std::vector<const GameState*> Deals;
        uint64_t Seed = 0;
    };

    static const TrumpEngagementResult& BestByMean(const PlayerEngagementAnalysis& analysis);
    // Sets the suit's contract on a copy of the state (on the given context, else on the state's own) and
    // samples its deals; takes the suit's stream seed.
    SuitJob PrepareSuit(const GameState& state, const InformationSetManager& infoSet, int perspective, int trumpIndex,
                        TrumpEngagementResult& result, std::shared_ptr<mcts_kelvo_core::GameContext> context);
    static void SearchSuit(SuitJob& job, SimpleMCTSEngineV2& engine, int iterations, int perspective);
    void RunSuitsInParallel(const GameState& state, const InformationSetManager& infoSet, int perspective,
                            PlayerEngagementAnalysis& analysis, const std::vector<int>& suits);

    std::shared_ptr<ISMCTSEngagementConfig> config;
    MCTS2_Standalone::Core::ISMCTS::HandDeterminizer determinizer;
    std::unique_ptr<SimpleMCTSEngineV2> mctsEngine;
    // Seeds of the playout and singing streams, one draw per analysed suit.
    kelvo::platform::Random streamSeeds;
    kelvo::platform::ITaskRunner* taskRunner = nullptr;
    std::mutex analysisLock;
};

}  // namespace kelvo_ai
