// The match controller: one instance runs one table, a local game on the device or an online table on the
// master client of a room. The whole match lives in GameData, which only this controller writes; the
// controller runs the phase loop with its wait flag and the phase steps, and hands the rest of its
// bookkeeping to collaborators with state of their own: the timed pauses of the table (TablePauses), the
// queue that numbers and publishes gameplay events (GameplayEventQueue), the seats of a room with kicks and
// probation (RoomSeats) and the room event protocol (RoomEventProtocol). Its public operations keep the
// system's names; those of the collaborators hand the call on. Everything runs on the main thread; work
// that leaves it (bot decisions, pauses) comes back through MainThreadDispatcher and holds a lifetime token,
// never the controller itself.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "game_model/card.h"
#include "game_model/deck.h"
#include "game_model/kick_reason.h"
#include "game_model/player_assignment.h"
#include "match/add_player_result.h"
#include "match/bot_decision.h"
#include "match/i_bot_front.h"
#include "match/i_bot_match.h"
#include "match/i_game_manager.h"
#include "match/i_match_host.h"
#include "match/match_rules.h"
#include "match/room_event_code.h"
#include "match/room_link.h"
#include "match/table_pauses.h"
#include "platform/core/disposable.h"
#include "platform/core/guid.h"
#include "platform/rooms/i_rooms_client.h"

namespace kelvo::platform {
struct RoomEvent;
}  // namespace kelvo::platform

namespace kelvo_game_logic {

namespace Infrastructure::Events {
class IGameEvent;
class IGameEventBus;
class GameplayEventEnvelope;
class PlayerAssignmentSnapshot;
}  // namespace Infrastructure::Events

namespace Infrastructure::Logging {
class GameDataBuffer;
class GameHistoryExporter;
class GameHistoryRecorder;
class GameStack;
class GameStackHeader;
}  // namespace Infrastructure::Logging

class GameplayEventQueue;
class RoomEventProtocol;
class RoomSeats;
struct TrickTracking;

class NetworkKelvo : public IBotMatch, private IMatchHost {
public:
    using EventPublisher = std::function<void(int64_t eventId, int64_t stateSequence)>;

    // The two pauses of the table.
    using TablePause = TablePauses::Pause;

    // isLocalMode: a local game on the device (no rooms service); humanplayers: the human seats of a local
    // game; gameManager: the table, or none; bus: the table's event bus, or none for a new one of its own.
    NetworkKelvo(bool isLocalMode, int humanplayers, IGameManager* gameManager,
                 std::shared_ptr<Infrastructure::Events::IGameEventBus> bus);
    virtual ~NetworkKelvo();
    NetworkKelvo(const NetworkKelvo&) = delete;
    NetworkKelvo& operator=(const NetworkKelvo&) = delete;

    // --- Lifecycle and phase loop ---------------------------------------------------------------------

    // One step of the phase loop, dispatched on GameData.GamePhase. The driver calls it only while
    // isWaitingForAction is clear; the step itself does not test that flag.
    void AdvanceGamePhase();
    // Start, or continue after a pause: online it first resumes the match; then, on the master, the phase
    // step runs, unless a table pause or a bot decision is still in flight (which would count a trick or a
    // round twice or start a second search). A trump awaited from a human is asked again on its own.
    void StartGameHosted();
    // A blocking loop over the phase step while a phase is set and the controller runs.
    void StartGame();
    // Debug start from a scenario; reached only when startGameFromScenario is set.
    virtual void StartGameFromScenario(const std::string& scenarioName);
    bool IsMasterPlayer() const;
    // The only writer of GameData.CurrentPlayer. Queues ActivePlayerChanged when the seat changes to one
    // other than the last announced one.
    void SetCurrentPlayer(std::optional<int> seat, const std::optional<std::string>& reason = std::nullopt);
    void Log(std::string_view message) const;
    // Once: stops the controller and releases what the constructor wired. The bus and GameData stay.
    void Dispose();

