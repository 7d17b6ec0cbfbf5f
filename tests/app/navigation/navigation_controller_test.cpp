// The navigation: the first flow against a scripted account front, the screen states and the back button,
// the title items, the update screen and its link, and quitting.
#include <gtest/gtest.h>

#include <functional>

#include "presentation/localization/localization_manager.h"
#include "presentation/messages/message_provider.h"
#include "presentation/ui/clickable_text_helper.h"
#include "navigation_fixture.h"
#include "platform/services/application_services.h"

namespace kelvo_ui::testing {
namespace {

using Auth::AuthRuntime;

TEST_F(NavigationTest, AFirstStartChecksTheSessionThenShowsTheSignInScreen) {
    MakeNavigation();
    EXPECT_EQ(NavigationState::MainMenu, navigation->currentState);  // set on waking, before any start
    Frame();
    EXPECT_TRUE(log.Contains("[Navigation] Initialized. Current state: MainMenu"));
    EXPECT_EQ(Message(MessageKey::Auth_CheckingSession), BannerText());
    EXPECT_TRUE(banner->IsProcessing());
    EXPECT_FALSE(signInCanvas->ActiveSelf());

    // The scripted service holds the request open until the test answers it. An empty answer means
    // that there is no session to resume, and its effect on the screens is checked after the next
    // frame.
    service->silents.front().TrySetResult(std::nullopt);
    Frame();
    EXPECT_TRUE(signInCanvas->ActiveSelf());
    EXPECT_FALSE(mainMenuCanvas->ActiveSelf());
    EXPECT_EQ(Message(MessageKey::Auth_PleaseSignInToContinue), BannerText());
    EXPECT_FALSE(banner->IsProcessing());
    EXPECT_TRUE(titleCanvas->ActiveSelf());
    EXPECT_FALSE(AuthRuntime::State());
}

TEST_F(NavigationTest, TheSilentSignInAndTheVersionGateDecideWhereTheFirstFlowEnds) {
    enum class End { SignIn, Menu, Update };
    struct Case {
        const char* name;
        // Plays the account service for one case. It is handed a way to run a frame because the
        // version request exists only after the silent sign-in has been answered and a frame has
        // passed.
        std::function<void(ScriptedAuthService&, std::function<void()>)> answer;
        End end;
        bool stateKept;
    };
    // Generic because sign-in requests and version requests have sources of different types.
    const auto fail = [](auto& source) {
        source.TrySetException(
            Auth::PlayFabAuthException(503, std::string("ServiceUnavailable"), "down", std::nullopt));
    };
    const Case cases[] = {
        {"unverified", [](ScriptedAuthService& s, auto) { s.silents.front().TrySetResult(Account(false)); },
         End::SignIn, false},
        {"silent fails", [&](ScriptedAuthService& s, auto) { fail(s.silents.front()); }, End::SignIn, false},
        {"compatible",
         [](ScriptedAuthService& s, std::function<void()> frame) {
             s.silents.front().TrySetResult(Account());
             // Without this frame the list of version requests would still be empty, and taking
             // its first entry would be undefined.
             frame();
             s.versions.front().TrySetResult(VersionCheckResult::Compatible());
         },
         End::Menu, true},
        {"update needed",
         [](ScriptedAuthService& s, std::function<void()> frame) {
             s.silents.front().TrySetResult(Account());
             frame();
             s.versions.front().TrySetResult(
                 VersionCheckResult::UpdateRequired(99, std::nullopt, std::nullopt, std::nullopt));
         },
         End::Update, true},
        // An unchecked build must not pass: a failed check forgets the account for this run.
        {"version check fails",
         [&](ScriptedAuthService& s, std::function<void()> frame) {
             s.silents.front().TrySetResult(Account());
             frame();
             // Checked in the middle of the flow, while the version request is still open, because
             // the final banner text replaces this one.
             EXPECT_EQ(Message(MessageKey::Version_Checking), BannerText());
             fail(s.versions.front());
         },
         End::SignIn, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is a first start of its own, so the old objects, the banner's shared instance
        // and the account are removed before a new navigation is built.
        scene.DestroyAll();
        ConnectionStatusManager::ResetInstance();
        AuthRuntime::SetState(std::nullopt);
        // A new service starts with empty request lists, so the first entry is this case's request
        // and not one already answered.
        service = std::make_shared<ScriptedAuthService>();
        AuthRuntime::SetService(service);
        MakeNavigation();
        Frame();
        c.answer(*service, [this] { Frame(); });
        Frame();
        // Each comparison works both ways: a screen has to show for its own ending and must not
        // show for the others. The update ending is recognised by the link in the banner, and the
        // menu is the only ending that hides the banner.
        EXPECT_EQ(c.end == End::SignIn, signInCanvas->ActiveSelf());
        EXPECT_EQ(c.end == End::Menu, mainMenuCanvas->ActiveSelf());
        EXPECT_EQ(c.end == End::Update, BannerText().find("<link=") != std::string::npos);
        EXPECT_EQ(c.stateKept, AuthRuntime::State().has_value());
        EXPECT_EQ(c.end == End::Menu, !banner->IsVisible());
        EXPECT_FALSE(banner->IsProcessing());
    }
}

TEST_F(NavigationTest, AStoredAccountSkipsTheSilentSignInAndHidesTheSignInScreenAgain) {
    AuthRuntime::SetState(Account());
    MakeNavigation();
    // Hidden by hand to show that the flow does not switch the menu on when it finds a stored
    // account.
    mainMenuCanvas->SetActive(false);
    Frame();
    EXPECT_EQ(0, service->Count("Silent"));
    EXPECT_FALSE(signInCanvas->ActiveSelf());
    EXPECT_FALSE(banner->IsVisible());
    EXPECT_FALSE(mainMenuCanvas->ActiveSelf());  // keeps its visibility
}

TEST_F(NavigationTest, TheBackButtonActsOnTheStateOfTheMoment) {
    struct Case {
        NavigationState state;
        bool connected, ready, inRoom;
        std::vector<std::string> lobbyCalls;
        NavigationState after;
        const char* line;
    };
    // The connection decides between two ways out. When connected, leaving a room or an online
    // game only asks the lobby to leave, and the state does not change yet; when not connected, no
    // lobby call is made and the state goes straight to the main menu. An unknown state such as 9
    // is logged and left alone.
    const Case cases[] = {
        {NavigationState::Lobby,
         true,
         true,
         false,
         {"DisconnectIntentionally"},
         NavigationState::MainMenu,
         "[Navigation] → ReturnToMainMenu"},
        {NavigationState::MatchMaking,
         true,
         true,
         true,
         {"QuitGameAndLeaveRoom"},
         NavigationState::MatchMaking,
         "[Navigation] → LeaveRoomAndReturnToLobby"},
        {NavigationState::MatchMaking,
         false,
         false,
         false,
         {},
         NavigationState::MainMenu,
         "[Navigation] Cannot leave room - not connected. Returning to main menu instead."},
        {NavigationState::LocalGame,
         false,
         false,
         false,
         {},
         NavigationState::MainMenu,
         "[Navigation] → EndLocalGameAndReturnToMenu"},
        {NavigationState::OnlineGame,
         true,
         true,
         false,
         {"QuitGameAndLeaveRoom"},
         NavigationState::OnlineGame,
         "[Navigation] → EndOnlineGameAndReturnToLobby"},
        {NavigationState::OnlineGame,
         false,
         false,
         false,
         {},
         NavigationState::MainMenu,
         "[Navigation] Cannot end online game properly - not connected. Returning to main menu."},
        {static_cast<NavigationState>(9),
         false,
         false,
         false,
         {},
         static_cast<NavigationState>(9),
         "[Navigation] Unknown state: 9"},
    };
    AuthRuntime::SetState(Account());
    MakeNavigation();
    Frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        log.Clear();
        // One navigation serves all the cases, so the recorder is reset in place and the log
        // emptied; otherwise calls and lines of an earlier case could satisfy a later one.
        lobby = RecordingMatchMaking{};
        lobby.connected = c.connected;
        lobby.ready = c.ready;
        lobby.inRoom = c.inRoom;
        // Written directly instead of through SetState, so that the only state change to observe
        // is the one made by the button.
        navigation->currentState = c.state;
        navigation->activeGameMode = std::nullopt;
        back->onClick.Invoke();
        EXPECT_EQ(c.lobbyCalls, lobby.calls);
        EXPECT_EQ(c.after, navigation->currentState);
        EXPECT_TRUE(log.Contains(c.line));
    }
    navigation->OnGameStarted(GameMode::Online);
    EXPECT_EQ(NavigationState::OnlineGame, navigation->currentState);
    EXPECT_TRUE(log.Contains("[Navigation] State changed to: OnlineGame (Mode: Online)"));
    // Entering the lobby must also clear the game mode set by the online game, which the last log
    // line shows as none.
    navigation->OnEnteredLobby();
    log.Clear();
    lobby.connected = false;
    back->onClick.Invoke();
    EXPECT_TRUE(log.Contains("[Navigation] Back button clicked. Current state: Lobby, Game mode: none"));
}

TEST_F(NavigationTest, QuittingShowsItsTextAndWaitsExactlyOneFrame) {
    AuthRuntime::SetState(Account());
    MakeNavigation();
    Frame();
    // Connected, so that quitting has a connection to close and the order of events can be seen.
    lobby.connected = true;
    back->onClick.Invoke();
    EXPECT_EQ(Message(MessageKey::App_Quitting), BannerText());
    EXPECT_TRUE(banner->IsProcessing());
    // Right after the press only the text has changed. The disconnection and the quit both come
    // with the next frame, which leaves one frame with the text up.
    EXPECT_FALSE(kelvo::platform::services::ApplicationServices::IsQuitting());
    EXPECT_TRUE(lobby.calls.empty());
    Frame();
    EXPECT_TRUE(kelvo::platform::services::ApplicationServices::IsQuitting());
    EXPECT_EQ(std::vector<std::string>{"DisconnectIntentionally"}, lobby.calls);
}

TEST_F(NavigationTest, OrientationControlReadsTheControllerAndReappliesWhenTurnedOn) {
    MakeNavigation();
    EXPECT_FALSE(navigation->ScreenOrientationControlEnabled());  // no controller
    // With no controller assigned this call has nothing to act on and must simply return.
    navigation->SetScreenOrientationControlEnabled(true);
    auto* orientation = scene.CreateObject("Orientation")->AddComponent<ScreenOrientationController>();
    navigation->screenOrientationController = orientation;
    Frame();
    navigation->SetState(NavigationState::LocalGame);
    EXPECT_EQ(NavigationState::LocalGame, orientation->LastAppliedState());
    navigation->SetScreenOrientationControlEnabled(false);
    EXPECT_FALSE(navigation->ScreenOrientationControlEnabled());
    // Changed behind the controller's back while control is off, so its last applied state is
    // still LocalGame. Only the reapplication on the next line can turn that into Lobby.
    navigation->currentState = NavigationState::Lobby;
    navigation->SetScreenOrientationControlEnabled(true);
    EXPECT_TRUE(navigation->ScreenOrientationControlEnabled());
    EXPECT_EQ(NavigationState::Lobby, orientation->LastAppliedState());
}

TEST_F(NavigationTest, TitleItemsFollowTheStateTheSignInScreenAndTheGameCanvas) {
    AuthRuntime::SetState(Account());
    MakeNavigation();
    Frame();
    struct Case {
        NavigationState state;
        bool signIn, game;
        bool title, engraving;
    };
    // The title shows in the main menu or with the sign-in screen: the two Lobby rows differ only
    // in that screen. The engraving stays in all rows except the one where the game canvas is
    // active.
    for (Case c : {Case{NavigationState::MainMenu, false, false, true, true},
                   Case{NavigationState::Lobby, false, false, false, true},
                   Case{NavigationState::Lobby, true, false, true, true},
                   Case{NavigationState::LocalGame, false, true, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.state));
        signInCanvas->SetActive(c.signIn);
        navigation->SetState(c.state);
        gameCanvas->SetActive(c.game);
        Frame();  // the game canvas's change is seen by the next frame
        EXPECT_EQ(c.title, titleCanvas->ActiveSelf());
        EXPECT_EQ(c.engraving, engravingCanvas->ActiveSelf());
    }
}

TEST_F(NavigationTest, TheUpdateLinkFollowsTheCatalogueLocaleAndOpensOnlyItsOwnPage) {
    AuthRuntime::SetState(Account());
    MakeNavigation();
    Frame();
    struct Case {
        const char* locale;
        const char* target;
    };
    for (Case c : {Case{"en", "https://kelvo.example/en/index.html"}, Case{"fr", "https://kelvo.example/"}}) {
        SCOPED_TRACE(c.locale);
        // Sets the locale of the message catalogue alone, without the localization manager, since
        // the link is expected to follow the catalogue.
        MessageProvider::CurrentLocale(c.locale);
        navigation->ShowUpdateRequiredScreen(
            VersionCheckResult::UpdateRequired(9, std::nullopt, std::nullopt, std::nullopt));
        EXPECT_EQ(c.target, navigation->UpdateLinkTarget());
        std::string expected = MessageProvider::GetTemplate(MessageKey::Version_UpdateRequiredMessage);
        // The numbers are the lengths of the two placeholders, 11 for {LinkStart} and 9 for
        // {LinkEnd}. Should a template lose one of them, find returns npos and replace throws, so
        // the test fails.
        expected.replace(expected.find("{LinkStart}"), 11,
                         std::string("<link=\"") + c.target + "\"><u><color=#4A9EFF>");
        expected.replace(expected.find("{LinkEnd}"), 9, "</color></u></link>");
        EXPECT_EQ(expected, BannerText());
    }
    // Shown twice, subscribed once; a link of any other text on the banner opens nothing.
    auto* helper = bannerText->GetGameObject()->GetComponent<UI::Auth::ClickableTextHelper>();
    ASSERT_NE(nullptr, helper);
    // The update screen has been shown once for each locale on the same banner text; a second
    // subscription would open every page twice.
    EXPECT_EQ(1u, helper->OnLinkClicked.Count());
    // French was shown last, so this is the current target and it opens. The other address differs
    // from it and must be ignored.
    helper->OnLinkClicked.Raise("https://kelvo.example/");
    helper->OnLinkClicked.Raise("https://elsewhere.example/<b>Ben</b>");
    EXPECT_EQ(std::vector<std::string>{"https://kelvo.example/"}, opened);
}

TEST_F(NavigationTest, AfterAFailedLocaleFileTheUpdateLinkReadsTheCatalogueLocale) {
    // No locale files in the assets: choosing Darija leaves the catalogue on its English texts.
    LocalizationManager::Initialize();
    LocalizationManager::SetLanguage("da-latn");
    // From here on the two locales differ: the chosen one is Darija, while the catalogue still
    // holds English.
    ASSERT_EQ("da-latn", LocalizationManager::CurrentLocale());
    ASSERT_EQ("en", MessageProvider::CurrentLocale());
    AuthRuntime::SetState(Account());
    MakeNavigation();
    Frame();
    navigation->ShowUpdateRequiredScreen(
        VersionCheckResult::UpdateRequired(9, std::nullopt, std::nullopt, std::nullopt));
    // The message is in English, so its link leads to the English page; following the chosen
    // locale would have given the address without /en/.
    EXPECT_EQ("https://kelvo.example/en/index.html", navigation->UpdateLinkTarget());
}

}  // namespace
}  // namespace kelvo_ui::testing
