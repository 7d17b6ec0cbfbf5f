// The banner's ownership rules as one table of cases, then its text's direction, the inactive text, and its
// single instance.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "presentation/localization/localization_manager.h"
#include "shell_fixture.h"

namespace kelvo_ui::testing {
namespace {

using kelvo::platform::LogType;

// Each value stands for one call with its flags fixed by the switch in the test below. The two
// Hide values differ in whether ownership is released, the two Transfer values in whether the
// banner stays on screen.
enum class Op { Show, ForceShow, UpdateText, HideRelease, HideKeep, ProcessingOff, Transfer, TransferKeep };

// One row holds the state before, a single call and the full state expected after it. Rows are
// filled by position, so a new field has to go at the same place in each row.
struct Case {
    const char* name;
    Owner owner;  // who holds the banner before the call (None: nobody ever showed it)
    // Read only when owner is not None: a None row begins with a newly made banner whatever stands
    // here.
    bool shown;   // and whether it is on screen then
    Op op;
    Owner caller;
    // Without a value, Show keeps the text it finds. An UpdateText row must have one, because the
    // test dereferences it unchecked.
    std::optional<std::string> message;
    // What follows.
    bool visible;
    Owner ownerAfter;
    std::string text;
    // The preparation turns the spinner on for an owner, and Hide turns it off again. So true here
    // means the call left it running: TransferHandsOverAndHides expects a hidden banner with the
    // spinner still on, while HideKeepingStaysWithTheOwner expects it off.
    bool spinner;
    // Compared whole and in order, so an empty list demands that the call logs nothing.
    std::vector<std::string> lines;  // every line the call logged
};

// The expected lines also fix when ownership changes: in ForceShowWarnsThenShows the second line,
// from the Show step, still names MatchMaking as current owner, so the new owner is recorded after
// that line is logged. In the rows where a call is refused, visibility, owner, text and spinner
// all stay as prepared.
const Case kCases[] = {
    {"ShowTakesAFreshBanner",
     Owner::None,
     false,
     Op::Show,
     Owner::MainMenu,
     "Signing in",
     true,
     Owner::MainMenu,
     "Signing in",
     false,
     {"[ConnectionStatus] Show requested by MainMenu (current owner: None)"}},
    {"ShowTakesItFromAnotherOwnerKeepingTheOldText",
     Owner::MatchMaking,
     true,
     Op::Show,
     Owner::MainMenu,
     std::nullopt,
     true,
     Owner::MainMenu,
     "old",
     true,
     {"[ConnectionStatus] Show requested by MainMenu (current owner: MatchMaking)"}},
    {"ShowWithoutMessageOnAHiddenBannerShowsTheLastText",
     Owner::MatchMaking,
     false,
     Op::Show,
     Owner::MatchMaking,
     std::nullopt,
     true,
     Owner::MatchMaking,
     "old",
     false,
     {"[ConnectionStatus] Show requested by MatchMaking (current owner: MatchMaking)"}},
    {"ForceShowWarnsThenShows",
     Owner::MatchMaking,
     true,
     Op::ForceShow,
     Owner::MessageQueue,
     "Ben joined",
     true,
     Owner::MessageQueue,
     "Ben joined",
     true,
     {"[ConnectionStatus] ForceShow by MessageQueue (overriding current owner MatchMaking)",
      "[ConnectionStatus] Show requested by MessageQueue (current owner: MatchMaking)"}},
    {"UpdateTextByAnotherOwnerOnlyWarns",
     Owner::MatchMaking,
     true,
     Op::UpdateText,
     Owner::MainMenu,
     "menu",
     true,
     Owner::MatchMaking,
     "old",
     true,
     {"[ConnectionStatus] UpdateText by MainMenu but current owner is MatchMaking - ignoring"}},
    {"UpdateTextByTheOwnerNeverShowsAHiddenCanvas",
     Owner::MatchMaking,
     false,
     Op::UpdateText,
     Owner::MatchMaking,
     "new",
     false,
     Owner::MatchMaking,
     "new",
     false,
     {}},
    {"UpdateTextByTheOwnerOnScreen",
     Owner::MainMenu,
     true,
     Op::UpdateText,
     Owner::MainMenu,
     "new",
     true,
     Owner::MainMenu,
     "new",
     true,
     {}},
    {"HideReleasingFreesTheBanner",
     Owner::MatchMaking,
     true,
     Op::HideRelease,
     Owner::MatchMaking,
     std::nullopt,
     false,
     Owner::None,
     "old",
     false,
     {"[ConnectionStatus] Hide by MatchMaking (releaseOwnership=True)"}},
    {"HideKeepingStaysWithTheOwner",
     Owner::MatchMaking,
     true,
     Op::HideKeep,
     Owner::MatchMaking,
     std::nullopt,
     false,
     Owner::MatchMaking,
     "old",
     false,
     {"[ConnectionStatus] Hide by MatchMaking (releaseOwnership=False)"}},
    {"HideByAnotherOwnerOnlyWarns",
     Owner::MatchMaking,
     true,
     Op::HideRelease,
     Owner::MessageQueue,
     std::nullopt,
     true,
     Owner::MatchMaking,
     "old",
     true,
     {"[ConnectionStatus] Hide requested by MessageQueue but current owner is MatchMaking - ignoring"}},
    {"SetProcessingByAnotherOwnerIsIgnoredSilently",
     Owner::MatchMaking,
     true,
     Op::ProcessingOff,
     Owner::MainMenu,
     std::nullopt,
     true,
     Owner::MatchMaking,
     "old",
     true,
     {}},
    {"SetProcessingByTheOwner",
     Owner::MatchMaking,
     true,
     Op::ProcessingOff,
     Owner::MatchMaking,
     std::nullopt,
     true,
     Owner::MatchMaking,
     "old",
     false,
     {}},
    {"TransferHandsOverAndHides",
     Owner::MatchMaking,
     true,
     Op::Transfer,
     Owner::MatchMaking,
     std::nullopt,
     false,
     Owner::MainMenu,
     "old",
     true,
     {"[ConnectionStatus] Ownership transferred: MatchMaking \u2192 MainMenu"}},
    {"TransferKeepingVisible",
     Owner::MatchMaking,
     true,
     Op::TransferKeep,
     Owner::MatchMaking,
     std::nullopt,
     true,
     Owner::MainMenu,
     "old",
     true,
     {"[ConnectionStatus] Ownership transferred: MatchMaking \u2192 MainMenu"}},
    {"TransferFromANonOwnerFails",
     Owner::MatchMaking,
     true,
     Op::Transfer,
     Owner::MessageQueue,
     std::nullopt,
     true,
     Owner::MatchMaking,
     "old",
     true,
     {"[ConnectionStatus] Transfer from MessageQueue to MainMenu failed - current owner is MatchMaking"}},
};

// The parameter interface is mixed in beside ShellTest, so the table's cases share the helpers and
// the log with the plain tests further down.
class ConnectionStatusManagerTest : public ShellTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ConnectionStatusManagerTest, OwnershipRules) {
    const Case& c = GetParam();
    ConnectionStatusManager* banner = MakeBanner();
    // Gives the text a known value even in a None row, where no Show runs beforehand.
    banner->connectionStatusText->SetText("old");
    if (c.owner != Owner::None) {
        // Show has to come first: SetProcessing from a caller that does not own the banner is
        // ignored, and the spinner would stay off.
        banner->Show(c.owner, "old");
        banner->SetProcessing(c.owner, true);
        // Hiding with false keeps the owner the row asks for; true would leave None. It also stops
        // the spinner, which is why the rows that start hidden expect it off.
        if (!c.shown) banner->Hide(c.owner, false);
    }
    // The preparing calls log lines of their own, which would otherwise be counted among those of
    // the call under test.
    log_.Clear();

