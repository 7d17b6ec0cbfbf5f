// The message queue on a frame clock stepped by hand: timing of consecutive and zero-length messages,
// another owner taking the banner, clearing, a locale change while a message waits, no banner at all, a
// nickname holding tags, and the single instance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/messages/message_provider.h"
#include "platform/host/application_state.h"
#include "platform/ui/rich_text.h"
#include "shell_fixture.h"

namespace kelvo_ui::testing {
namespace {

using kelvo::platform::LogType;
using kelvo::platform::ui::RichText;

// Every test here starts with a banner and a queue already woken and started, so a test body only
// enqueues, steps frames and compares banner, queue and log. Results are exact because time moves
// only through Frames: at 0.5 s a frame, a 5 s message ends on the tenth frame after it appears.
class MessageQueueServiceTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        banner = MakeBanner();
        queue = MakeQueue();
        // Subscribed before the first frame, so an empty raised while the queue merely starts
        // would be counted too and would break the tests that expect 0 or 1.
        queue->OnQueueEmpty.Add([this] { ++emptied; });
        Frames(1, 0.5);  // starts everything; the clock stands at 0.5 s
    }

    ConnectionStatusManager* banner = nullptr;
    MessageQueueService* queue = nullptr;
    int emptied = 0;
};

TEST_F(MessageQueueServiceTest, TwoFiveSecondMessagesFollowWithoutAGapAndEmptyOnce) {
    queue->Enqueue(MessageKey::Room_PlayerJoined, 5, {{"PlayerName", "Ben"}});
    queue->Enqueue(MessageKey::Room_PlayerJoined, 5, {{"PlayerName", "Cy"}});
    // The enqueue line counts the message itself as waiting (size 1), and the showing line then
    // finds 0 left: an idle queue puts a new message through the list and onto the banner within
    // the Enqueue call, with no frame needed.
    EXPECT_TRUE(log_.Contains("[MessageQueue] Enqueued: Room_PlayerJoined (queue size: 1, text: Ben joined)"));
    EXPECT_TRUE(log_.Contains("[MessageQueue] Showing: Room_PlayerJoined (remaining in queue: 0)"));
    EXPECT_EQ("Ben joined", TextOf(*banner));
    EXPECT_EQ(Owner::MessageQueue, banner->GetCurrentOwner());
    // Only Cy is counted, since the message on screen has already left the queue.
    EXPECT_EQ(1, queue->GetQueuedCount());

    for (int frame = 1; frame <= 20; ++frame) {
        Frames(1, 0.5);
        // Frames 1 to 9 reach 4.5 s and still show Ben; frame 10 reaches 5.0 s and must already
        // show Cy. Cy then lasts through frame 19, and frame 20 (10.0 s) hides the banner. A gap
        // of even one frame between the two would fail at frame 10.
        const bool firstHalf = frame < 10;
        EXPECT_EQ(frame < 20, banner->IsVisible()) << frame;
        if (frame < 20) {
            EXPECT_EQ(firstHalf ? "Ben joined" : "Cy joined", TextOf(*banner)) << frame;
        }
        // The handover at frame 10 must not count as empty; only the end of the last message does.
        EXPECT_EQ(frame < 20 ? 0 : 1, emptied) << frame;
    }
    EXPECT_FALSE(queue->IsShowingMessage());
    EXPECT_EQ(Owner::None, banner->GetCurrentOwner());
    EXPECT_TRUE(log_.Contains("[MessageQueue] Message expired: Room_PlayerJoined"));
    EXPECT_TRUE(log_.Contains("[MessageQueue] No more messages - hiding overlay"));
    // Idle frames must not raise the event again.
    Frames(3, 0.5);
    EXPECT_EQ(1, emptied);
}

TEST_F(MessageQueueServiceTest, AZeroSecondMessageLastsAtMostOneFrame) {
    queue->Enqueue(MessageKey::Room_PlayerJoined, 0, {{"PlayerName", "Ben"}});
    EXPECT_TRUE(banner->IsVisible());
    // The message appears inside Enqueue and is gone after a single tick, however short, because
    // its time is already used up.
    Frames(1, 1.0 / 30);
    EXPECT_FALSE(banner->IsVisible());
    EXPECT_FALSE(queue->IsShowingMessage());
    EXPECT_EQ(1, emptied);
}