    // The phase steps, one per phase of the match.
    virtual void InitializeNewGame();
    virtual void StartNewRound();
    virtual void EngagementPhase();
    virtual void PlayCardsPhase();
    virtual void FinishTurn();
    virtual void CountRoundScoresPhase();
    virtual void MatchEndPhase();
    // Hands the trump choice to the engaged seat.
    virtual void ChooseFire();

    // The card of the current seat, decided by the bot.
    void BotPlayCard() override;

    // --- New game and dealing, bidding, trump choice ------------------------------------------------------

    // A fresh shuffled deck of the 40 cards.
    void InitializeGameDeck();
    // Deals the deck in packets of five, the first packet to the seat after the current first seat (which
    // then becomes the deal's first seat), and sorts the hands. Raises InvalidOperationException without a
    // first seat.
    void DistributeCards();
    // Gathers every card of the piles, the trick and the hands back into the deck.
    void CollectCards();
    // Counts a finished deal and publishes it.
    void OnDealCompleted();

    // Each seat's position (1 to 4) in this deal's bidding order, index seat - 1. Raises
    // InvalidOperationException without a first seat.
    static std::array<int, 4> DetermineEngagementSequence() { return MatchRules::DetermineEngagementSequence(); }
    static int GetBiddingOrderIndex(int seat) { return MatchRules::GetBiddingOrderIndex(seat); }
    // [contract, seat] of the highest standing purchase with its pushes; [0, -1] when nobody bought.
    static std::array<int, 2> GetHighestBid() { return MatchRules::GetHighestBid(); }
    // The bids offered to the current seat: the one list the table, the bots and room event 9 go by.
    static std::vector<std::string> PossibleEngagementMoves() { return MatchRules::PossibleEngagementMoves(); }
    // Records a bid of the seat and passes the turn on.
    void ProcessEngagementMove(int seat, const std::string& move) override;

    // Room event 10 to the engaged seat's player only.
    void CallPlayerToChooseFire(int actorNumber);
    // Opens the table's suit selector for this client's human.
    void PromptPlayerToChooseFireHosted() override;
    // The engaged seat's trump. Taken only while this deal's choice is awaited and only as O, C, E or B.
    void ProcessFireSelection(char suit) override;
    // Card play begins with the deal's first seat.
    virtual void ProceedToPlayPhase();

    // --- Card play, tricks, singing, round scoring and match end ----------------------------------------

    // The legal cards of the current seat: follow suit and win the trick if it can (unless the trick has
    // been trumped); void in the led suit, trump and over-trump if it can; only without either, any card.
    static Deck PossibleMoves() { return MatchRules::PossibleMoves(); }
    // One card of a seat. A card from a seat that is not to play, or outside card play, is dropped without a
    // line; a card the seat does not hold or may not play is logged and the seat keeps the turn.
    void ProcessPlayerMove(const std::string& cardName, int seat) override;
    // The seat that takes the trick (cards in play order from the tracked leader) and the card that takes it.
    // Raises InvalidOperationException for an empty trick.
    std::pair<int, Card> DetermineTrickWinner(const std::vector<Card>& cards) const;
    bool CardBeats(const Card& challenger, const Card& incumbent) const;
    // After the trick pause: the trick goes to the winner's pile and the winner leads the next one, or the
    // round is scored after the tenth.
    void ContinueTurnEndProcessing(int winner);
    // Rebuilds the trick tracking after a snapshot was loaded (a late joiner, a new master).
    void InitializeTrickTrackingFromSnapshot() override;
    // Console paths: a card name, or "A" to let the bot play; and the turn prompt.
    void ProcessUserInput(const std::string& input);
    void PlayerInputCard() override;

