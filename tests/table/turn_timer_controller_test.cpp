// The turn timer alone: its initialisation rule, the countdown and the blink on a stepped frame clock, the
// late sound, the stops and refusals, and what an expiry does on the master and elsewhere, with a fake
// lobby and rooms client.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "presentation/settings/player_settings.h"
#include "presentation/sounds/sound_manager.h"
#include "game_model/events/game_event_bus.h"
#include "platform/audio/audio_sink.h"
#include "platform/rooms/rooms_client_locator.h"
#include "platform/ui/image.h"
#include "support/fake_rooms_client.h"
#include "table/pieces/player_indicators_controller.h"
#include "table/table_match_making_locator.h"
#include "table/turn_timer_controller.h"
#include "table_fixture.h"

namespace kelvo_ui::testing {
namespace {

using GameTable::PlayerIndicatorsController;
using GameTable::TurnTimerController;
using kelvo::platform::host::GameObject;
using kelvo::platform::testing::FakeRoomsClient;
using kelvo_game_logic::PlayerAssignment;
namespace E = kelvo_game_logic::Infrastructure::Events;

PlayerAssignment Seat(int seat, bool isBot, std::optional<int> actor = std::nullopt,
                      std::optional<std::string> nickname = std::nullopt) {
    PlayerAssignment record;
    record.LogicalPlayerId = seat;
    record.IsBot = isBot;
    record.ActorNumber = actor;
    record.Nickname = std::move(nickname);
    return record;
}

// Frames of 1/32 s: exact in binary, so the remaining time reads exactly.
constexpr double kFrame = 1.0 / 32;

class TurnTimerTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        kelvo::platform::audio::AudioOutput::SetCurrent(&sink);
        sounds = SoundManager::RuntimeInitialize(host->MainScene());
        sounds->lateClip = std::make_shared<kelvo::platform::AudioClip>("late", 1000, 1, 2, std::vector<uint8_t>(20));
        kelvo_game_logic::BotFrontLocator::Current().SetMyLogicalPlayerId(1);

        auto& scene = host->MainScene();
        indicators = scene.CreateObject("PlayerIndicators")->AddComponent<PlayerIndicatorsController>();
        for (size_t i = 0; i < 4; ++i) {
            auto bar = std::make_shared<PlayerIndicatorsController::Bar>();
            GameObject* progress = scene.CreateObject("Progress" + std::to_string(i));
            progress->Transform().SetAnchors({0, 0}, {0.3f, 1});
            bar->progressImage = progress->AddComponent<kelvo::platform::ui::Image>();
            indicators->barsBySeat[i] = bar;
        }
        timer = scene.CreateObject("TurnTimer")->AddComponent<TurnTimerController>();
        Tick();
    }

    void TearDown() override {
        kelvo::platform::RoomsClientLocator::SetCurrent(nullptr);
        TableMatchMakingLocator::SetInstance(nullptr);
        kelvo::platform::audio::AudioOutput::SetCurrent(nullptr);
        TableTest::TearDown();
    }

    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) host->Tick(kFrame);
    }
    void Activate(int seat) {
        ++eventId;
        bus->Publish(E::ActivePlayerChangedEvent(eventId, eventId, seat, "Test"));
    }

    // With local seat 1 the bars show seats 1 to 4 in order.
    kelvo::platform::ui::Image& BarImage(int seat) {
        return *indicators->barsBySeat[static_cast<size_t>(seat - 1)]->progressImage;
    }
    float BarProgress(int seat) { return BarImage(seat).Transform()->AnchorMax().x; }
    bool BarShown(int seat) { return BarImage(seat).Enabled(); }
    int LateSounds() const {
        int count = 0;
        for (const auto& name : sink.ClipNames()) count += name == "late" ? 1 : 0;
        return count;
    }

    kelvo::platform::audio::RecordingAudioSink sink;
    SoundManager* sounds = nullptr;
    PlayerIndicatorsController* indicators = nullptr;
    TurnTimerController* timer = nullptr;
    std::shared_ptr<E::IGameEventBus> bus = std::make_shared<E::GameEventBus>();
    int64_t eventId = 0;
};