TEST_F(MessageQueueServiceTest, AnotherOwnerTakingTheBannerKeepsItAndStillHearsTheQueueEmpty) {
    queue->Enqueue(MessageKey::Room_PlayerJoined, 5, {{"PlayerName", "Ben"}});
    Frames(4, 0.5);
    // 2 s of Ben's 5 s have passed. The queue keeps its own clock, so losing the banner neither
    // ends the message nor pauses it, and the six frames below bring it to 5 s.
    banner->Show(Owner::MatchMaking, "Waiting for players");
    Frames(6, 0.5);  // the message's time is up
    EXPECT_FALSE(queue->IsShowingMessage());
    EXPECT_EQ(1, emptied);
    EXPECT_TRUE(banner->IsVisible());
    EXPECT_EQ(Owner::MatchMaking, banner->GetCurrentOwner());
    EXPECT_EQ("Waiting for players", TextOf(*banner));
    // This line belongs to the case where the queue hides the banner itself, which it must not do
    // while MatchMaking holds it.
    EXPECT_FALSE(log_.Contains("[MessageQueue] No more messages - hiding overlay"));

    queue->Enqueue(MessageKey::Room_PlayerJoined, 5, {{"PlayerName", "Cy"}});  // takes it back
    EXPECT_EQ(Owner::MessageQueue, banner->GetCurrentOwner());
    EXPECT_EQ("Cy joined", TextOf(*banner));
}

TEST_F(MessageQueueServiceTest, ClearLeavesTheMessageOnScreenAndClearAllRaisesNoEmpty) {
    queue->Enqueue(MessageKey::Room_PlayerJoined, 5, {{"PlayerName", "Ben"}});
    queue->Enqueue(MessageKey::Room_PlayerJoined, 5, {{"PlayerName", "Cy"}});
    queue->Enqueue(MessageKey::Kick_PlayerKicked, 5, {{"PlayerName", "Dan"}, {"HostName", "Ana"}});
    // Cy is dropped from the waiting list and Dan stays, so the count goes from 2 to 1. Ben has
    // the same key but is already on screen, so he keeps his full 5 s.
    queue->Clear(MessageKey::Room_PlayerJoined);
    EXPECT_TRUE(log_.Contains("[MessageQueue] Cleared key Room_PlayerJoined from queue"));
    EXPECT_EQ(1, queue->GetQueuedCount());
    EXPECT_TRUE(queue->IsShowingMessage());
    EXPECT_EQ("Ben joined", TextOf(*banner));
    Frames(10, 0.5);
    EXPECT_EQ("The host Ana kicked Dan", TextOf(*banner));

    // Eve waits behind Dan, so ClearAll has both a message on screen and one in the queue to
    // remove.
    queue->Enqueue(MessageKey::Room_PlayerJoined, 5, {{"PlayerName", "Eve"}});
    queue->ClearAll();
    EXPECT_TRUE(log_.Contains("[MessageQueue] Cleared all messages"));
    EXPECT_FALSE(queue->IsShowingMessage());
    EXPECT_EQ(0, queue->GetQueuedCount());
    EXPECT_FALSE(banner->IsVisible());
    EXPECT_EQ(Owner::None, banner->GetCurrentOwner());
    // 10 s is as long as Dan and Eve would have needed together, so a message that survived the
    // clearing would have raised the event by now.
    Frames(20, 0.5);
    EXPECT_EQ(0, emptied);
}

TEST_F(MessageQueueServiceTest, TextIsFormattedWhenShownInTheLocaleOfThatMomentAndALaterNameWins) {
    WriteLocale("fr", R"({"messages": [{"key": "Room_PlayerJoined", "value": "{PlayerName} a rejoint"}]})");
    // Holds the banner for 1 s, so the next message is still waiting when the locale changes.
    queue->Enqueue(MessageKey::Disconnect_PlayerLeftRoom, 1, {{"PlayerName", "Ben"}});
    queue->Enqueue(MessageKey::Room_PlayerJoined, 1, {{"PlayerName", "Cy"}, {"PlayerName", "Dan"}});
    // The log text is formatted at enqueue time, hence still in the first locale; the banner text
    // below is formatted again when the message is shown. With PlayerName given twice, the later
    // value, Dan, is used in both.
    EXPECT_TRUE(log_.Contains("(queue size: 1, text: Dan joined)"));
    MessageProvider::SetLocale("fr");
    Frames(2, 0.5);
    EXPECT_EQ("Dan a rejoint", TextOf(*banner));
}