    // The most a deal may sing under its contract.
    static int GetMaxSingingPoints(int contract);
    // The suits (O, C, E, B order) that hand may sing now: 11 and 12 held, not sung yet, within the cap.
    static std::vector<char> GetPossibleSingingColors(const Deck& hand);
    // Whether the seat may sing now: its team holds the contract, won the last trick and leads this one,
    // nobody sang in this trick, and one of its suits fits the cap.
    bool CanPlayerSing(int seat) const;
    // The local human's sing button with the selected card.
    void HandleSingCardSelection(const Card& selected);
    // A sing from a bot or another client; any card of the suit names it.
    void ProcessSingRequest(int seat, const std::string& cardName) override;
    void ProcessSinging(int seat, char suit);

    // After the round pause: the next deal.
    void ContinueRoundEndProcessing();
    // Called by the table when it has shown the match result: clears the match for the next one.
    void HandleMatchEndComplete();
    // The room's "ScoreLimit" online, the user's preference in a local game.
    int GetScoreLimit() const;
    // 1 for seats 1 and 3, 2 for seats 2 and 4.
    static int GetTeamId(int seat);

    // --- State publication ------------------------------------------------------------------------------

    // Numbers the new state, publishes the queued gameplay events and, on an online master, writes the state
    // into the room. The caller names the step that changed it.
    void PublishStateChange(const std::optional<std::string>& caller) override;
    void SendGameDataInternal(const std::optional<std::string>& caller);
    // Online only: room event 6 with the bot data text to the other clients.
    void SendBotData();
    // Master only: room event 20 with the snapshot and the bot data to one player.
    void SendLateJoinerSnapshot(int targetActorNumber);
    // The state as lines of text, seats counted from 0.
    std::string PrintGameData() const;
    // Asks the first GameManager of the scene to redraw everything.
    void DrawGameData(const std::optional<std::string>& caller, const std::optional<std::string>& reason);
    // The header factory of the game history.
    Infrastructure::Logging::GameStackHeader CreateGameStackHeader() const;
    const std::shared_ptr<Infrastructure::Events::IGameEventBus>& EventBus() const { return eventBus; }
    const std::shared_ptr<Infrastructure::Logging::GameStack>& History() const;

    // This client's table message log (applied at the next drain of the main-thread queue).
    void AppendMessageToUI(const std::string& message) override;
    void ClearMessagesUI() override;
    // The same table effects on the other clients of an online table.
    void SendSingMessageToPlayers(const std::string& message);
    void SendClearMessagesToPlayers();
    void SendResetIndicatorsToPlayers();
    void SendTextToPlayers(const std::string& text, kelvo::platform::ReceiverGroup receivers);

    // --- Gameplay event queue ---------------------------------------------------------------------------

    void EnqueueEvent(EventPublisher publisher);
    // Publishes the queued events in order, one at a time: each takes the next event id and the current
    // state sequence. A subscriber may queue more, or drain again; a failing publisher keeps its id.
    void DispatchStateEvents(const std::optional<std::string>& caller);
    int64_t NextMoveId();
    // Keeps a published event for the other clients of an online table; a local game keeps nothing.
    void EnqueueNetworkEvent(std::shared_ptr<const Infrastructure::Events::IGameEvent> gameEvent);
    // (userId, isBot, displayName) of the seat's record, or ("", true, "Player {seat}") without one.
    std::tuple<std::string, bool, std::string> GetPlayerIdentity(int seat) const;
    static bool AreAssignmentsEqual(
        const std::optional<std::vector<Infrastructure::Events::PlayerAssignmentSnapshot>>& previous,
        const std::optional<std::vector<Infrastructure::Events::PlayerAssignmentSnapshot>>& current);

    // --- Trick tracking -----------------------------------------------------------------------------------

    void ResetTrickTracking();
    void ResetRoundTracking();

    // --- Seats ------------------------------------------------------------------------------------------

    // The local game's seats: humans on seats 1 to humanplayers, bots on the rest; the local seat is 1.
    void InitializeOfflineAssignments(int humanplayers);
    // Master only: unpauses the online match and publishes it.
    void ResumeGame();
    // Online only: the loop does nothing while the match is paused.
    bool IsGamePaused() const { return localGamePaused_; }
    void SetLocalPauseState(bool isPaused) override { localGamePaused_ = isPaused; }

