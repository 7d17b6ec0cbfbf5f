// The match controller's notices through the installed forwarder: a kick before any queue service exists
// makes the service and reaches the banner; a notice while the app quits is skipped; and each scene's
// context reaches its own queue.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "app/shell/message_queue_banner.h"
#include "match/message_banner_locator.h"
#include "match/room_fixture.h"
#include "shell_fixture.h"

namespace kelvo_ui::testing {
namespace {

using kelvo_game_logic::KickReason;
using kelvo_game_logic::MessageBannerLocator;

class KickNoticeTest : public kelvo_game_logic::testing::RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        SeatFourHumans();
        MessageQueueBanner::Install();  // in place of the recording banner
        host::GameObject* canvas = scene.CreateObject("Canvas");
        host::GameObject* text = scene.CreateObject("Text", canvas);
        statusText = text->AddComponent<kelvo::platform::ui::Text>();
        auto* manager = scene.CreateObject("ConnectionStatusManager")->AddComponent<ConnectionStatusManager>();
        manager->connectionStatusCanvas = canvas;
        manager->connectionStatusText = statusText;
        canvas->SetActive(false);
        banner_ = manager;
    }

    host::EngineHost engine;
    host::Scene& scene = engine.MainScene();
    kelvo::platform::ui::Text* statusText = nullptr;
    ConnectionStatusManager* banner_ = nullptr;
};

TEST_F(KickNoticeTest, AKickBeforeAnyQueueExistsMakesItAndReachesTheBanner) {
    ASSERT_EQ(nullptr, scene.Find(MessageQueueService::ObjectName));
    EXPECT_TRUE(match->KickPlayer(3, kelvo_game_logic::KickReason::ManualKick));

    EXPECT_NE(nullptr, scene.Find(MessageQueueService::ObjectName));
    EXPECT_TRUE(log.Contains("[MessageQueue] Auto-created MessageQueueService"));
    EXPECT_TRUE(banner_->IsVisible());
    EXPECT_EQ(Owner::MessageQueue, banner_->GetCurrentOwner());
    EXPECT_EQ("The host Ana kicked Cy", statusText->GetText());

    for (int i = 0; i < 50; ++i) engine.Tick(0.1);  // the notice's 5 s
    EXPECT_FALSE(banner_->IsVisible());

    engine.Shutdown();
    EXPECT_TRUE(match->KickPlayer(2, kelvo_game_logic::KickReason::ManualKick));  // skipped: the app quits
    EXPECT_FALSE(banner_->IsVisible());
    int enqueued = 0;
    for (const std::string& line : log.Messages()) enqueued += line.rfind("[MessageQueue] Enqueued", 0) == 0 ? 1 : 0;
    EXPECT_EQ(1, enqueued);
}

class SceneContextsTest : public ShellTest {};

TEST_F(SceneContextsTest, EachScenesContextReachesItsOwnQueue) {
    MessageQueueBanner::Install();
    // Shared with the hooks, which the host may still run while it closes the scenes.
    auto contexts = std::make_shared<std::array<MessageQueueService::Context, 2>>();
    host::Scene* scenes[2] = {&scene_, &host_.CreateScene("Second")};
    for (size_t i = 0; i < 2; ++i) {
        scenes[i]->AddContextHooks([contexts, i] { MessageQueueService::SetCurrent(&(*contexts)[i]); },
                                   [] { MessageQueueService::SetCurrent(nullptr); });
    }
    for (int i = 0; i < 2; ++i) {
        scenes[i]->EnterContext();
        MessageBannerLocator::Instance()->Enqueue(MessageKey::Room_PlayerJoined, 5, {{"PlayerName", "P"}});
        scenes[i]->LeaveContext();
    }
    ASSERT_TRUE((*contexts)[0].instance && (*contexts)[1].instance);
    EXPECT_NE((*contexts)[0].instance.Get(), (*contexts)[1].instance.Get());
    EXPECT_EQ(&scene_, &(*contexts)[0].instance->GetScene());
    EXPECT_EQ(scenes[1], &(*contexts)[1].instance->GetScene());

    scenes[1]->EnterContext();
    MessageBannerLocator::Instance()->ClearAll();
    scenes[1]->LeaveContext();
    EXPECT_TRUE((*contexts)[0].instance->IsShowingMessage());
    EXPECT_FALSE((*contexts)[1].instance->IsShowingMessage());
}

}  // namespace
}  // namespace kelvo_ui::testing
