// A whole local match played at the table screen the way a user plays it, in a landscape and in a portrait
// window: the local seat's moves are taps at the screen points, inside the window, where the cards, the
// bid drop-down, its options and the buttons are drawn; the three bots play at a small budget; the clock
// is stepped. At every trick end the table on screen agrees with the match state, and the results show in
// order once the match ends.
#include <SDL_surface.h>

#include <algorithm>
#include <set>

#include "presentation/settings/player_settings.h"
#include "game_model/events/gameplay_events.h"
#include "match/network_kelvo.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/software_surface.h"
#include "platform/resources/resources.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "table/local_game_session.h"
#include "table_scene_fixture.h"

namespace kelvo_ui::testing {
namespace {

using kelvo::platform::host::GameObject;
using kelvo_game_logic::Card;
using kelvo_game_logic::Deck;
using kelvo_game_logic::GameData;
using kelvo_game_logic::NetworkKelvo;
namespace Events = kelvo_game_logic::Infrastructure::Events;

std::set<std::string> Names(const Deck& deck) {
    std::set<std::string> names;
    for (const Card& card : deck) names.insert(card.CardName());
    return names;
}

class TablePlayTest : public TableSceneTest {
protected:
    NetworkKelvo& Match() { return *static_cast<LocalGameSession*>(table->CurrentSession())->networkKelvo(); }

    bool Settled() {
        return table->QueuedCommandCount() == 0 && !Match().IsBotDecisionInFlight() &&
               !table->cardAnimationController->HasActiveAnimations() && !table->IsCollapseAnimationInProgress();
    }

    // The local seat's move, by taps; true when it tapped something.
    bool HumanTaps() {
        if (!Settled() || !table->CurrentSession()->IsWaitingForAction()) return false;
        const auto phase = GameData::GamePhase();
        if (phase == 2 && GameData::EngagedPlayer() == 1 && !GameData::PartFire()) {
            // The trump by a card of that suit.
            GameObject* card = FirstCardInHand();
            if (!card) return false;
            TapOnScreen(*card);
            ++trumpTaps;
            return true;
        }
        if (GameData::CurrentPlayer() != 1) return false;
        if (phase == 2 && !GameData::EngagedPlayer()) return Bid();
        if (phase == 3) return PlayOrSing();
        return false;
    }

    // A tap at the object's centre, which the window must show.
    void TapOnScreen(const GameObject& object) {
        const auto point = TableScene::TableSceneBuilder::ScreenCentre(object);
        const auto& app = host->Application();
        EXPECT_TRUE(point.x >= 0 && point.y >= 0 && point.x <= static_cast<float>(app.ScreenWidth()) &&
                    point.y <= static_cast<float>(app.ScreenHeight()))
            << object.Name() << " at (" << point.x << ", " << point.y << ")";
        Tap(point);
    }

    GameObject* FirstCardInHand() {
        for (GameObject* child : table->playerBottomArea->Children()) {
            if (child->ActiveSelf() && child->Name() != "HandAnchor") return child;
        }
        return nullptr;
    }

    // Opens the drop-down, taps the option wanted, then the confirm button.
    bool Bid() {
        kelvo::platform::ui::Dropdown* dropdown = table->engagementMovesScrollList.Get();
        if (!dropdown->GetGameObject()->ActiveInHierarchy()) return false;
        const auto& offered = table->EngagementOriginalOptions();
        // Pass mostly; bid the lowest contract in the first deals so the trump is sometimes ours.
        std::string wanted = "Pass";
        if (GameData::CurrentDealNumber() % 2 == 1 || std::find(offered.begin(), offered.end(), "Pass") == offered.end()) {
            for (const auto& option : offered) {
                if (option != "Pass" && option != "As") {
                    wanted = option;
                    break;
                }
            }
        }
        const auto at = std::find(offered.begin(), offered.end(), wanted);
        if (at == offered.end()) return false;
        const int index = static_cast<int>(at - offered.begin());
        TapOnScreen(*dropdown->GetGameObject());
        GameObject* list = dropdown->ListObject();
        EXPECT_NE(list, nullptr) << "the drop-down's list opens on a tap";
        if (!list) return false;
        GameObject* item = nullptr;
        // The items lie on the list's scrolling strip.
        for (auto* button : list->GetComponentsInChildren<kelvo::platform::ui::Button>()) {
            GameObject* child = button->GetGameObject();
            if (child->Name().rfind("Item " + std::to_string(index) + ":", 0) == 0) item = child;
        }
        EXPECT_NE(item, nullptr);
        if (!item) return false;
        TapOnScreen(*item);
        EXPECT_EQ(dropdown->Value(), index);
        EXPECT_EQ(dropdown->captionText->GetText(), GameManager::GetTranslatedEngagementOption(wanted));
        TapOnScreen(*table->confirmEngagementButton->GetGameObject());
        ++bidTaps;
        return true;
    }