    // --- Seats of a room ------------------------------------------------------------------------------------
    // Called by the lobby on the master unless noted; every change on the master ends in the broadcast.

    // A new room: four unlocked bots with the master on seat 1, paused.
    void InitializeRoomWithMaster(int masterActorNumber);
    // Four unlocked bots (a master switch rebuilds the seats from here).
    void InitializeRoomWithDefaultBots();
    // Master only: fills missing seats, follows the local seat, announces the seating and publishes.
    void UpdateAndBroadcastAssignments(const std::string& reason);
    void EnsureAllSeatsAssigned();
    void UpdateLocalLogicalPlayerId();
    // Re-announces the current seating on this client's bus; no master test, no publication.
    void RefreshPlayerAssignments();
    AddPlayerResult AddPlayer(int actorNumber);
    // The player's "PlayFabId" property, else its rooms-service user id, else "" (also for none).
    static std::string GetPlayFabIdFromPlayer(const kelvo::platform::RoomPlayer* player);
    // The seat of the match's original seating that this player held, or -1. A seat recorded with an account
    // id is matched on the account id alone; the nickname counts only for a seat recorded without one.
    int GetOriginalSeatForNickname(const std::optional<std::string>& nickname,
                                   const std::optional<std::string>& userId) const;
    // The returning player takes the seat whatever holds it.
    void ForceReclaimOriginalSeat(int logicalPlayerId, int actorNumber, const std::optional<std::string>& userId,
                                  const std::optional<std::string>& nickname);
    // The lowest unlocked bot seat that is not on probation, or -1.
    int GetFirstUnlockedBotSeat() const;
    bool TryAssignPlayerToSeat(int actorNumber, int logicalId);
    bool TrySwapPlayerToSeat(int actorNumber, int targetId);
    void ChangeLogicalPlayerId(int identifier, int newLogicalPlayerId, bool byActorNumber);
    // Another client's seat request to the master (room event 15).
    void SendAssignmentRequest(int logicalPlayerId);
    // Late joiners take their seats; announced, not published (the lobby publishes afterwards).
    void MergePendingPlayersIntoActive();
    bool TrySwapPendingSeat(int actorNumber, int targetLogicalId);
    // A pending player's seat request to the master (room event 14).
    void SendPendingSeatSwapRequest(int targetLogicalId);
    void RemovePendingPlayer(int actorNumber);
    bool KickPendingPlayer(int actorNumber);
    bool ToggleBotLockStatus(int logicalId);
    // "Dravok" or "Nelpi" in any letter case: no bot locks, and one human may start.
    bool IsPersistentRoom() const;
    int CountLockedBots() const;
    // Master only: pauses the match and the room with the reason.
    void PauseGame(const std::string& reason);
    bool CanStartGame() const;
    bool CanResumeGame() const;
    // The table's autoplay toggle for the local seat; another client asks the master (room event 13).
    void BotChange(bool isOn);
    void SendBotStatusChangeToMaster(bool isBot);
    // Seat operations that stand alone: each makes its own checks and its own announcement or publication.
    void RemoveStaleAssignments();
    void RemovePlayer(int identifier, bool byActorNumber);
    bool IsSeatAvailableForHuman(int logicalId) const;
    int CountHumans() const;
    void StartGameDeal();
    void TryAddPendingPlayer(int actorNumber, const std::optional<std::string>& userId,
                             const std::optional<std::string>& nickname);
    void AssignPlayerToSlot(int actorNumber, int logicalId);

    // --- Kicks and probation --------------------------------------------------------------------------------

