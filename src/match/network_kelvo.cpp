// Construction and disposal of the match controller, the phase loop, the seat to act, the table pauses, the
// bot decisions in flight, the local game's seating and resuming after a pause.
#include "match/network_kelvo.h"

#include <algorithm>

#include "presentation/settings/preference_keys.h"
#include "game_model/events/game_event_bus.h"
#include "game_model/game_data.h"
#include "match/gameplay_event_queue.h"
#include "match/room_event_protocol.h"
#include "match/room_seats.h"
#include "platform/prefs/preferences.h"
#include "telemetry/game_data_buffer.h"
#include "telemetry/game_history_exporter.h"
#include "telemetry/game_history_recorder.h"
#include "game_model/game_phase.h"
#include "platform/host/main_thread_dispatcher.h"
#include "match/bot_front_locator.h"
#include "match/game_manager_locator.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/thread_pool.h"
#include "platform/core/time.h"
#include "platform/rooms/rooms_client_locator.h"
#include "telemetry/azure_game_history_sink.h"

namespace kelvo_game_logic {

namespace Events = Infrastructure::Events;
namespace Logging = Infrastructure::Logging;
using kelvo::platform::Format;
using kelvo_ai::MainThreadDispatcher;

// Drives the match one phase step at a time from the state held in GameData, and owns the helpers
// for events, seats, room protocol, history and pauses. The constructor wires these to one shared
// bus, then either subscribes to room events or seats a local game. StartGameHosted() is the
// guarded way to run a step or resume from a snapshot; AdvanceGamePhase() picks the step. Bot
// decisions and table pauses finish later, so each bot decision carries an id and Dispose() stops
// the pauses.
NetworkKelvo::NetworkKelvo(bool localMode, int humanplayers, IGameManager* table,
                           std::shared_ptr<Events::IGameEventBus> bus)
    : lifetime_(std::make_shared<NetworkKelvo* const>(this)),
      botLifetime_(std::make_shared<IBotMatch* const>(this)),
      link_(localMode, kelvo::platform::RoomsClientLocator::Current()),
      gameManager(table) {
    GameData::Mode() = isLocalMode() ? "local" : "online";

    eventBus = bus ? std::move(bus) : std::make_shared<Events::GameEventBus>();
    currentSessionId = kelvo::platform::Guid::NewGuid();
    events_ = std::make_unique<GameplayEventQueue>(eventBus, link_);
    IMatchHost& host = *this;
    // The order matters: seats_ takes a reference to the event queue, and protocol_ takes
    // references to both, so each must exist before the next is made.
    seats_ = std::make_unique<RoomSeats>(host, link_, *events_);
    protocol_ = std::make_unique<RoomEventProtocol>(host, link_, *seats_, *events_);

    // The recorder asks for its header now, before the seats below exist: its first header lists four bots.
    historyRecorder = std::make_unique<Logging::GameHistoryRecorder>(eventBus, [this] { return CreateGameStackHeader(); });
    gameDataBuffer = std::make_shared<Logging::GameDataBuffer>(eventBus);

    std::vector<std::shared_ptr<Logging::IGameHistorySink>> sinks;
    if (gameManager) {
        kelvo::platform::IRoomsClient* rooms = link_.RoomsClient();
        const bool local = isLocalMode();
        // Captures the mode and the rooms pointer instead of the controller. Online the answer is
        // worked out at each call, so it follows a change of master; without a rooms client or a
        // local player it is false.
        sinks.push_back(std::make_shared<Logging::AzureGameHistorySink>(&gameManager->HostObject(), [local, rooms] {
            if (local) return true;
            const auto player = rooms ? rooms->LocalPlayer() : std::nullopt;
            return player.has_value() && player->IsMasterClient;
        }));
    } else {
        kelvo::platform::Log::Warning("Azure history sink not registered because gameManager is null.");
    }
    historyExporter = std::make_unique<Logging::GameHistoryExporter>(eventBus, gameDataBuffer, std::move(sinks));

    if (!isLocalMode()) {
        if (kelvo::platform::IRoomsClient* rooms = link_.RoomsClient()) {
            std::weak_ptr<NetworkKelvo* const> token = lifetime_;
            // The handler holds a weak token rather than this. An event that arrives after the
            // token was reset is dropped instead of reaching a destroyed controller.
            roomEventSubscription_ = rooms->SubscribeEvents([token](const kelvo::platform::RoomEvent& roomEvent) {
                if (const auto held = token.lock()) (*held)->OnEvent(roomEvent);
            });
        }
    } else {
        InitializeOfflineAssignments(humanplayers);
    }
}

NetworkKelvo::~NetworkKelvo() {
    // Whatever still holds a weak copy of the token now finds nothing.
    lifetime_.reset();
    botLifetime_.reset();
    // Dispose() empties this pointer when it ends the subscription, so this line acts only when
    // the controller is destroyed while still subscribed.
    if (roomEventSubscription_) roomEventSubscription_->Dispose();
}

void NetworkKelvo::Log(std::string_view message) const { kelvo::platform::Log::Info(message); }

bool NetworkKelvo::IsMasterPlayer() const { return link_.IsMasterPlayer(); }

TrickTracking& NetworkKelvo::Trick() const { return events_->Trick(); }

void NetworkKelvo::OnEvent(const kelvo::platform::RoomEvent& roomEvent) { protocol_->OnEvent(roomEvent); }

// The fallback is looked up at each call and not stored, so a controller built without a table
// does not hold on to one from an earlier scene.
IGameManager* NetworkKelvo::TableOrScene() const { return gameManager ? gameManager : GameManagerLocator::FindFirst(); }

IBotFront& NetworkKelvo::BotFront() const { return BotFrontLocator::Current(); }

void NetworkKelvo::AdvanceGamePhase() {
    if (!isLocalMode() && localGamePaused_) return;
    Log("AdvanceGamePhase()");

    // The scenario takes the place of the first step: that call returns without looking at the
    // phase, and the flag lets later calls reach the switch.
    if (startGameFromScenario && !scenarioLoaded) {
        StartGameFromScenario(scenarioName);
        scenarioLoaded = true;
        return;
    }

    // A state without a phase counts as a new game. StartGame() differs here: its loop runs no
    // step at all without a phase.
    switch (GameData::GamePhase().value_or(GamePhases::NewGame)) {
        case GamePhases::NewGame: InitializeNewGame(); break;
        case GamePhases::NewRound: StartNewRound(); break;
        case GamePhases::Bidding: EngagementPhase(); break;
        case GamePhases::CardPlay: PlayCardsPhase(); break;
        case GamePhases::EndOfTrick: FinishTurn(); break;
        case GamePhases::RoundScoring: CountRoundScoresPhase(); break;
        case GamePhases::MatchEnd: MatchEndPhase(); break;
        default:
            Log("Unknown game phase.");
            isRunning = false;
            break;
    }
}

void NetworkKelvo::StartGameHosted() {
    Log("StartGameHosted()");
    isHosted = true;
    // Comes before the master check so that other clients resume too, and before the phase step,
    // which returns at once while an online game is paused locally.
    if (!isLocalMode()) ResumeGame();
    if (!IsMasterPlayer()) return;

    // Running the step again while its pause or its bot is still out would collect a trick or score a round
    // twice, or start a second search; the answer that is on its way continues the match.
    if (pauses_.InFlight() || botDecisionInFlight_) {
        Log("StartGameHosted(): a table pause or a bot decision is in flight - the phase step is not run again");
        return;
    }
    // The bidding's step would award the contract once more; only the trump is asked for again.
    if (GameData::GamePhase() == GamePhases::Bidding && GameData::EngagedPlayer() && !GameData::PartFire()) {
        ChooseFire();
        return;
    }
    // A snapshot may have been taken after a trick or round was counted but before its follow-up
    // ran. Only that follow-up is then run, because the full phase step would count the points
    // again.
    if (ContinueCountedTablePause()) return;
    AdvanceGamePhase();
}

void NetworkKelvo::StartGame() {
    while (GameData::GamePhase().has_value() && isRunning) AdvanceGamePhase();
}

void NetworkKelvo::StartGameFromScenario(const std::string& /*scenarioName*/) {
    Log("Initializing test game from scenario");
    PublishStateChange("StartGameFromScenario");
}

// Changes the seat to act and announces it at most once in a row. Setting the seat that is already
// current does nothing. Clearing the seat also forgets the last announcement, so seat 2, then
// none, then seat 2 queues two events for seat 2.
void NetworkKelvo::SetCurrentPlayer(std::optional<int> seat, const std::optional<std::string>& reason) {
    if (seat == GameData::CurrentPlayer()) return;
    GameData::CurrentPlayer() = seat;
    if (!seat) {
        lastPublishedActivePlayer.reset();
        return;
    }
    if (lastPublishedActivePlayer == seat) return;
    EnqueueActivePlayerChangedEvent(*seat, reason.value_or(std::string()));
    lastPublishedActivePlayer = seat;
}

void NetworkKelvo::Dispose() {
    if (disposed) return;
    Log("[NetworkKelvo] Dispose() called - stopping game loop and cleaning up");
    isRunning = false;
    // Set before the clean-up, so a call that comes back here during the flush or the disposals
    // below returns at once.
    disposed = true;

    // The flush needs a working exporter, so it comes before the recorder, exporter and buffer are
    // disposed. Online only the master flushes; the other clients skip it.
    if ((isLocalMode() || IsMasterPlayer()) && historyExporter && historyExporter->HasUnflushedData()) {
        Log("[NetworkKelvo] Flushing partial checkpoint before dispose");
        historyExporter->FlushPartialCheckpoint();
    }
    if (!isLocalMode() && roomEventSubscription_) {
        roomEventSubscription_->Dispose();
        roomEventSubscription_.reset();
    }
    if (historyRecorder) historyRecorder->Dispose();
    if (historyExporter) historyExporter->Dispose();
    if (gameDataBuffer) gameDataBuffer->Dispose();

    // A pause that ran out later would continue the match on a disposed controller, so the pauses
    // are stopped and the queued events dropped with them.
    pauses_.Stop();
    events_->Clear();
    Log("[NetworkKelvo] Dispose() complete");
}

void NetworkKelvo::RunAfterTablePause(TablePause pause, std::function<void(NetworkKelvo&)> continuation) {
    // The pauses go with the controller, so a continuation that runs finds it.
    pauses_.RunAfter(pause, [this, continuation = std::move(continuation)] { continuation(*this); });
}

// The newest decision takes over the single in-flight slot. Its id comes from a rising counter,
// which lets EndBotDecision() tell it from an older one.
BotDecision NetworkKelvo::BeginBotDecision(BotDecision::Kind kind, int seat) {
    const uint64_t id = ++lastBotDecisionId_;
    botDecisionInFlight_ = id;
    return BotDecision(botLifetime_, id, kind, seat);
}

void NetworkKelvo::EndBotDecision(uint64_t id) {
    // A late end must not release a newer decision: if 5 was replaced by 6, ending 5 leaves 6 in
    // flight, and StartGameHosted() still holds back the step.
    if (botDecisionInFlight_ == id) botDecisionInFlight_.reset();
}

void NetworkKelvo::BotPlayCard() {
    BotFront().PlayCard(BeginBotDecision(BotDecision::Kind::Card, GameData::CurrentPlayer().value_or(1)));
}

void NetworkKelvo::BotDecideEngagement() {
    BotFront().DecideEngagement(BeginBotDecision(BotDecision::Kind::Engagement, GameData::CurrentPlayer().value_or(1)));
}

void NetworkKelvo::BotDecideFire() {
    // The trump belongs to the seat that won the contract, which need not be the current seat.
    // Without an engaged seat 0 is passed, which is no seat at the table.
    BotFront().DecideFire(BeginBotDecision(BotDecision::Kind::Fire, GameData::EngagedPlayer().value_or(0)));
}

bool NetworkKelvo::AwaitsHumanDecisionOf(int seat) const {
    const PlayerAssignment* record = RoomSeats::SeatRecord(seat);
    if (!record || record->IsBot || !isWaitingForAction_ || IsBotDecisionInFlight()) return false;
    if (GameData::CurrentPlayer() != seat) return false;
    const std::optional<int> phase = GameData::GamePhase();
    // Once a seat is engaged, the bidding phase lacks only the trump. That choice does not count
    // here, so the result is false although the phase is still bidding.
    return (phase == GamePhases::Bidding && !GameData::EngagedPlayer()) || phase == GamePhases::CardPlay;
}

// Returns true when it has run the outstanding follow-up itself; the caller must then not run the
// phase step. False means nothing was found to be counted already.
bool NetworkKelvo::ContinueCountedTablePause() {
    const std::optional<int> phase = GameData::GamePhase();
    if (phase == GamePhases::EndOfTrick) {
        // A trick counted before the snapshot was taken: its points are in the round score but its cards are
        // not in a pile yet, so the score exceeds the piles plus what was sung.
        const auto& score = GameData::PartScore();
        // At the end of a trick the current seat is taken as its winner, and the cards are
        // collected for that seat.
        const std::optional<int> winner = GameData::CurrentPlayer();
        if (!score || !winner || GameData::PlayedDeck().Count() == 0) return false;
        int counted = 0;
        for (int points : *score) counted += points;
        int inPiles = GameData::TotalSungPoints();
        if (const auto& piles = GameData::TeamsDecks()) {
            for (const Deck& pile : *piles) {
                for (const Card& card : pile) inPiles += Card::PointsOf(card.CardValue());
            }
        }
        // With a round score of 45 and 20, counted is 65. If the piles hold 31 points and 20 were
        // sung, inPiles is 51, so the 14 points on the table are already counted. Equal sums
        // return false, and the normal step runs.
        if (counted <= inPiles) return false;
        Log(Format("[Resume] Trick already counted before the snapshot - collecting it for player {0}", *winner));
        ContinueTurnEndProcessing(*winner);
        return true;
    }
    if (phase == GamePhases::RoundScoring) {
        // The deal count grows only when the next deal is prepared, so a row beyond it is this deal's.
        const auto& sheet = GameData::MatchScoreSheet();
        const int rows = sheet ? static_cast<int>(sheet->size()) : 0;
        // With a deal number of 2, two rows mean this deal is still unscored, while a third row
        // means it has been scored. A missing sheet counts as no rows.
        if (rows <= GameData::CurrentDealNumber()) return false;
        Log(Format("[Resume] Round {0} already scored before the snapshot - preparing the next deal", rows));
        ContinueRoundEndProcessing();
        return true;
    }
    return false;
}

// Fills the seats from 1 upwards with humans, then bots: humanplayers 1 gives a human on seat 1
// and bots on seats 2 to 4. Zero or less gives four bots, four or more gives none.
void NetworkKelvo::InitializeOfflineAssignments(int humanplayers) {
    const std::string nickname = kelvo::platform::Preferences::Current()
                                     .FindString(kelvo_ui::PreferenceKeys::UserNickname)
                                     .value_or(kelvo_ui::PreferenceKeys::DefaultUserNickname);
    auto& seats = GameData::PlayerAssignments();
    // The seat list is shared state that outlives a controller; without clearing it, the four new
    // records would be added behind those of an earlier match.
    seats.clear();
    for (int seat = 1; seat <= 4; ++seat) {
        PlayerAssignment record;
        record.LogicalPlayerId = seat;
        if (seat <= humanplayers) {
            record.IsBot = false;
            record.UserId = Format("LocalUser{0}", seat);
            // The user id carries the seat number because all local humans share the one stored
            // nickname; the id is what tells them apart.
            record.Nickname = nickname;
        } else {
            record.IsBot = true;
            record.UserId = "Bot";
            record.Nickname = Format("Bot {0}", seat);
            record.BotStatus = BotStatus::Unlocked;
        }
        seats.push_back(std::move(record));
    }
    // This device's player is seat 1 whatever the number of humans.
    BotFront().SetMyLogicalPlayerId(1);
    EnqueuePlayerAssignmentsChangedEvent("OfflineInitialized");
}

void NetworkKelvo::ResumeGame() { seats_->ResumeGame(); }

}  // namespace kelvo_game_logic
