// Construction and disposal of the match controller, the phase loop, the seat to act, the table pauses and
// the bot decisions in flight.
#include "match/network_kelvo.h"

#include <algorithm>

#include "game_model/events/game_event_bus.h"
#include "game_model/game_data.h"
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

NetworkKelvo::NetworkKelvo(bool localMode, int humanplayers, IGameManager* table,
                           std::shared_ptr<Events::IGameEventBus> bus)
    : isLocalMode(localMode),
      lifetime_(std::make_shared<NetworkKelvo* const>(this)),
      gameManager(table),
      roomsClient_(kelvo::platform::RoomsClientLocator::Current()) {
    GameData::Mode() = isLocalMode ? "local" : "online";

    eventBus = bus ? std::move(bus) : std::make_shared<Events::GameEventBus>();
    currentSessionId = kelvo::platform::Guid::NewGuid();

    // The recorder asks for its header now, before the seats below exist: its first header lists four bots.
    historyRecorder = std::make_unique<Logging::GameHistoryRecorder>(eventBus, [this] { return CreateGameStackHeader(); });
    gameDataBuffer = std::make_shared<Logging::GameDataBuffer>(eventBus);

    std::vector<std::shared_ptr<Logging::IGameHistorySink>> sinks;
    if (gameManager) {
        kelvo::platform::IRoomsClient* rooms = roomsClient_;
        const bool local = isLocalMode;
        sinks.push_back(std::make_shared<Logging::AzureGameHistorySink>(&gameManager->HostObject(), [local, rooms] {
            if (local) return true;
            const auto player = rooms ? rooms->LocalPlayer() : std::nullopt;
            return player.has_value() && player->IsMasterClient;
        }));
    } else {
        kelvo::platform::Log::Warning("Azure history sink not registered because gameManager is null.");
    }
    historyExporter = std::make_unique<Logging::GameHistoryExporter>(eventBus, gameDataBuffer, std::move(sinks));

    if (!isLocalMode) {
        if (roomsClient_) {
            std::weak_ptr<NetworkKelvo* const> token = lifetime_;
            roomEventSubscription_ = roomsClient_->SubscribeEvents([token](const kelvo::platform::RoomEvent& roomEvent) {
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
    if (roomEventSubscription_) roomEventSubscription_->Dispose();
}

void NetworkKelvo::Log(std::string_view message) const { kelvo::platform::Log::Info(message); }

bool NetworkKelvo::IsMasterPlayer() const {
    if (isLocalMode) return true;
    if (!roomsClient_) return false;
    const auto player = roomsClient_->LocalPlayer();
    return player.has_value() && player->IsMasterClient;
}

IGameManager* NetworkKelvo::TableOrScene() const { return gameManager ? gameManager : GameManagerLocator::FindFirst(); }

IBotFront& NetworkKelvo::BotFront() const { return BotFrontLocator::Current(); }

void NetworkKelvo::AdvanceGamePhase() {
    if (!isLocalMode && localGamePaused) return;
    Log("AdvanceGamePhase()");

    if (startGameFromScenario && !scenarioLoaded) {
        StartGameFromScenario(scenarioName);
        scenarioLoaded = true;
        return;
    }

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
    if (!isLocalMode) ResumeGame();
    if (!IsMasterPlayer()) return;

    // Running the step again while its pause or its bot is still out would collect a trick or score a round
    // twice, or start a second search; the answer that is on its way continues the match.
    if (tablePausesInFlight_ > 0 || botDecisionInFlight_) {
        Log("StartGameHosted(): a table pause or a bot decision is in flight - the phase step is not run again");
        return;
    }
    // The bidding's step would award the contract once more; only the trump is asked for again.
    if (GameData::GamePhase() == GamePhases::Bidding && GameData::EngagedPlayer() && !GameData::PartFire()) {
        ChooseFire();
        return;
    }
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
    disposed = true;

    if ((isLocalMode || IsMasterPlayer()) && historyExporter && historyExporter->HasUnflushedData()) {
        Log("[NetworkKelvo] Flushing partial checkpoint before dispose");
        historyExporter->FlushPartialCheckpoint();
    }
    if (!isLocalMode && roomEventSubscription_) {
        roomEventSubscription_->Dispose();
        roomEventSubscription_.reset();
    }
    if (historyRecorder) historyRecorder->Dispose();
    if (historyExporter) historyExporter->Dispose();
    if (gameDataBuffer) gameDataBuffer->Dispose();

    pendingEventPublishers.clear();
    pendingNetworkEvents.clear();
    Log("[NetworkKelvo] Dispose() complete");
}

void NetworkKelvo::RunAfterTablePause(TablePause pause, std::function<void(NetworkKelvo&)> continuation) {
    const DelayField& field = pause == TablePause::TrickEnd ? TrickEndDelayMs : RoundEndDelayMs;
    if (field < 1) {
        continuation(*this);
        return;
    }

    ++tablePausesInFlight_;
    std::weak_ptr<NetworkKelvo* const> token = lifetime_;
    std::shared_ptr<const std::atomic<int>> delay = field.Share();
    MainThreadDispatcher::Context* mainThread = &MainThreadDispatcher::Current();
    kelvo::platform::TaskPool::Current().Run([token, delay, mainThread, continuation = std::move(continuation)]() mutable {
        const int milliseconds = std::max(0, delay->load());
        kelvo::platform::TaskPool::Current().RunAfter(
            kelvo::platform::TimeSpan::FromMilliseconds(milliseconds),
            [token, mainThread, continuation = std::move(continuation)]() mutable {
                MainThreadDispatcher::Enqueue(*mainThread, [token, continuation = std::move(continuation)] {
                    const auto held = token.lock();
                    if (!held) return;
                    NetworkKelvo& self = **held;
                    --self.tablePausesInFlight_;
                    if (self.disposed) return;
                    continuation(self);
                });
            });
    });
}

BotDecision NetworkKelvo::BeginBotDecision(BotDecision::Kind kind, int seat) {
    const uint64_t id = ++lastBotDecisionId_;
    botDecisionInFlight_ = id;
    return BotDecision(lifetime_, id, kind, seat);
}

void NetworkKelvo::EndBotDecision(uint64_t id) {
    if (botDecisionInFlight_ == id) botDecisionInFlight_.reset();
}

void NetworkKelvo::BotPlayCard() {
    BotFront().PlayCard(BeginBotDecision(BotDecision::Kind::Card, GameData::CurrentPlayer().value_or(1)));
}

void NetworkKelvo::BotDecideEngagement() {
    BotFront().DecideEngagement(BeginBotDecision(BotDecision::Kind::Engagement, GameData::CurrentPlayer().value_or(1)));
}

void NetworkKelvo::BotDecideFire() {
    BotFront().DecideFire(BeginBotDecision(BotDecision::Kind::Fire, GameData::EngagedPlayer().value_or(0)));
}

}  // namespace kelvo_game_logic