// A repeated Initialize keeps everything only for the same bus and a given duration equal to the stored
// one within a millionth; a given 0 or less is stored as 60, so a second 0 is not the same.
TEST_F(TurnTimerTest, InitializeSkipsOnlyForTheSameBusAndTheSameGivenDuration) {
    const auto otherBus = std::make_shared<E::GameEventBus>();
    struct Case {
        float first;
        bool sameBus;
        float second;
        bool skipped;
        float stored;
        const char* reinitLine;
    };
    const Case cases[] = {
        {0, true, 60, true, 60, nullptr},
        {-5, true, 60, true, 60, nullptr},
        {60, true, 60.00001f, true, 60, nullptr},
        {60, true, 60.001f, false, 60.001f, nullptr},
        {60, true, 45, false, 45,
         "[TurnTimer] Re-initializing: sameEventBus=True, sameDuration=False (old=60, new=45)"},
        {0, true, 0, false, 60, "[TurnTimer] Re-initializing: sameEventBus=True, sameDuration=False (old=60, new=0)"},
        {60, false, 60, false, 60,
         "[TurnTimer] Re-initializing: sameEventBus=False, sameDuration=True (old=60, new=60)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << (c.sameBus ? " same bus " : " other bus ") << c.second);
        timer->Dispose();
        log.Clear();
        timer->Initialize(indicators, bus, c.first);
        EXPECT_EQ(timer->TimerDurationSeconds(), c.first > 0 ? c.first : 60);
        timer->Initialize(indicators, c.sameBus ? bus : otherBus, c.second);

        EXPECT_EQ(CountLines("[TurnTimer] Already initialized with same settings - skipping."), c.skipped ? 1 : 0);
        EXPECT_EQ(CountLines("[TurnTimer] Disposed - unsubscribed from events"), c.skipped ? 0 : 1);
        if (c.reinitLine) {
            EXPECT_EQ(CountLines(c.reinitLine), 1);
        }
        EXPECT_FLOAT_EQ(timer->TimerDurationSeconds(), c.stored);
        EXPECT_TRUE(timer->IsInitialized());
        EXPECT_FALSE(timer->IsRunning());  // initialising starts no countdown

        // One subscription, on the bus of the last Initialize.
        const auto& live = c.sameBus ? bus : otherBus;
        if (!c.sameBus) {
            bus->Publish(E::ActivePlayerChangedEvent(1, 1, 2, "Old"));
            EXPECT_FALSE(timer->IsRunning());
        }
        live->Publish(E::ActivePlayerChangedEvent(2, 2, 2, "Test"));
        EXPECT_EQ(CountContaining("[TurnTimer] StartTimer: player=2"), 1);
        timer->Stop();
    }
    EXPECT_EQ(CountLines("[TurnTimer] Initialize called: duration=60s, wasInitialized=True"), 1);
}

// A 60 s turn on the stepped clock: full at the start, draining as remaining / duration, then at 10 s the
// late sound once, the bar full and blinking every 0.15 s until the time runs out; a non-master only logs
// the expiry and raises OnTimerExpired.
TEST_F(TurnTimerTest, ACountdownDrainsThenWarnsOnceAndBlinksUntilItExpires) {
    std::vector<int> expired;
    timer->OnTimerExpired.Add([&expired](int seat) { expired.push_back(seat); });
    timer->Initialize(indicators, bus, 60);
    Activate(2);
    // The first step only marks it running.
    EXPECT_TRUE(timer->IsRunning());
    EXPECT_EQ(timer->RemainingSeconds(), 60);
    EXPECT_EQ(BarProgress(2), 1);
    EXPECT_EQ(CountLines("[TurnTimer] StartTimer: player=2, duration=60s"), 1);

    Tick(32 * 20);
    EXPECT_EQ(timer->RemainingSeconds(), 40);
    EXPECT_FLOAT_EQ(BarProgress(2), 40.0f / 60);
    EXPECT_FLOAT_EQ(timer->Progress(), 40.0f / 60);
    EXPECT_EQ(BarProgress(1), 0.3f);  // other seats' bars untouched
    Tick(32 * 30 - 1);
    EXPECT_EQ(LateSounds(), 0);
    EXPECT_FALSE(timer->IsFlashing());

    Tick();  // 10 s left
    EXPECT_EQ(LateSounds(), 1);
    EXPECT_TRUE(timer->IsFlashing());
    EXPECT_EQ(BarProgress(2), 1);
    // The blink: shown first, then switched every 0.15 s, the first frame at or after it (5 frames of 1/32 s).
    std::vector<bool> shown;
    for (int i = 0; i < 31; ++i) {
        shown.push_back(BarShown(2));
        Tick();
    }
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], (i / 5) % 2 == 0) << i;
    EXPECT_EQ(BarProgress(2), 1);  // the bar is not updated while it blinks

    Tick(32 * 10);
    EXPECT_EQ(LateSounds(), 1);
    EXPECT_FALSE(timer->IsRunning());
    EXPECT_EQ(expired, std::vector<int>{2});
    EXPECT_EQ(CountLines("[TurnTimer] Coroutine ended: isTimerRunning=True, remainingSeconds=0, playerId=2"), 1);
    EXPECT_EQ(CountLines("[TurnTimer] Timer expired for player 2, IsMasterClient=False"), 1);
    EXPECT_EQ(CountContaining("skipping kick"), 0);
    // The blink cleans up once the countdown no longer runs.
    Tick(5);
    EXPECT_FALSE(timer->IsFlashing());
    EXPECT_TRUE(BarShown(2));
}

