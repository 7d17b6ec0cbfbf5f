// The bot front: how the match controller lets a bot act. It turns the match state (seats 1 to 4) into the
// bots' own model (seats 0 to 3), starts each decision (a card, a bid, a trump) on the main thread with
// everything the decision needs captured there, computes it on a thread-pool task and hands the move back
// through the main-thread queue, paced by the bot think time. It owns what every bot seat shares: the
// information set, the trumps noted during the bidding, the two search configurations and engines, and the
// local human's seat. The bot data text carries that knowledge to the other clients.
//
// The API is static, as the game expects; its data lives in a Context that tests may hold several of and
// switch, with a reset for fixtures. One decision is in flight at a time, and a worker never reads the match
// state: it searches a private copy of the information set taken when the decision started.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bot/infoset/bot_information_set.h"
#include "bot/model/game_state.h"
#include "bot/infoset/information_set_manager.h"
#include "bot/search/engagement_decision.h"
#include "game_model/card.h"
#include "game_model/deck.h"
#include "match/bot_decision.h"
#include "match/i_bot_front.h"

namespace kelvo_game_logic {
class IBotMatch;
}

namespace kelvo_ai {

class KelvoBot {
public:
    KelvoBot() = delete;

    // (points, suit) of a sing before the card; no suit means the trump.
    using SingingChoice = std::pair<int, std::optional<char>>;

    // The trump each bidder had in mind when it bid, by 0-based seat, so that a bot that wins the auction
    // names it without a new search. Written on the main thread only.
    class EngagementBuffer {
    public:
        EngagementBuffer() = delete;

        static void Clear();
        // Ignored outside 0 to 3; none erases the seat's entry.
        static void SetChosenTrump(int seatIndex, std::optional<char> trump);
        // None outside 0 to 3.
        static std::optional<char> GetChosenTrump(int seatIndex);
        // "{index}={suit}" for each seat with a trump, joined by ",".
        static std::string Serialize();
        // Clears, then takes every piece that fits; pieces that do not fit are skipped.
        static void Deserialize(std::string_view text);
    };

    // The process-wide state behind the static API. Making one is the class initialisation: a new shared
    // information set, both configurations from their factories with their engines, verbose logging on.
    class Context {
    public:
        Context();
        // Waits for a running worker first.
        ~Context();
        Context(const Context&) = delete;
        Context& operator=(const Context&) = delete;

        // Defined in the bot front's own files.
        struct State;
        const std::shared_ptr<State>& SharedState() const { return state_; }

    private:
        friend class KelvoBot;
        std::shared_ptr<State> state_;
    };

    static Context& Current();
    // nullptr returns to the process's own context.
    static void SetCurrent(Context* context);
    // Starts the current context afresh, as at class initialisation. A worker that is running is waited
    // for; a decision still in flight is abandoned (its move never reaches the match). For test fixtures.
    static void Reset();

    // The bot front as the match controller reaches it (install it with BotFrontLocator::SetCurrent).
    static kelvo_game_logic::IBotFront& Front();

    // --- Decisions (main thread) ----------------------------------------------------------------------

    // The card of seat GameData.CurrentPlayer (1 when unset).
    static void PlayCard(kelvo_game_logic::BotDecision decision);
    // The bid of the current seat.
    static void DecideEngagement(kelvo_game_logic::BotDecision decision);
    // The trump of the engaged seat.
    static void DecideFire(kelvo_game_logic::BotDecision decision);
    // Whether a decision has started and its move has not been handed back yet.
    static bool IsDecisionInFlight();

    // The whole bid on the calling thread, over the shared information set: the constraint pass of the
    // bidding history, then the search. The bot's own decisions split it: the pass on the main thread when
    // the decision starts, the search on the worker.
    static EngagementDecision ComputeEngagementDecision(const mcts_kelvo_core::GameState& state, int seat,
                                                        const std::vector<std::string>& offered);
    // Hands the bid to the match, then notes its trump for the seat (none erases what the seat had noted).
    static void ApplyEngagementDecision(kelvo_game_logic::IBotMatch& match, const EngagementDecision& decision,
                                        int seat, int seatIndex);
    // Hands the sing (when the choice sings) and then the card to the match, and writes the play marker.
    static void ProcessCardPlay(kelvo_game_logic::IBotMatch& match, const kelvo_game_logic::Card& card,
                                const SingingChoice& singing, int seat, const std::string& strategy,
                                int64_t elapsedMilliseconds);
    // The suit letter a bid text ends with, or none (a contract ends in a digit).
    static std::optional<char> GetBufferedTrumpFromMove(std::string_view move);
    // The bots' model of the current match state; nothing is shared with it. Raises the bot card's argument
    // errors for a card outside the deck.
    static std::shared_ptr<mcts_kelvo_core::GameState> CreateGameStateFromGameData();
    // The three pre-search log blocks, when verbose logging is on.
    static void LogPreISMCTS(const mcts_kelvo_core::GameState& state,
                             const MCTS2_Standalone::InformationSet::InformationSetManager& infoSet, int perspective,
                             const std::string& entryPoint);

    // --- Search budget and logging switches -----------------------------------------------------------

    // Both engines' determinizations and iterations per determinization.
    static void ApplyPerformanceSettings(int determinizations, int iterations);
    static int Determinizations();
    static void SetDeterminizations(int value);
    static int IterationsPerDeterminization();
    static void SetIterationsPerDeterminization(int value);
    static int EngagementDeterminizations();
    static void SetEngagementDeterminizations(int value);
    static int EngagementIterationsPerDeterminization();
    static void SetEngagementIterationsPerDeterminization(int value);
    static bool Verbose();
    static void SetVerbose(bool value);
    static bool EngagementVerboseLogging();
    static void SetEngagementVerboseLogging(bool value);
    static bool InfoSetVerboseLogging();
    static void SetInfoSetVerboseLogging(bool value);
    // The bot think time in milliseconds (1000).
    static int BotPlayWaitingTime();

    // --- Knowledge of the hands (main thread) ------------------------------------------------------------

    // A new deal from the four dealt hands (index seat - 1).
    static void InitializeBotData(const std::vector<kelvo_game_logic::Deck>& hands);
    static void ClearEngagementBuffer();
    // A card has left the seat's hand; the trick already holds it. The trump is the match's.
    static void UpdatePossibleCards(int seat, const kelvo_game_logic::Card& card,
                                    const std::vector<kelvo_game_logic::Card>& trick);
    // The bot data text: the information set's text, then "|EB:" and the noted trumps when there are any.
    static std::string SerializeBotData();
    // Reads a bot data text. A text that does not read raises its parse error and changes nothing.
    static void DeserializeBotData(std::string_view text);
    // The shared information set.
    static InformationSet::BotInformationSet& GetInformationSetManager();

    // The seat (1 to 4) of the human who uses this device; 0 until the match or the lobby sets it.
    static int MyLogicalPlayerId();
    static void SetMyLogicalPlayerId(int seat);
};

}  // namespace kelvo_ai