    switch (c.op) {
        case Op::Show: banner->Show(c.caller, c.message); break;
        case Op::ForceShow: banner->ForceShow(c.caller, c.message); break;
        case Op::UpdateText: banner->UpdateText(c.caller, *c.message); break;
        case Op::HideRelease: banner->Hide(c.caller, true); break;
        case Op::HideKeep: banner->Hide(c.caller, false); break;
        case Op::ProcessingOff: banner->SetProcessing(c.caller, false); break;
        // Both transfers go to MainMenu, so a row's caller is the side giving the banner away and
        // ownerAfter is MainMenu when it succeeds.
        case Op::Transfer: banner->TransferOwnership(c.caller, Owner::MainMenu, false); break;
        case Op::TransferKeep: banner->TransferOwnership(c.caller, Owner::MainMenu, true); break;
    }

    EXPECT_EQ(c.visible, banner->IsVisible());
    EXPECT_EQ(c.ownerAfter, banner->GetCurrentOwner());
    EXPECT_EQ(c.text, TextOf(*banner));
    EXPECT_EQ(c.spinner, banner->IsProcessing());
    EXPECT_EQ(c.lines, log_.Messages());
}

// The row's name becomes the last part of the test's name, so it must be unique and made of
// letters, digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Table, ConnectionStatusManagerTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// For tests that take several steps on one banner, where a later step relies on what an earlier
// one left, which a row with a single call cannot express.
class ConnectionStatusManagerSceneTest : public ShellTest {};

// The locales the language button offers are all left-to-right, so the flag a scene left set is cleared.
TEST_F(ConnectionStatusManagerSceneTest, TextDirectionFollowsTheLocaleAndAnInactiveTextIsActivated) {
    ConnectionStatusManager* banner = MakeBanner();
    banner->connectionStatusText->GetGameObject()->SetActive(false);
    banner->connectionStatusText->SetRightToLeftText(true);
    // A precondition: under a right-to-left locale the flag set above would not be expected to
    // clear.
    ASSERT_FALSE(LocalizationManager::IsRTL());
    banner->Show(Owner::MainMenu, "one");
    EXPECT_TRUE(banner->connectionStatusText->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(banner->connectionStatusText->IsRightToLeftText());
    EXPECT_TRUE(log_.Contains("[ConnectionStatus] Text object was inactive - activating"));

    // Set again so that the next call can be seen to leave it alone, and the UpdateText after it
    // to clear it.
    banner->connectionStatusText->SetRightToLeftText(true);
    banner->Show(Owner::MainMenu);  // no message: text and flag untouched
    EXPECT_TRUE(banner->connectionStatusText->IsRightToLeftText());
    banner->connectionStatusText->GetGameObject()->SetActive(false);
    // Accepted because MainMenu still owns the banner from the Show calls above. It activates the
    // text object and sets the direction just as a Show with a message does.
    banner->UpdateText(Owner::MainMenu, "two");
    EXPECT_TRUE(banner->connectionStatusText->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(banner->connectionStatusText->IsRightToLeftText());
    EXPECT_EQ("two", TextOf(*banner));
}

// A component with neither canvas nor text still keeps its ownership record: Show takes the banner
// for MatchMaking although nothing can become visible, and a releasing Hide returns it to None
// with the spinner off.
TEST_F(ConnectionStatusManagerSceneTest, MissingCanvasAndTextAreSkipped) {
    auto* bare = scene_.CreateObject("Bare")->AddComponent<ConnectionStatusManager>();
    bare->Show(Owner::MatchMaking, "text");
    bare->UpdateText(Owner::MatchMaking, "text");
    bare->SetProcessing(Owner::MatchMaking, true);
    EXPECT_FALSE(bare->IsVisible());
    EXPECT_EQ(Owner::MatchMaking, bare->GetCurrentOwner());
    bare->Hide(Owner::MatchMaking, true);
    EXPECT_FALSE(bare->IsProcessing());
    EXPECT_EQ(Owner::None, bare->GetCurrentOwner());
}

TEST_F(ConnectionStatusManagerSceneTest, OneInstanceAndTheFirstInTheSceneWhenNoneIsRecorded) {
    // Needs a scene with no banner in it yet, since Instance also searches the scene when nothing
    // is recorded.
    EXPECT_EQ(nullptr, ConnectionStatusManager::Instance());
    ConnectionStatusManager* first = MakeBanner();
    EXPECT_EQ(first, ConnectionStatusManager::Instance());

    host::GameObject* second = scene_.CreateObject("SecondBanner");
    second->AddComponent<ConnectionStatusManager>();
    // The duplicate is reported as soon as the component is added, before a frame has run.
    EXPECT_TRUE(log_.Contains("[ConnectionStatus] Duplicate ConnectionStatusManager found, destroying"));
    // The removal is checked after a frame. The whole object goes, not just its component, so it
    // can no longer be found by name.
    Frames(1, 0.1);
    EXPECT_EQ(nullptr, scene_.Find("SecondBanner"));
    EXPECT_EQ(first, ConnectionStatusManager::Instance());

    // With the record gone (a reset), the scene's banner is still found.
    ConnectionStatusManager::ResetInstance();
    EXPECT_EQ(first, ConnectionStatusManager::Instance());
    scene_.Destroy(first->GetGameObject());
    Frames(1, 0.1);
    // With the recorded banner destroyed and no other in the scene, Instance gives null rather
    // than the old pointer.
    EXPECT_EQ(nullptr, ConnectionStatusManager::Instance());
}

}  // namespace
}  // namespace kelvo_ui::testing
