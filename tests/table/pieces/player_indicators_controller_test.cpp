/*
 * Drives a PlayerIndicatorsController through seat naming, bids, turn timers, sung suits, the
 * colour selector, probation countdowns and kick controls, using objects built in a test scene.
 * The fixture wires four bars, a selector root, an animation controller and a recording audio
 * sink. The tests then call the controller and read the results back from labels, anchors, child
 * names, played clip names and captured log messages. Most calls take the local seat, which
 * decides which bar stands for which player, so a seat number has to be turned into a bar index
 * first. GameData, the clock, the rooms client and the audio output are reached through static
 * access, so tests set them up before the calls that read them.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "presentation/messages/message_provider.h"
#include "presentation/sounds/sound_manager.h"
#include "game_model/game_data.h"
#include "match/i_player_indicators_controller.h"
#include "platform/audio/audio_sink.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/rooms/rooms_client_locator.h"
#include "platform/ui/controls.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_element.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/text.h"
#include "support/fake_rooms_client.h"
#include "table/pieces/hold_to_kick_handler_factory.h"
#include "table/pieces/player_indicators_controller.h"
#include "table/pieces/singing_icon_animation_controller.h"
#include "table_pieces_scene.h"

using namespace kelvo::platform;
using namespace kelvo::platform::host;
using namespace kelvo::platform::ui;
using kelvo::testing_support::TablePiecesScene;
using kelvo_game_logic::GameData;
using kelvo_game_logic::PlayerAssignment;
using kelvo_ui::SoundManager;
using kelvo_ui::GameTable::HoldToKickHandlerFactory;
using kelvo_ui::GameTable::IHoldToKickHandler;
using kelvo_ui::GameTable::PlayerIndicatorsController;
using kelvo_ui::GameTable::SingingIconAnimationController;
using Bar = PlayerIndicatorsController::Bar;

namespace {

// What the table hands over per seat; only the display name is read.
struct SeatView {
    int LogicalPlayerId = 0;
    std::string DisplayName;
};

// A kick control that writes down what the bars tell it.
class RecordingKickHandler final : public IHoldToKickHandler {
public:
    void SetTextLabel(Text* label) override { textLabel = label; }
    void UpdateContext(std::optional<PlayerAssignment> assignment, bool isMasterClient, int localActorNumber) override {
        // A missing assignment is stored as seat 0, which cannot be confused with a real seat
        // because those run from 1 to 4.
        contexts.push_back({assignment ? assignment->LogicalPlayerId : 0, isMasterClient, localActorNumber});
    }
    struct Context {
        int seat;
        bool master;
        int actor;
        // The defaulted comparison lets whole vectors of contexts be checked with one EXPECT_EQ.
        bool operator==(const Context&) const = default;
    };
    Text* textLabel = nullptr;
    // Grows by one entry per UpdateContext call, so back() is the latest state and a full
    // comparison also pins the number of calls.
    std::vector<Context> contexts;
};

std::shared_ptr<const AudioClip> Clip(const std::string& name) {
    // The name is the part that matters here, because the sink reports plays by clip name.
    return std::make_shared<AudioClip>(name, 1000, 1, 2, std::vector<uint8_t>(20));
}

// Fixture with a fully wired controller. Name() must run before a test expects bars to belong to
// seats; tests of missing parts remove references after that.
class PlayerIndicatorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink is installed before the sound manager exists, so plays from any point in the
        // test land in sink_.
        audio::AudioOutput::SetCurrent(&sink_);
        sounds_ = SoundManager::RuntimeInitialize(t_.scene);
        sounds_->sing20Clip = Clip("20");
        sounds_->sing40Clip = Clip("40");
        sounds_->colorClips.clear();

        indicators_ = t_.Object("PlayerIndicators")->AddComponent<PlayerIndicatorsController>();
        // Index 0 is the bottom bar, then right, top and left, matching the order that
        // DisplayOrder returns.
        for (int i = 0; i < 4; ++i) indicators_->barsBySeat[static_cast<size_t>(i)] = MakeBar(i);
        GameObject* selector = t_.Object("ColorSelectorRoot", nullptr, {400, 100});
        selector->AddComponent<HorizontalLayoutGroup>();
        // Starts hidden, so a selector seen active later was turned on by ShowColorSelector.
        selector->SetActive(false);
        indicators_->colorSelectorRoot = &selector->Transform();
        animation_ = t_.Object("SingingAnimation")->AddComponent<SingingIconAnimationController>();
        indicators_->animationController = animation_;
    }
    // The output holds a plain pointer to sink_, a member of this fixture, so it is detached
    // before the fixture is destroyed.
    void TearDown() override { audio::AudioOutput::SetCurrent(nullptr); }

    std::shared_ptr<Bar> MakeBar(int index) {
        auto bar = std::make_shared<Bar>();
        GameObject* root = t_.Object("Bar" + std::to_string(index), nullptr, {300, 80});
        bar->nameLabel = t_.Object("Name", root)->AddComponent<Text>();
        bar->engagementLabel = t_.Object("Bid", root)->AddComponent<Text>();
        GameObject* colors = t_.Object("Colors", root, {200, 40});
        colors->AddComponent<HorizontalLayoutGroup>();
        bar->colorsRoot = &colors->Transform();
        GameObject* progress = t_.Object("Progress", root);
        // The bar starts at 0.6, neither empty nor full, so a later reading of 1.0 shows that the
        // controller wrote it.
        progress->Transform().SetAnchors({0, 0}, {0.6f, 1});
        bar->progressImage = progress->AddComponent<Image>();
        bar->colorSelector = &t_.Object("ColorSelector", root, {10, 10})->Transform();
        return bar;
    }

    // Names seats 1 to 4 "P1" to "P4" and makes the given seat the local one. Seat 0 has no entry,
    // which is why a bar showing seat 0 gets an empty name.
    void Name(int myLogicalPlayerId) {
        std::map<int, SeatView> views;
        for (int seat = 1; seat <= 4; ++seat) views[seat] = SeatView{seat, "P" + std::to_string(seat)};
        indicators_->InitializeFromAssignments(&views, myLogicalPlayerId);
    }

    Bar& BarAt(int index) { return *indicators_->barsBySeat[static_cast<size_t>(index)]; }
    // Progress is the right anchor of the image, as a fraction of its parent's width: 0.35 means
    // the bar covers 35 percent.
    static float Progress(Bar& bar) { return bar.progressImage->Transform()->AnchorMax().x; }
    static bool TurnBarShown(Bar& bar) { return bar.progressImage->GetGameObject()->ActiveSelf(); }
    static std::vector<std::string> IconNames(Bar& bar) {
        std::vector<std::string> names;
        for (GameObject* child : bar.colorsRoot->GetGameObject()->Children()) {
            // Objects already marked for destruction can still be listed as children, so they are
            // left out to give the icons that count.
            if (!child->IsPendingDestroy()) names.push_back(child->Name());
        }
        return names;
    }

    TablePiecesScene t_;
    audio::RecordingAudioSink sink_;
    // These three point at components living in the scene; the fixture does not delete them.
    SoundManager* sounds_ = nullptr;
    PlayerIndicatorsController* indicators_ = nullptr;
    SingingIconAnimationController* animation_ = nullptr;
};

TEST_F(PlayerIndicatorsTest, BarsFollowTheLocalSeatForNamesBidsHighlightAndTurnBars) {
    struct Case {
        int local;
        std::array<int, 4> seats;  // bottom, right, top, left
    };
    // The order starts at the local seat and wraps after 4. For local seat 3 and bar index 2, (3 -
    // 1 + 2) % 4 + 1 = 1, so the top bar shows seat 1.
    const std::vector<Case> cases = {{1, {1, 2, 3, 4}}, {2, {2, 3, 4, 1}}, {3, {3, 4, 1, 2}}, {4, {4, 1, 2, 3}}};
    // Bids are indexed by seat minus one, independent of the local seat: "Buy 120" belongs to seat
    // 1 wherever its bar stands. The label keeps just the number, turns "Pass" into "-" and "As"
    // into "Ace", and stays empty for no bid.
    const std::vector<std::optional<std::string>> bids = {"Buy 120", "Pass", "As", std::nullopt};
    const std::map<int, std::string> shown = {{1, "120"}, {2, "-"}, {3, "Ace"}, {4, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        EXPECT_EQ(c.seats, PlayerIndicatorsController::DisplayOrder(c.local));
        Name(c.local);
        indicators_->UpdateEngagements(&bids, c.local);
        // Seat 4 is highlighted in each case, so the lit bar moves: index 3 for local seat 1, then
        // 2, 1 and 0.
        indicators_->HighlightCurrentPlayer(4, c.local);
        for (int i = 0; i < 4; ++i) {
            Bar& bar = BarAt(i);
            int seat = c.seats[static_cast<size_t>(i)];
            EXPECT_EQ(seat, bar.logicalPlayerId);
            EXPECT_EQ("P" + std::to_string(seat), bar.nameLabel->GetText());
            EXPECT_EQ(shown.at(seat), bar.engagementLabel->GetText());
            EXPECT_EQ(seat == 4, TurnBarShown(bar));
        }
        Bar* current = indicators_->GetBarForPlayer(4, c.local);
        ASSERT_NE(nullptr, current);
        EXPECT_EQ(4, current->logicalPlayerId);
        EXPECT_FLOAT_EQ(1.0f, Progress(*current));  // a highlighted bar starts full
        indicators_->SetTimerProgress(4, c.local, 0.35f);
        EXPECT_FLOAT_EQ(0.35f, Progress(*current));
        // Progress changes the width alone; the height anchor stays at 1.
        EXPECT_FLOAT_EQ(1.0f, current->progressImage->Transform()->AnchorMax().y);
        // Values outside 0 to 1 are clamped: 1.3 gives a full bar and, below, -0.2 an empty one.
        indicators_->SetTimerProgress(4, c.local, 1.3f);
        EXPECT_FLOAT_EQ(1.0f, Progress(*current));
        indicators_->SetTimerProgress(4, c.local, -0.2f);
        EXPECT_FLOAT_EQ(0.0f, Progress(*current));
        indicators_->ResetAllTimerProgress();
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(1.0f, Progress(BarAt(i)));
        // No seat has the number -1, so this turns off the bar that was lit.
        indicators_->HighlightCurrentPlayer(-1, c.local);
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(TurnBarShown(BarAt(i)));
    }
    EXPECT_EQ(nullptr, indicators_->GetBarForPlayer(7, 1));
}

TEST_F(PlayerIndicatorsTest, WithoutALocalSeatBarsShowSeatsZeroToThreeAndSeatZeroHasNoBid) {
    Name(0);
    EXPECT_EQ(0, BarAt(0).logicalPlayerId);
    EXPECT_EQ("", BarAt(0).nameLabel->GetText());
    EXPECT_EQ("P3", BarAt(3).nameLabel->GetText());
    LogCapture log;
    // With local seat 0 the bars show seats 0 to 3, and the bid index is seat minus one. Bar 0
    // would need index -1, so its label stays empty with one warning, while bar 3 reads index 2,
    // "+30". The fourth bid, "Pass", has no bar.
    std::vector<std::optional<std::string>> bids = {"+10", "+20", "+30", "Pass"};
    indicators_->UpdateEngagements(&bids, 0);
    EXPECT_EQ("", BarAt(0).engagementLabel->GetText());
    EXPECT_EQ("+10", BarAt(1).engagementLabel->GetText());
    EXPECT_EQ("+30", BarAt(3).engagementLabel->GetText());
    EXPECT_EQ((std::vector<std::string>{
                  "[PlayerIndicators] Engagement index out of range for logical player 0. Array length=4"}),
              log.Messages(LogType::Warning));
}

TEST_F(PlayerIndicatorsTest, BidsOfTheWrongLengthOrNoneChangeNothingAndWarn) {
    Name(1);
    std::vector<std::optional<std::string>> bids = {"Pass", "Pass", "Pass", "Buy 90"};
    // Gives the bars known bids, "-" on bar 0 and "90" on bar 3, so the ignored updates below can
    // be shown to leave them alone.
    indicators_->UpdateEngagements(&bids, 1);
    LogCapture log;
    std::vector<std::optional<std::string>> three = {"+10", "+20", "+30"};
    indicators_->UpdateEngagements(&three, 1);
    indicators_->UpdateEngagements(nullptr, 1);
    // The cast gives the null pointer a map type, since the method accepts maps of a type defined
    // in this test. The local seat 2 passed along must not be taken over either.
    indicators_->InitializeFromAssignments(static_cast<const std::map<int, SeatView>*>(nullptr), 2);
    EXPECT_EQ((std::vector<std::string>{
                  "[PlayerIndicators] UpdateEngagements received array of length 3; expected 4. Ignoring update.",
                  "[PlayerIndicators] UpdateEngagements called with null engagement array.",
                  "[PlayerIndicators] InitializeFromAssignments called with null assignments."}),
              log.Messages(LogType::Warning));
    EXPECT_EQ("-", BarAt(0).engagementLabel->GetText());
    EXPECT_EQ("90", BarAt(3).engagementLabel->GetText());
    EXPECT_EQ(1, indicators_->MyLogicalPlayerId());  // a call without names changes nothing
}

TEST_F(PlayerIndicatorsTest, AcceptsEachSuitOncePerPartWithOneIconOneSoundAndFortyForTheTrump) {
    Name(1);
    // The suit in PartFire decides the clip: singing that suit plays "40", another accepted suit
    // "20".
    GameData::PartFire() = 'O';
    indicators_->RegisterSungColorWithAnimation(2, 'O', 1);
    // The repeat is dropped and 'X' below is not accepted, so four calls leave two icons, two
    // sounds and two running animations.
    indicators_->RegisterSungColorWithAnimation(2, 'O', 1);
    indicators_->RegisterSungColorWithAnimation(2, 'C', 1);
    indicators_->RegisterSungColorWithAnimation(2, 'X', 1);
    EXPECT_EQ((std::vector<std::string>{"40", "20"}), sink_.ClipNames());
    Bar& right = BarAt(1);
    EXPECT_EQ((std::vector<std::string>{"Sung_O", "Sung_C"}), IconNames(right));
    EXPECT_EQ((std::set<char>{'O', 'C'}), right.sungColors);
    EXPECT_EQ(2, animation_->ActiveCount());
    RectTransform* icon = right.colorsRoot->GetChild(0);
    EXPECT_EQ((Vector2{32, 32}), icon->SizeDelta());  // the flight starts at the full icon size
    auto* element = icon->GetComponent<LayoutElement>();
    ASSERT_NE(nullptr, element);
    // The layout slot is nine tenths of the icon: 0.9 * 32 = 28.8. The slot already has its final
    // size while the icon itself is still at 32.
    EXPECT_FLOAT_EQ(28.8f, element->PreferredWidth());
    EXPECT_FLOAT_EQ(28.8f, element->PreferredHeight());
    // Zero flexible width keeps the layout group from stretching the icon into spare room.
    EXPECT_EQ(0, element->FlexibleWidth());
    EXPECT_TRUE(icon->GetComponent<Image>()->PreserveAspect());
    ASSERT_NE(nullptr, icon->GetComponent<Image>()->GetSprite());

    // Without animation or sound from the match state; a new part lets the suit come again.
    indicators_->RegisterSungColor(3, 'E', 1);
    EXPECT_EQ((std::vector<std::string>{"Sung_E"}), IconNames(BarAt(2)));
    // Without a flight the icon has its resting size of 28.8 at once instead of starting at 32.
    EXPECT_FLOAT_EQ(28.8f, BarAt(2).colorsRoot->GetChild(0)->SizeDelta().x);
    indicators_->ResetForNewPart();
    t_.Frame();
    EXPECT_TRUE(IconNames(right).empty());
    EXPECT_TRUE(IconNames(BarAt(2)).empty());
    GameData::PartFire() = std::nullopt;
    sink_.Clear();
    // Seat 2 already sang 'O' before the reset. That it is accepted now shows that ResetForNewPart
    // clears the record of sung suits as well as the icons.
    indicators_->RegisterSungColorWithAnimation(2, 'O', 1);
    EXPECT_EQ((std::vector<std::string>{"20"}), sink_.ClipNames());  // no trump yet: 20
    EXPECT_EQ((std::vector<std::string>{"Sung_O"}), IconNames(right));
}

TEST_F(PlayerIndicatorsTest, MissingReferencesShowTheSuitPlainlyWithTheirMessages) {
    Name(1);
    // References are removed after Name(1), so the seats are already assigned: seat 2 is on bar 1,
    // seat 3 on bar 2 and seat 4 on bar 3.
    BarAt(1).colorSelector = nullptr;
    indicators_->animationController = nullptr;
    indicators_->barsBySeat[2] = nullptr;
    LogCapture log;
    indicators_->RegisterSungColorWithAnimation(2, 'B', 1);  // no selector point: no sound, no flight
    indicators_->RegisterSungColorWithAnimation(3, 'B', 1);  // an empty slot
    indicators_->RegisterSungColorWithAnimation(4, 'B', 1);  // no animation controller
    indicators_->RegisterSungColorWithAnimation(9, 'B', 1);  // no bar shows the seat
    EXPECT_EQ((std::vector<std::string>{"Sung_B"}), IconNames(BarAt(1)));
    EXPECT_EQ((std::vector<std::string>{"Sung_B"}), IconNames(BarAt(3)));
    // The one sound comes from seat 4. A missing animation controller skips the flight but not the
    // sound, whereas a missing selector point skips both.
    EXPECT_EQ((std::vector<std::string>{"20"}), sink_.ClipNames());
    auto errors = log.Messages(LogType::Error);
    // Two errors and one warning for four calls: seat 9, which no bar shows, is passed over
    // without either.
    ASSERT_EQ(2u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("Bar 1 (Right)"));
    EXPECT_NE(std::string::npos, errors[0].find("colorSelector"));
    EXPECT_EQ("[PlayerIndicators] Bar at seat index 2 is null!", errors[1]);
    EXPECT_EQ((std::vector<std::string>{
                  "[PlayerIndicators] SingingIconAnimationController not assigned! Skipping animation."}),
              log.Messages(LogType::Warning));

    indicators_->HighlightCurrentPlayer(3, 1);  // the empty slot is skipped everywhere
    indicators_->ResetForNewPart();
    indicators_->UpdateProbationCountdowns();
}

TEST_F(PlayerIndicatorsTest, TheColourSelectorOffersTheSuitsWithSpritesAndAClickHidesItThenReports) {
    Name(1);
    std::vector<std::string> picked;
    bool hiddenAtPick = false;
    RectTransform* root = indicators_->colorSelectorRoot.Get();
    // The callback records whether the root was already inactive when it ran, which pins the
    // order: hide first, then report. A callback may therefore open the selector again without
    // having it closed afterwards.
    indicators_->ShowColorSelector({'O', 'X', 'E'}, [&](char suit) {
        hiddenAtPick = !root->GetGameObject()->ActiveSelf();
        picked.push_back(std::string(1, suit));
    });
    EXPECT_TRUE(root->GetGameObject()->ActiveSelf());
    // 'X' gets no button and leaves no gap, so 'E' follows directly at index 1.
    ASSERT_EQ(2, root->ChildCount());
    EXPECT_EQ("Select_O", root->GetChild(0)->Name());
    RectTransform* espadas = root->GetChild(1);
    EXPECT_EQ("Select_E", espadas->Name());
    EXPECT_EQ((Vector3{0.9f, 0.9f, 0.9f}), espadas->LocalScale());
    auto* image = espadas->GetComponent<Image>();
    ASSERT_NE(nullptr, image->GetSprite());
    float native = static_cast<float>(image->GetSprite()->PixelWidth());
    EXPECT_EQ((Vector2{native, native}), espadas->SizeDelta());
    // The rect keeps the sprite's native size and is scaled by 0.9, so the layout must reserve the
    // scaled width. A sprite 100 pixels wide has a size of 100, is drawn at 90 and asks for 90.
    EXPECT_FLOAT_EQ(0.9f * native, espadas->GetComponent<LayoutElement>()->PreferredWidth());
    EXPECT_TRUE(image->PreserveAspect());

    espadas->GetComponent<Button>()->onClick.Invoke();
    EXPECT_EQ((std::vector<std::string>{"E"}), picked);
    EXPECT_TRUE(hiddenAtPick);

    // Shown again, it starts afresh; the match hides it through its own interface.
    indicators_->ShowColorSelector({'B'}, nullptr);
    t_.Frame();
    // The two buttons from the first showing must be gone after a frame; otherwise they would be
    // counted next to the new one.
    ASSERT_EQ(1, root->ChildCount());
    EXPECT_EQ("Select_B", root->GetChild(0)->Name());
    kelvo_game_logic::IPlayerIndicatorsController& seen = *indicators_;
    seen.HideColorSelector();
    EXPECT_FALSE(root->GetGameObject()->ActiveSelf());
    indicators_->ShowColorSelector({'C'}, nullptr);
    // Starting a new part also closes a selector that is still open.
    indicators_->ResetForNewPart();
    EXPECT_FALSE(root->GetGameObject()->ActiveSelf());
}

TEST_F(PlayerIndicatorsTest, AProbationCountdownReplacesTheNameAndTheNameComesBack) {
    VirtualClock clock;
    // Installed before any probation starts, so start times and countdowns use the same
    // controllable clock.
    Clock::SetCurrent(&clock);
    auto& seats = GameData::PlayerAssignments();
    for (int seat = 1; seat <= 4; ++seat) {
        PlayerAssignment record;
        record.LogicalPlayerId = seat;
        record.Nickname = "P" + std::to_string(seat);
        seats.push_back(record);
    }
    indicators_->UpdateProbationCountdowns();  // before any local seat: nothing
    // The list is filled in seat order, so seats[2] is seat 3. With local seat 2 that seat is on
    // bar 1, and seat 4 is on bar 2.
    seats[2].StartProbation(std::string("u3"), std::string("Guest12"));
    indicators_->UpdateProbationCountdowns();
    Name(2);
    EXPECT_EQ("P3", BarAt(1).nameLabel->GetText());

    // The countdown runs from 60 seconds, so 18 seconds in it shows 60 - 18 = 42.
    clock.Advance(TimeSpan::FromSeconds(18));
    indicators_->UpdateProbationCountdowns();
    EXPECT_EQ("Guest12 (42)", BarAt(1).nameLabel->GetText());
    clock.Advance(TimeSpan::FromSeconds(1));
    indicators_->UpdateProbationCountdowns();
    EXPECT_EQ("Guest12 (41)", BarAt(1).nameLabel->GetText());
    // 18 + 1 + 45 = 64 seconds have passed, beyond the 60. The name returns although
    // ClearProbation has not been called yet.
    clock.Advance(TimeSpan::FromSeconds(45));  // the window is over
    indicators_->UpdateProbationCountdowns();
    EXPECT_EQ("P3", BarAt(1).nameLabel->GetText());

    // The probation ends early: the saved name comes back; without a nickname the bar says "Player".
    seats[3].StartProbation(std::nullopt, std::nullopt);
    seats[3].Nickname = std::nullopt;
    indicators_->UpdateProbationCountdowns();
    EXPECT_EQ("Player (60)", BarAt(2).nameLabel->GetText());
    seats[3].ClearProbation();
    seats[2].ClearProbation();
    indicators_->UpdateProbationCountdowns();
    // The nickname was removed from the record above, so "P4" can only be the name the bar held
    // before the countdown.
    EXPECT_EQ("P4", BarAt(2).nameLabel->GetText());
    EXPECT_EQ("P3", BarAt(1).nameLabel->GetText());
    // The clock is a local variable, so it is uninstalled before it goes out of scope.
    Clock::SetCurrent(nullptr);
}

TEST_F(PlayerIndicatorsTest, KickControlsComeFromTheInstalledFactoryWithTheRoomContext) {
    Name(1);  // no factory: no control
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(BarAt(i).kickHandler);
    indicators_->RefreshKickHandlers();

    std::vector<RecordingKickHandler*> made;
    // Keeps a pointer to each control made, in bar order, so made[i] belongs to BarAt(i).
    HoldToKickHandlerFactory::Install([&](GameObject& target) {
        made.push_back(target.AddComponent<RecordingKickHandler>());
        return made.back();
    });
    auto client = kelvo::platform::testing::FakeRoomsClient::InRoomAs(7, true);
    // The locator gets a plain pointer; the client variable keeps ownership and must outlive its
    // use here.
    RoomsClientLocator::SetCurrent(client.get());
    PlayerAssignment seat3;
    seat3.LogicalPlayerId = 3;
    seat3.ActorNumber = 9;
    GameData::PlayerAssignments().push_back(seat3);

    Name(2);
    ASSERT_EQ(4u, made.size());
    for (int i = 0; i < 4; ++i) {
        Bar& bar = BarAt(i);
        ASSERT_TRUE(bar.kickHandler);
        // The control sits on the bar's root object, the parent of the name label, and is handed
        // that label as its text.
        EXPECT_EQ(bar.nameLabel->GetGameObject()->Parent(), bar.kickHandler->GetGameObject());
        EXPECT_EQ(bar.nameLabel.Get(), made[static_cast<size_t>(i)]->textLabel);
    }
    using Context = RecordingKickHandler::Context;
    EXPECT_EQ((std::vector<Context>{{0, true, 7}}), made[0]->contexts);  // bottom shows seat 2: no record
    // The actor number passed is that of the local player, 7, not the 9 stored in the record for
    // seat 3.
    EXPECT_EQ((std::vector<Context>{{3, true, 7}}), made[1]->contexts);

    Name(2);  // set-up again: no second control
    EXPECT_EQ(4u, made.size());
    // Losing the master role and leaving the room reach the controls on the next
    // RefreshKickHandlers. The local actor number 7 is still reported after leaving.
    client->localPlayer = RoomLocalPlayer{7, false};
    client->LeaveRoom();
    indicators_->RefreshKickHandlers();
    EXPECT_EQ((Context{3, false, 7}), made[1]->contexts.back());
    RoomsClientLocator::SetCurrent(nullptr);
    indicators_->RefreshKickHandlers();
    // With no rooms client at all, the context falls back to actor -1 and not master, while the
    // seat record is still passed.
    EXPECT_EQ((Context{3, false, -1}), made[1]->contexts.back());
}

}  // namespace