// A turn of 10 s or less warns at its first frame, through the sound manager, so the sounds preference
// holds.
TEST_F(TurnTimerTest, AShortTurnWarnsAtOnceAndTheSoundsPreferenceHolds) {
    timer->Initialize(indicators, bus, 8);
    Activate(3);
    EXPECT_EQ(LateSounds(), 1);
    EXPECT_TRUE(timer->IsFlashing());
    EXPECT_EQ(BarProgress(3), 1);

    PlayerSettings::Default().SoundsEnabled = false;
    Activate(4);
    EXPECT_TRUE(timer->IsFlashing());
    EXPECT_EQ(LateSounds(), 1);
    PlayerSettings::Default().SoundsEnabled = true;
}

// A new active seat restarts the countdown; every stop leaves the seat's bar full and visible, even in the
// middle of a blink.
TEST_F(TurnTimerTest, ANewSeatOrAStopLeavesTheLastSeatsBarFullAndVisible) {
    timer->Initialize(indicators, bus, 12);
    Activate(2);
    Tick(32 * 2 + 5);  // blinking since 10 s were left, and the bar hidden at this frame
    ASSERT_TRUE(timer->IsFlashing());
    ASSERT_FALSE(BarShown(2));

    Activate(3);
    EXPECT_TRUE(BarShown(2));
    EXPECT_EQ(BarProgress(2), 1);
    EXPECT_EQ(timer->CurrentActivePlayerId(), 3);
    EXPECT_EQ(timer->RemainingSeconds(), 12);
    EXPECT_FALSE(timer->IsFlashing());
    Tick(32);
    EXPECT_FLOAT_EQ(BarProgress(3), 11.0f / 12);
    EXPECT_EQ(BarProgress(2), 1);

    Tick(32 + 5);
    ASSERT_FALSE(BarShown(3));
    EXPECT_EQ(LateSounds(), 2);  // once for each turn
    timer->Stop();
    EXPECT_FALSE(timer->IsRunning());
    EXPECT_FALSE(timer->IsFlashing());
    EXPECT_TRUE(BarShown(3));
    EXPECT_EQ(BarProgress(3), 1);
    EXPECT_EQ(timer->CurrentActivePlayerId(), 3);  // a stop keeps the seat
    Tick(32 * 20);
    EXPECT_EQ(CountContaining("[TurnTimer] Timer expired"), 0);
    EXPECT_TRUE(BarShown(3));

    timer->RestartForPlayer(4);
    EXPECT_EQ(CountLines("[TurnTimer] Timer restarted for player 4"), 1);
    EXPECT_TRUE(timer->IsRunning());
    EXPECT_EQ(timer->CurrentActivePlayerId(), 4);
}