TEST_F(MessageQueueServiceTest, ANicknameHoldingTagsShowsLiterallyAndLogsPlain) {
    const std::string nickname = "<link=\"http://x\"><color=#FF0000><size=200>Evil</size></color></link>";
    queue->Enqueue(MessageKey::Room_PlayerJoined, 5, {{"PlayerName", nickname}});
    // Stripping tags gives back the whole nickname, which holds only if its brackets reach the
    // banner as plain characters rather than as markup.
    EXPECT_EQ(nickname + " joined", RichText::StripTags(TextOf(*banner)));
    for (const auto& run : RichText::Parse(TextOf(*banner))) {
        EXPECT_FALSE(run.link);
        EXPECT_FALSE(run.color);
        EXPECT_FALSE(run.size);
    }
    EXPECT_TRUE(log_.Contains("text: " + nickname + " joined)"));
}

TEST_F(MessageQueueServiceTest, ADestroyedBannerLeavesTheMessagesRunningTheirTime) {
    scene_.Destroy(banner->GetGameObject());
    // Lets the destruction take effect before the queue looks for a banner.
    Frames(1, 0.5);
    queue->Enqueue(MessageKey::Room_PlayerJoined, 2, {{"PlayerName", "Ben"}});
    EXPECT_EQ(1, log_.Count(LogType::Warning));
    EXPECT_TRUE(log_.Contains("[MessageQueue] ConnectionStatusManager not found!"));
    EXPECT_TRUE(queue->IsShowingMessage());
    // 1.5 s of the 2 s have passed; the fourth frame ends the message on time, and the empty event
    // still comes without a banner.
    Frames(3, 0.5);
    EXPECT_TRUE(queue->IsShowingMessage());
    Frames(1, 0.5);
    EXPECT_FALSE(queue->IsShowingMessage());
    EXPECT_EQ(1, emptied);
}

// Makes no queue in advance, because each test decides whether a service exists before Instance()
// is first asked.
class MessageQueueInstanceTest : public ShellTest {};

TEST_F(MessageQueueInstanceTest, AutoCreatesAPersistentServiceWhenNoneIsInTheScene) {
    MakeBanner();
    MessageQueueService* queue = MessageQueueService::Instance();
    ASSERT_NE(nullptr, queue);
    EXPECT_TRUE(log_.Contains("[MessageQueue] Auto-created MessageQueueService"));
    host::GameObject* object = scene_.Find("[MessageQueueService]");
    ASSERT_NE(nullptr, object);
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_EQ(queue, MessageQueueService::Instance());
    Frames(1, 0.1);
    EXPECT_TRUE(log_.Contains("[MessageQueue] Started. ConnectionStatusManager found: True"));

    // A second service destroys its own object when it wakes.
    scene_.CreateObject("Another")->AddComponent<MessageQueueService>();
    // The duplicate is reported as soon as it wakes, but its object is only looked for after a
    // frame has passed.
    EXPECT_TRUE(log_.Contains("[MessageQueue] Duplicate MessageQueueService found, destroying"));
    Frames(1, 0.1);
    EXPECT_EQ(nullptr, scene_.Find("Another"));

    // The automatically made service outlives the unloading, and Instance() still answers with the
    // same pointer instead of making another.
    scene_.UnloadNonPersistent();
    EXPECT_EQ(queue, MessageQueueService::Instance());
}

TEST_F(MessageQueueInstanceTest, TheFirstServiceInTheSceneAndNoneOnceTheAppQuits) {
    host::GameObject* inactive = scene_.CreateObject("Inactive");
    inactive->SetActive(false);
    auto* sleeping = inactive->AddComponent<MessageQueueService>();  // not awake: not recorded
    MessageQueueService* queue = MakeQueue();
    EXPECT_EQ(queue, MessageQueueService::Instance());
    EXPECT_NE(sleeping, MessageQueueService::Instance());

    host_.Shutdown();
    EXPECT_EQ(nullptr, MessageQueueService::Instance());
    EXPECT_FALSE(log_.Contains("Auto-created"));
}

TEST_F(MessageQueueInstanceTest, QuittingFlagKeepsANewServiceFromBeingMade) {
    MessageQueueService* queue = MakeQueue();
    host_.Shutdown();
    // With the old service gone, Instance() has nothing to return and would have to make one; only
    // the quitting state stops it. The destruction is processed by hand because no frame follows
    // the shutdown.
    scene_.Destroy(queue->GetGameObject());
    scene_.ProcessDestroys();
    EXPECT_EQ(nullptr, MessageQueueService::Instance());
    EXPECT_EQ(nullptr, scene_.Find("[MessageQueueService]"));
}

}  // namespace
}  // namespace kelvo_ui::testing
