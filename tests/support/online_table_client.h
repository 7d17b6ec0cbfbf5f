// One simulated client of an online table, for tests that run a master and the other clients of one room in
// one process on one thread. Each client has its own context of process-wide state (match state,
// main-thread queue, bot front, rooms client and scene table), switched in by Activate while that client
// runs; a rooms client (on the shared in-process service, or over the network); a stand-in for the lobby's part of the rooms
// callbacks (seating whoever enters on the master, loading the "GameData" property elsewhere, following
// "GamePaused", taking over on a master switch); its match controller; and a journal of its bus.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game_model/events/i_game_event_bus.h"
#include "game_model/events/gameplay_events.h"
#include "game_model/game_data.h"
#include "platform/host/main_thread_dispatcher.h"
#include "match/bot_front_locator.h"
#include "match/game_manager_locator.h"
#include "match/network_kelvo.h"
#include "platform/core/format.h"
#include "platform/rooms/i_rooms_service_client.h"
#include "platform/rooms/rooms_client_locator.h"
#include "support/fake_game_manager.h"
#include "support/scripted_bot_front.h"

namespace kelvo_game_logic::testing {

// "CardPlayedEvent#12@7" for each event a bus published, in order.
class BusJournal {
public:
    explicit BusJournal(Infrastructure::Events::IGameEventBus& bus) {
        namespace E = Infrastructure::Events;
        Add<E::MatchStartedEvent>(bus);
        Add<E::RoundStartedEvent>(bus);
        Add<E::EngagementDeclaredEvent>(bus);
        Add<E::EngagementResolvedEvent>(bus);
        Add<E::TrumpChosenEvent>(bus);
        Add<E::CardsDealtEvent>(bus);
        Add<E::CardPlayedEvent>(bus);
        Add<E::TrickWonEvent>(bus);
        Add<E::RoundScoreUpdatedEvent>(bus);
        Add<E::ActivePlayerChangedEvent>(bus);
        Add<E::ScoreSummaryUpdatedEvent>(bus);
        Add<E::RoundEndedEvent>(bus);
        Add<E::PlayerAssignmentsChangedEvent>(bus);
        Add<E::SingDeclaredEvent>(bus);
        Add<E::TrumpSelectionOpenedEvent>(bus);
        Add<E::MatchEndedEvent>(bus);
    }
    ~BusJournal() {
        for (auto& subscription : subscriptions_) subscription->Dispose();
    }
    BusJournal(const BusJournal&) = delete;
    BusJournal& operator=(const BusJournal&) = delete;

    int CountOf(const std::string& typeName) const {
        int count = 0;
        for (const std::string& entry : entries) count += entry.rfind(typeName + "#", 0) == 0 ? 1 : 0;
        return count;
    }

    std::vector<std::string> entries;

private:
    template <class TEvent>
    void Add(Infrastructure::Events::IGameEventBus& bus) {
        subscriptions_.push_back(bus.Subscribe<TEvent>([this](TEvent e) {
            const std::string_view full = TEvent::TypeFullName;
            entries.push_back(kelvo::platform::Format("{0}#{1}@{2}", std::string(full.substr(full.rfind('.') + 1)),
                                                      e.EventId(), e.StateSequence()));
        }));
    }
    std::vector<std::unique_ptr<kelvo::platform::IDisposable>> subscriptions_;
};

class OnlineTableClient : public kelvo::platform::IRoomsCallbacks {
public:
    OnlineTableClient(std::unique_ptr<kelvo::platform::IRoomsServiceClient> client, std::string accountId,
                      std::string nickname)
        : accountId_(std::move(accountId)) {
        rooms = std::move(client);
        rooms->SetNickName(nickname);
        rooms->SetAuthValues(kelvo::platform::RoomsAuthValues::Custom(accountId_, "token-" + accountId_));
        rooms->AddCallbackTarget(this);
        Activate();
        kelvo_ai::MainThreadDispatcher::RuntimeInitialize();
    }
    ~OnlineTableClient() override {
        Activate();
        journal.reset();
        match.reset();
        rooms->RemoveCallbackTarget(this);
        rooms.reset();
        kelvo_ai::MainThreadDispatcher::Reset();
        Deactivate();
    }
    OnlineTableClient(const OnlineTableClient&) = delete;
    OnlineTableClient& operator=(const OnlineTableClient&) = delete;