    bool PlayOrSing() {
        const Deck legal = NetworkKelvo::PossibleMoves();
        if (legal.Count() == 0) return false;
        if (table->CurrentSession()->CanPlayerSing(1)) {
            // The sing button, then the 11 or 12 of the suit.
            const Deck& hand = (*GameData::PlayerDecks())[0];
            const auto suits = NetworkKelvo::GetPossibleSingingColors(hand);
            if (!suits.empty()) {
                TapOnScreen(*table->singButton->GetGameObject());
                EXPECT_TRUE(table->IsSelectingSingCard());
                GameObject* king = scene->Card("12" + std::string(1, suits.front()));
                TapOnScreen(*king);
                EXPECT_FALSE(table->IsSelectingSingCard());
                ++singTaps;
                return true;
            }
        }
        GameObject* card = scene->Card(legal[0].CardName());
        TapOnScreen(*card);
        ++cardTaps;
        return true;
    }

    // The table on screen against the match state.
    void ExpectTableAgrees(const std::string& when) {
        const auto order = GameManager::GetPlayerOrderSafe();
        const kelvo::platform::host::Ref<GameObject> areas[] = {table->playerBottomArea, table->playerRightArea,
                                                                table->playerTopArea, table->playerLeftArea};
        auto back = kelvo::platform::Resources::LoadSprite("Sprites/CardsBack");
        for (int i = 0; i < 4; ++i) {
            std::set<std::string> shown;
            for (GameObject* child : areas[i]->Children()) {
                if (!child->ActiveSelf() || child->Name() == "HandAnchor") continue;
                shown.insert(child->Name());
                const bool faceDown = child->GetComponent<kelvo::platform::ui::Image>()->GetSprite() == back;
                EXPECT_EQ(faceDown, i != 0) << when << ": " << child->Name() << " in area " << i;
            }
            EXPECT_EQ(shown, Names((*GameData::PlayerDecks())[static_cast<size_t>(order[i] - 1)])) << when << ": area " << i;
        }
        std::set<std::string> onTable;
        for (const auto& played : {table->playedBottom, table->playedRight, table->playedTop, table->playedLeft}) {
            for (GameObject* child : played->Children()) {
                if (child->ActiveSelf()) onTable.insert(child->Name());
            }
        }
        EXPECT_EQ(onTable, Names(GameData::PlayedDeck())) << when << ": trick";
        std::vector<std::string> last;
        for (const auto& slot : {table->lastPlayed1, table->lastPlayed2, table->lastPlayed3, table->lastPlayed4}) {
            for (GameObject* child : slot->Children()) {
                if (!child->IsPendingDestroy()) last.push_back(child->Name());
            }
        }
        std::vector<std::string> expected;
        for (const Card& card : GameData::LastPlayedDeck()) expected.push_back("LastPlayed_" + card.CardName());
        EXPECT_EQ(last, expected) << when << ": last trick";
        const auto& score = GameData::PartScore();
        if (score && score->size() >= 2) {
            EXPECT_EQ(table->scoresText->GetText(),
                      std::to_string((*score)[0]) + "-" + std::to_string((*score)[1]))
                << when << ": score";
        }
        const auto& bids = GameData::PlayerEngagement();
        if (bids && bids->size() == 4 && GameData::GamePhase() == 3) {
            auto* bar = table->indicators->GetBarForPlayer(2, 1);
            EXPECT_EQ(bar->engagementLabel->GetText(), GameManager::TransformEngagementForDisplay((*bids)[1])) << when;
        }
    }