    // Master only. A manual kick gives the seat to a bot at once; a timeout keeps it on probation.
    bool KickPlayer(int actorNumber, KickReason reason);
    void ReplacePlayerWithBot(int actorNumber);
    // The seat kept on probation, or -1.
    int StartProbationForPlayer(int actorNumber);
    // The lobby's timer decides that the time is over; the time itself is not checked here.
    void ExpireProbation(int logicalPlayerId);
    void CancelProbation(int logicalPlayerId);
    // Ends the probations of players no longer in the room; the seats cleared.
    std::vector<int> ClearStaleProbations();

    // --- Room event protocol ----------------------------------------------------------------------------------
    // The moves and requests of a client that is not the master, sent to the master.

    void SendCardNameToMaster(const std::string& cardName);
    // Room event 4 to every client, which runs the console turn prompt there.
    void CallPlayerInputCard(int actorNumber);
    void SendEngagementMoveToMaster(const std::string& chosenMove);
    void SendFireSelection(char cardColor);
    void SendSingRequest(const std::string& cardName);

    // --- Gameplay events on the wire ----------------------------------------------------------------------------

    // Master: sends the kept events to the other clients as room event 19, oldest first.
    void DispatchNetworkEvents();
    // Another client: publishes a received event at the next drain of the main-thread queue.
    void HandleIncomingGameplayEvent(const Infrastructure::Events::GameplayEventEnvelope& envelope);
    void PublishReceivedGameplayEvent(const Infrastructure::Events::GameplayEventEnvelope& envelope);
    // The local player waits on some seat for the next deal.
    bool IsLocalPlayerPending() const;
    // Loads a snapshot text only when it is newer than the local state.
    void ApplySerializedGameData(const std::optional<std::string>& text, const std::string& source);

    // --- Bookkeeping read by the table and its sessions ---------------------------------------------------

    bool isLocalMode() const { return link_.IsLocalMode(); }
    // Set while someone must act or a pause runs; the driver calls AdvanceGamePhase only while it is clear.
    bool isWaitingForAction() const override { return isWaitingForAction_; }
    void SetWaitingForAction(bool waiting) override { isWaitingForAction_ = waiting; }
    // The pause after a complete trick and after a scored round, in milliseconds (2500 and 3000).
    int TrickEndDelayMs() const { return pauses_.DelayMs(TablePause::TrickEnd); }
    void SetTrickEndDelayMs(int milliseconds) { pauses_.SetDelayMs(TablePause::TrickEnd, milliseconds); }
    int RoundEndDelayMs() const { return pauses_.DelayMs(TablePause::RoundEnd); }
    void SetRoundEndDelayMs(int milliseconds) { pauses_.SetDelayMs(TablePause::RoundEnd, milliseconds); }
    bool IsRunning() const { return isRunning; }
    bool IsDisposed() const override { return disposed; }
    const kelvo::platform::Guid& CurrentSessionId() const { return currentSessionId; }
    int64_t LastPublishedSequence() const { return lastPublishedSequence; }
    // A table pause whose continuation has not run yet.
    bool IsTablePauseInFlight() const { return pauses_.InFlight(); }
    // A bot decision whose answer has not been handed back yet.
    bool IsBotDecisionInFlight() const override { return botDecisionInFlight_.has_value(); }

private:
    // Points at the controller while it exists; queued continuations and bot tickets keep only weak copies.
    std::shared_ptr<NetworkKelvo* const> lifetime_;
    std::shared_ptr<IBotMatch* const> botLifetime_;
    RoomLink link_;
    TablePauses pauses_;

protected:
    bool isRunning = true;
    bool isHosted = true;
    IGameManager* gameManager;
    bool startGameFromScenario = false;
    std::string scenarioName = "singtest_1";
    bool scenarioLoaded = false;
    int64_t lastPublishedSequence = -1;
    std::unique_ptr<Infrastructure::Logging::GameHistoryRecorder> historyRecorder;
    std::shared_ptr<Infrastructure::Logging::GameDataBuffer> gameDataBuffer;
    std::unique_ptr<Infrastructure::Logging::GameHistoryExporter> historyExporter;
    bool disposed = false;
    std::shared_ptr<Infrastructure::Events::IGameEventBus> eventBus;
    std::optional<int> lastPublishedActivePlayer;
    kelvo::platform::Guid currentSessionId;

private:
    bool isWaitingForAction_ = false;
    bool localGamePaused_ = true;
    std::unique_ptr<GameplayEventQueue> events_;
    std::unique_ptr<RoomSeats> seats_;
    std::unique_ptr<RoomEventProtocol> protocol_;

protected:
    // The table the controller was given, else the first one of the scene; none when there is neither.
    IGameManager* TableOrScene() const override;
    // Runs the call on that table at the next drain of the main-thread queue (after the current step), or at
    // once when queuing fails; nothing when there is no table by then.
    void QueueTableCall(std::function<void(IGameManager&)> call) override;
    kelvo::platform::IRoomsClient* RoomsClient() const { return link_.RoomsClient(); }
    // The gameplay event queue and the trick it tracks.
    GameplayEventQueue& EventQueue() const { return *events_; }
    TrickTracking& Trick() const;
    IBotFront& BotFront() const;