TEST_F(TurnTimerTest, RefusalsOnlyWarn) {
    timer->Stop();  // before Initialize: nothing at all
    EXPECT_EQ(CountContaining("[TurnTimer]"), 0);
    timer->RestartForPlayer(2);
    EXPECT_EQ(CountLines("[TurnTimer] RestartForPlayer skipped - not initialized!"), 1);
    Activate(2);
    EXPECT_FALSE(timer->IsRunning());

    timer->Initialize(indicators, bus, 60);
    timer->RestartForPlayer(0);
    EXPECT_EQ(CountLines("[TurnTimer] RestartForPlayer called: playerId=0, isInitialized=True"), 1);
    EXPECT_EQ(CountLines("[TurnTimer] RestartForPlayer skipped - invalid playerId: 0"), 1);
    EXPECT_FALSE(timer->IsRunning());

    // Without indicators nothing starts.
    timer->Initialize(nullptr, bus, 30);
    Activate(2);
    EXPECT_EQ(CountLines("[TurnTimer] StartTimer skipped: isInitialized=True, hasIndicators=False"), 1);
    EXPECT_FALSE(timer->IsRunning());
}

// Dispose works once, and runs when the scene object goes; the bus then starts nothing.
TEST_F(TurnTimerTest, DisposeRunsOnceAlsoWhenTheSceneObjectIsDestroyed) {
    timer->Initialize(indicators, bus, 60);
    Activate(2);
    timer->Dispose();
    timer->Dispose();
    EXPECT_EQ(CountLines("[TurnTimer] Dispose called, wasInitialized=True"), 1);
    EXPECT_EQ(CountLines("[TurnTimer] Dispose called, wasInitialized=False"), 1);
    EXPECT_EQ(CountLines("[TurnTimer] Disposed - unsubscribed from events"), 1);
    EXPECT_FALSE(timer->IsRunning());
    Activate(3);
    EXPECT_FALSE(timer->IsRunning());

    timer->Initialize(indicators, bus, 60);
    Activate(3);
    ASSERT_TRUE(timer->IsRunning());
    host->MainScene().Destroy(timer->GetGameObject());
    Tick();
    EXPECT_EQ(CountLines("[TurnTimer] Disposed - unsubscribed from events"), 2);
    Activate(4);  // the handler is gone with the subscription
    EXPECT_EQ(CountContaining("[TurnTimer] StartTimer: player=4"), 0);
}