    void PlayAWholeMatchByTaps();

    int trumpTaps = 0, bidTaps = 0, singTaps = 0, cardTaps = 0;
};

TEST_F(TablePlayTest, AWholeMatchByTapsKeepsTheTableInStepWithTheMatch) { PlayAWholeMatchByTaps(); }

// The narrow arrangement of a portrait window plays the same way.
TEST_F(TablePlayTest, AWholeMatchByTapsInAPortraitWindow) {
    host->Application().SetScreenSize(720, 1280);
    PlayAWholeMatchByTaps();
}

void TablePlayTest::PlayAWholeMatchByTaps() {
    kelvo_ui::PlayerSettings::Default().ScoreLimit = 400;
    Frame();  // the scene starts
    table->StartGame(GameMode::Local);
    kelvo_ai::KelvoBot::ApplyPerformanceSettings(4, 40);
    Match().SetTrickEndDelayMs(1000);
    Match().SetRoundEndDelayMs(1000);

    int matchEnded = 0;
    auto ended = Match().EventBus()->Subscribe<Events::MatchEndedEvent>([&matchEnded](auto) { ++matchEnded; });
    std::string lastTrickSeen;
    int tricksChecked = 0;
    for (int step = 0; step < 200000 && matchEnded == 0; ++step) {
        if (HumanTaps()) continue;
        Frame();
        if (Settled() && GameData::GamePhase() == 3) {
            std::string last;
            for (const Card& card : GameData::LastPlayedDeck()) last += card.CardName() + " ";
            if (!last.empty() && last != lastTrickSeen) {
                lastTrickSeen = last;
                ExpectTableAgrees("trick " + std::to_string(tricksChecked));
                ++tricksChecked;
                if (HasFailure()) break;
            }
        }
        if (runner.RunPending() > 0) continue;
        if (kelvo_ai::MainThreadDispatcher::PendingCount() > 0) continue;
        runner.Advance(kelvo::platform::TimeSpan::FromSeconds(1.0 / 30));
    }
    ended->Dispose();
    ASSERT_EQ(matchEnded, 1);
    EXPECT_GE(tricksChecked, 8);
    EXPECT_GE(cardTaps, 5);
    EXPECT_GE(bidTaps, 1);
    EXPECT_GE(trumpTaps, 1);
    EXPECT_GE(singTaps, 1);
    EXPECT_EQ(CountContaining("not found in the dictionary"), 0);
    EXPECT_EQ(CountContaining("CARD NOT FOUND"), 0);
    EXPECT_EQ(CountContaining("No hand anchor found"), 0);
    EXPECT_EQ(CountContaining("GetPlayedAnchor failed"), 0);
    EXPECT_EQ(CountContaining("It's not your turn"), 0);
    EXPECT_EQ(CountContaining("Blocked illegal move"), 0);

    // The round's result first, then the match's, then the match is handed back to the navigation.
    auto* result = table->EndGameMessage.Get();
    Frames(15);
    EXPECT_NE(result->GetText().find("round"), std::string::npos) << result->GetText();
    Frames(30 * 3);
    EXPECT_NE(result->GetText().find("this game"), std::string::npos) << result->GetText();
    EXPECT_TRUE(navigation.calls.empty() || navigation.calls.back() != "EndLocalGameAndReturnToMenu");
    Frames(30 * 10 + 5);
    EXPECT_EQ(navigation.calls.back(), "EndLocalGameAndReturnToMenu");
    EXPECT_FALSE(result->GetGameObject()->ActiveSelf());
    std::cout << "taps: bids " << bidTaps << ", trump " << trumpTaps << ", sings " << singTaps << ", cards "
              << cardTaps << "; tricks checked " << tricksChecked << "\n";
}

}  // namespace
}  // namespace kelvo_ui::testing