    // Runs the continuation once the pause is over: at once when its delay is below 1 ms, otherwise from a
    // thread-pool task that reads the delay when it starts waiting and then queues the continuation on the
    // main thread. A continuation that arrives after Dispose does nothing.
    void RunAfterTablePause(TablePause pause, std::function<void(NetworkKelvo&)> continuation);

    // Starts a bot decision; it is in flight until the bot's answer has run.
    void BotDecideEngagement();
    void BotDecideFire();

    // The gameplay events the match steps queue (captured now, numbered when published).
    void EnqueueMatchStartedEvent();
    void EnqueueRoundStartedEvent();
    void EnqueueEngagementDeclaredEvent(int playerId, const std::string& decision, int currentHighestBid,
                                        int biddingOrderIndex);
    void EnqueueEngagementResolvedEvent(int engagedPlayerId, int partValue);
    void EnqueueTrumpChosenEvent(int playerId, char trumpColor);
    void EnqueueCardsDealtEvent();
    void EnqueueCardPlayedEvent(int playerId, const std::string& cardName, int remainingHandCount);
    void EnqueueTrickWonEvent(int winnerPlayerId);
    void EnqueueRoundScoreUpdatedEvent();
    void EnqueueScoreboardSummaryEvent();
    void EnqueueRoundEndedEvent();
    // Queued only when the seating differs from the last one announced.
    void EnqueuePlayerAssignmentsChangedEvent(const std::string& reason);
    void EnqueueSingDeclaredEvent(int playerId, char color, int pointsAwarded);
    void EnqueueMatchEndedEvent(const std::array<int, 2>& totals);

    // Room event 6 and the others go through here: nothing without a client.
    void RaiseRoomEvent(RoomEventCode code, const kelvo::platform::RoomValue& payload,
                        const kelvo::platform::RaiseEventOptions& options) {
        link_.Raise(code, payload, options);
    }

private:
    // Room events of other clients; handled by the room protocol.
    void OnEvent(const kelvo::platform::RoomEvent& roomEvent);
    void EnqueueActivePlayerChangedEvent(int playerId, const std::string& reason);
    BotDecision BeginBotDecision(BotDecision::Kind kind, int seat);
    void EndBotDecision(uint64_t id) override;
    bool AwaitsHumanDecisionOf(int seat) const override;
    // A new master that resumes from a snapshot taken during the trick or the round pause goes on after the
    // pause when the state shows that the trick or the round has been counted already. Returns whether it did.
    bool ContinueCountedTablePause();

    std::unique_ptr<kelvo::platform::IDisposable> roomEventSubscription_;
    std::optional<uint64_t> botDecisionInFlight_;
    uint64_t lastBotDecisionId_ = 0;
};

}  // namespace kelvo_game_logic