// What an expiry does, by client and seat: only the master acts; a bot seat, a seat without an actor or
// without a record kicks nobody; the master's own seat leaves the room; another human is kicked with
// TurnTimeout, and only a kick that succeeds pauses the match and starts the seat's probation.
TEST_F(TurnTimerTest, AnExpiryActsOnlyOnTheMasterAndByTheSeat) {
    enum class Lobby { WithMatch, WithLocalMatch, WithoutMatch, None };
    struct Case {
        const char* name;
        bool master;
        int seat;
        Lobby lobby;
        std::vector<std::string> lobbyCalls;
        std::vector<std::string> lines;
        bool paused;
    };
    const std::string skip = " is bot or has no actor, skipping kick";
    const std::string leave = "[TurnTimer] Master timed out, leaving room";
    const std::string kicked = "[TurnTimer] Timeout kick: SUCCESS";
    const std::string paused = "[PauseGame] Completed with reason: TurnTimeout";
    const std::string refused = "[TurnTimer] Timeout kick: FAILED";
    const std::string noMatch = "[TurnTimer] Cannot kick: MatchMaking or NetworkKelvo is null";
    // clang-format off
    const Case cases[] = {
        {"not the master",            false, 2, Lobby::WithMatch,      {},                        {},                 false},
        {"bot seat",                  true,  3, Lobby::WithMatch,      {},                        {"[TurnTimer] Player 3" + skip}, false},
        {"seat without actor",        true,  4, Lobby::WithMatch,      {},                        {"[TurnTimer] Player 4" + skip}, false},
        {"no seat record",            true,  5, Lobby::WithMatch,      {},                        {"[TurnTimer] Player 5" + skip}, false},
        {"master's own seat",         true,  1, Lobby::WithMatch,      {"LeaveRoom"},             {leave},            false},
        {"other human, kicked",       true,  2, Lobby::WithMatch,      {"StartProbationTimer 2"}, {kicked, paused},   true},
        {"other human, kick refused", true,  2, Lobby::WithLocalMatch, {},                        {refused},          false},
        {"no match controller",       true,  2, Lobby::WithoutMatch,   {},                        {noMatch},          false},
        {"no lobby",                  true,  2, Lobby::None,           {},                        {noMatch},          false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameData::Reset(true);
        log.Clear();
        auto rooms = FakeRoomsClient::InRoomAs(1, c.master);
        rooms->Room()->masterClientId = c.master ? 1 : 2;
        rooms->Room()->AddPlayer(1, "Ana", "acct-1");
        rooms->Room()->AddPlayer(2, "Ben", "acct-2");
        kelvo::platform::RoomsClientLocator::SetCurrent(rooms.get());
        std::unique_ptr<NetworkKelvo> match;
        if (c.lobby == Lobby::WithMatch || c.lobby == Lobby::WithLocalMatch) {
            match = std::make_unique<NetworkKelvo>(c.lobby == Lobby::WithLocalMatch, 1, nullptr, nullptr);
        }
        GameData::PlayerAssignments() = {Seat(1, false, 1, "Ana"), Seat(2, false, 2, "Ben"), Seat(3, true),
                                         Seat(4, false)};
        GameData::GamePhase() = 3;
        FakeTableMatchMaking lobby;
        lobby.match = match.get();
        TableMatchMakingLocator::SetInstance(c.lobby == Lobby::None ? nullptr : &lobby);
        std::vector<int> expired;
        timer->OnTimerExpired.Add([&expired](int seat) { expired.push_back(seat); });

        timer->Dispose();
        timer->Initialize(indicators, bus, 1);
        timer->RestartForPlayer(c.seat);
        Tick(40);

        EXPECT_EQ(expired, std::vector<int>{c.seat});
        EXPECT_EQ(CountLines("[TurnTimer] Timer expired for player " + std::to_string(c.seat) +
                             ", IsMasterClient=" + (c.master ? "True" : "False")),
                  1);
        EXPECT_EQ(lobby.calls, c.lobbyCalls);
        for (const auto& line : c.lines) EXPECT_EQ(CountLines(line), 1) << line;
        EXPECT_EQ(CountContaining("[TurnTimer] Timeout kick"), c.paused || c.lobby == Lobby::WithLocalMatch ? 1 : 0);
        EXPECT_EQ(CountContaining("[PauseGame] Completed with reason: TurnTimeout"), c.paused ? 1 : 0);
        EXPECT_EQ(GameData::PlayerAssignments()[1].IsOnProbation, c.paused);
        EXPECT_FALSE(timer->IsRunning());

        timer->Dispose();
        timer->OnTimerExpired = {};
        match.reset();
        TableMatchMakingLocator::SetInstance(nullptr);
        kelvo::platform::RoomsClientLocator::SetCurrent(nullptr);
    }
}

}  // namespace
}  // namespace kelvo_ui::testing
