// Fuzzes the snapshot that the master sends a player who joins a running table (room event 20): the input
// up to the first NUL byte is its "gameData" text, the rest its "botData" text. The event goes to a client's
// match controller as its rooms client hears it, from the room's master, and runs the whole load: the match
// state, the bots' knowledge, the trick on the table, the seat of the local player, and the table refresh
// queued for the next frame. The controller turns any error into a log line, so what counts here is a
// crash, a leak or undefined behaviour.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "bot_front/kelvo_bot.h"
#include "game_model/game_data.h"
#include "match/bot_front_locator.h"
#include "match/network_kelvo.h"
#include "match/room_event_code.h"
#include "platform/core/log.h"
#include "platform/host/main_thread_dispatcher.h"
#include "platform/prefs/memory_preference_store.h"
#include "platform/prefs/preferences.h"
#include "platform/rooms/i_rooms_client.h"
#include "platform/rooms/rooms_client_locator.h"
#include "tests/support/fake_rooms_client.h"

namespace {

using kelvo::platform::RoomEvent;
using kelvo::platform::RoomTable;
using kelvo::platform::RoomValue;
using RoomsClient = kelvo::platform::testing::FakeRoomsClient;

// The joining client's side of the rooms service: actor 2 in a room of four members whose master is actor 1.
// What it raises is only recorded, and the records are dropped after each input.
RoomsClient* MakeClient() {
    auto* client = RoomsClient::InRoomAs(2, false).release();
    client->Room()->masterClientId = 1;
    for (int actor = 1; actor <= 4; ++actor) client->Room()->AddPlayer(actor, "P" + std::to_string(actor), "acct-" + std::to_string(actor));
    return client;
}

void ForgetRecords(RoomsClient& client) {
    client.raised.clear();
    client.journal.clear();
    client.Room()->updates.clear();
}

// The controller without its phase loop: only the room events run.
class Match final : public kelvo_game_logic::NetworkKelvo {
public:
    Match() : NetworkKelvo(false, 0, nullptr, nullptr) {}
    void StartGameFromScenario(const std::string&) override {}
    void InitializeNewGame() override {}
    void StartNewRound() override {}
    void EngagementPhase() override {}
    void PlayCardsPhase() override {}
    void FinishTurn() override {}
    void CountRoundScoresPhase() override {}
    void MatchEndPhase() override {}
    void ChooseFire() override {}
};

RoomsClient* client = nullptr;
Match* match = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kelvo::platform::Log::SetEcho(false);
    kelvo_ai::MainThreadDispatcher::RuntimeInitialize();
    kelvo::platform::Preferences::SetCurrent(std::make_shared<kelvo::platform::MemoryPreferenceStore>());
    kelvo_game_logic::BotFrontLocator::SetCurrent(&kelvo_ai::KelvoBot::Front());
    client = MakeClient();
    kelvo::platform::RoomsClientLocator::SetCurrent(client);
    match = new Match();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string_view gameData = input.substr(0, split);
    const std::string_view botData = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    kelvo_game_logic::GameData::ResetContext();
    kelvo_ai::KelvoBot::Reset();
    RoomTable snapshot{{"gameData", RoomValue(std::string(gameData))}};
    if (split != std::string_view::npos) snapshot.emplace("botData", RoomValue(std::string(botData)));
    client->Deliver(RoomEvent{static_cast<uint8_t>(kelvo_game_logic::RoomEventCode::LateJoinerSnapshot),
                              RoomValue(std::move(snapshot)), 1});
    kelvo_ai::MainThreadDispatcher::Instance()->Update();
    ForgetRecords(*client);
    return 0;
}