    // This client's process-wide state becomes the current one.
    void Activate() {
        GameData::SetCurrent(&state);
        kelvo_ai::MainThreadDispatcher::SetCurrent(&dispatcher);
        BotFrontLocator::SetCurrent(&bot);
        kelvo::platform::RoomsClientLocator::SetCurrent(rooms.get());
        FakeGameManager* scene = &table;
        GameManagerLocator::SetSceneLookup([scene] { return scene; });
    }
    // Back to the process's own state.
    static void Deactivate() {
        GameData::SetCurrent(nullptr);
        kelvo_ai::MainThreadDispatcher::SetCurrent(nullptr);
        BotFrontLocator::SetCurrent(nullptr);
        kelvo::platform::RoomsClientLocator::SetCurrent(nullptr);
        GameManagerLocator::SetSceneLookup(nullptr);
    }

    // The online controller of this client, listening to its rooms client.
    void CreateMatch() {
        Activate();
        match = std::make_unique<NetworkKelvo>(false, 0, &table, nullptr);
        journal = std::make_unique<BusJournal>(*match->EventBus());
    }

    // One frame of the host for this client: the rooms client is serviced, the master's driver advances the
    // match unless it waits (and never in phase 0), and the main-thread queue is drained.
    void Frame() {
        if (settle) settle();
        Activate();
        rooms->Service();
        if (match && match->IsMasterPlayer() && !match->isWaitingForAction() && GameData::GamePhase() != 0) {
            match->AdvanceGamePhase();
        }
        kelvo_ai::MainThreadDispatcher::Instance()->Update();
    }

    bool IsMaster() const {
        const auto local = rooms->LocalPlayer();
        return local && local->IsMasterClient;
    }
    int ActorNumber() const { return rooms->LocalPlayer() ? rooms->LocalPlayer()->ActorNumber : 0; }

    // The lobby's part of the callbacks.
    void OnPlayerEnteredRoom(const kelvo::platform::RoomPlayer& player) override {
        if (match && IsMaster()) match->AddPlayer(player.ActorNumber);
    }
    void OnRoomPropertiesUpdate(const kelvo::platform::RoomTable& changed) override {
        if (!match) return;
        if (const auto paused = changed.find("GamePaused"); paused != changed.end() && paused->second.AsBool()) {
            match->SetLocalPauseState(*paused->second.AsBool());
        }
        const auto found = changed.find("GameData");
        if (found == changed.end() || IsMaster() || !found->second.AsText() || found->second.AsText()->empty()) return;
        const std::string& text = *found->second.AsText();
        if (match->IsLocalPlayerPending()) {
            GameData::DeserializeAssignmentsOnly(text);
        } else {
            GameData::Deserialize(text);
        }
        match->InitializeTrickTrackingFromSnapshot();
        if (!GameData::BotInformationSetData().value_or("").empty())
            bot.DeserializeBotData(*GameData::BotInformationSetData());
        ++snapshotsLoaded;
    }
    void OnMasterClientSwitched(const kelvo::platform::RoomPlayer& newMaster) override {
        ++masterSwitches;
        if (!match || newMaster.ActorNumber != ActorNumber()) return;
        const auto& properties = rooms->CurrentRoom()->CustomProperties();
        const auto found = properties.find("GameData");
        if (found == properties.end() || !found->second.AsText() || found->second.AsText()->empty()) return;
        GameData::Deserialize(*found->second.AsText());
        GameData::LifecycleState() = GameLifecycleState::WaitingInRoom;
        match->InitializeTrickTrackingFromSnapshot();
        if (!GameData::BotInformationSetData().value_or("").empty())
            bot.DeserializeBotData(*GameData::BotInformationSetData());
        match->PauseGame("MasterSwitched");
    }

    GameDataState state;
    kelvo_ai::MainThreadDispatcher::Context dispatcher;
    ScriptedBotFront bot;
    FakeGameManager table;
    std::unique_ptr<kelvo::platform::IRoomsServiceClient> rooms;
    // Run before each frame: over the network it waits until what was sent so far has arrived.
    std::function<void()> settle;
    std::unique_ptr<NetworkKelvo> match;
    std::unique_ptr<BusJournal> journal;
    int snapshotsLoaded = 0;
    int masterSwitches = 0;

private:
    std::string accountId_;
};

}  // namespace kelvo_game_logic::testing