namespace kelvo_ui::testing {
namespace {

// The table mid-deal, drawn headless: the local hand face up at the bottom, the other hands face down,
// the felt between them.
TEST_F(TableSceneTest, ADealtTableDrawsTheHandsOnTheFelt) {
    Frame();
    table->StartGame(GameMode::Local);
    Frames(45);  // the deal's fan-out ends
    kelvo::platform::render::SoftwareSurface surface(kWidth, kHeight);
    kelvo::platform::render::SurfaceRenderStage draw(surface);
    host->AddStage(kelvo::platform::host::EngineHost::Stage::Draw, &draw);
    Frame();
    host->RemoveStage(&draw);
    ASSERT_EQ(GameData::GamePhase(), 2);

    auto at = [&surface](kelvo::platform::host::Vector2 p) {
        return surface.PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    auto bright = [](kelvo::platform::render::Rgba c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    auto feltGreen = [](kelvo::platform::render::Rgba c) { return c.g > c.r + 40 && c.g > c.b + 20; };
    // The local hand: a white card face just inside the top edge of each card (not on its picture).
    for (GameObject* card : table->playerBottomArea->Children()) {
        if (!card->ActiveSelf() || card->Name() == "HandAnchor") continue;
        const auto corners = card->Transform().GetWorldCorners();
        const kelvo::platform::host::Vector2 nearTop{corners[1].x + 4, corners[1].y - 4};
        EXPECT_TRUE(bright(at(nearTop))) << card->Name();
    }
    // The other hands show the back, blue.
    for (const auto& area : {table->playerTopArea, table->playerLeftArea, table->playerRightArea}) {
        GameObject* card = area->Child(area->ChildCount() - 1);
        const auto corners = card->Transform().GetWorldCorners();
        int blue = 0;
        for (int i = 1; i <= 5; ++i) {
            for (int j = 1; j <= 5; ++j) {
                const float u = static_cast<float>(i) / 6, v = static_cast<float>(j) / 6;
                const auto c = at({corners[0].x + (corners[2].x - corners[0].x) * u,
                                   corners[0].y + (corners[2].y - corners[0].y) * v});
                blue += c.b > c.r ? 1 : 0;
            }
        }
        EXPECT_GE(blue, 13) << area->Name();
    }
    // The felt above the middle.
    EXPECT_TRUE(feltGreen(at({kWidth * 0.5f, kHeight * 0.72f})));
    surface.SavePng(::testing::TempDir() + "kelvo-dealt-table.png");
}

// The dealt table at full size drawn the fast way (fills, panels, cards and texts written into the surface's
// pixels by the renderer) and through SDL's own drawing: the two pictures agree to the byte, frame after frame.
TEST_F(TableSceneTest, TheDealtTableDrawnStraightIntoThePixelsIsSdlsOwnPicture) {
    constexpr int width = 1920, height = 1080;
    host->Application().SetScreenSize(width, height);
    Frame();
    table->StartGame(GameMode::Local);
    Frames(45);  // the deal's fan-out ends
    kelvo::platform::render::SoftwareSurface direct(width, height), sdl(width, height);
    kelvo::platform::render::SceneRenderer fast(direct.Renderer(), direct.Surface()), plain(sdl.Renderer());
    for (int frame = 0; frame < 2; ++frame) {
        direct.Clear(kelvo::platform::host::Color::Black());
        sdl.Clear(kelvo::platform::host::Color::Black());
        fast.Render(host->MainScene(), width, height);
        plain.Render(host->MainScene(), width, height);
        ASSERT_GT(fast.DrawnItems(), 60u);
        direct.PixelAt(0, 0);  // draws what is queued
        sdl.PixelAt(0, 0);
        long differing = 0;
        const auto* a = static_cast<const uint8_t*>(direct.Surface()->pixels);
        const auto* b = static_cast<const uint8_t*>(sdl.Surface()->pixels);
        for (long i = 0; i < static_cast<long>(direct.Surface()->pitch) * height; ++i) differing += a[i] != b[i] ? 1 : 0;
        EXPECT_EQ(differing, 0) << "frame " << frame;
    }
    direct.SavePng(::testing::TempDir() + "kelvo-dealt-table-1920.png");
}

}  // namespace
}  // namespace kelvo_ui::testing
