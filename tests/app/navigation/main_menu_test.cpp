// The main menu: the nickname, the games it starts or refuses, the log-off, the web pages per locale, the
// More panel's animation and its reversal, the legal overlay's text, and the record of accepted terms.
#include <gtest/gtest.h>

#include "presentation/localization/localization_manager.h"
#include "presentation/messages/message_provider.h"
#include "app/navigation/license_manager.h"
#include "presentation/settings/preference_keys.h"
#include "navigation_fixture.h"
#include "platform/core/time.h"
#include "platform/prefs/memory_preference_store.h"
#include "platform/prefs/preferences.h"

namespace kelvo_ui::testing {
namespace {

using Auth::AuthRuntime;

// Adds a fully wired main menu to the navigation fixture, which supplies the scene, the canvases,
// the banner and the scripted account front.
class MainMenuTest : public NavigationTest {
protected:
    // Builds the navigation first, since the menu borrows its canvases and its banner. The menu is
    // returned and also kept in the fixture, and one frame has already run when the caller gets
    // it.
    MainMenuController* MakeMenu() {
        MakeNavigation();
        host::GameObject* o = scene.CreateObject("MainMenu");
        // Inactive while its fields are filled in, so the controller does not wake with half of
        // its references missing.
        o->SetActive(false);
        menu = o->AddComponent<MainMenuController>();
        MainMenuController& m = *menu;
        m.navigationController = navigation;
        // The two controllers refer to each other, so both directions have to be set.
        navigation->mainMenuController = menu;
        m.mainMenuCanvas = mainMenuCanvas;
        m.connectionStatusCanvas = banner->connectionStatusCanvas;
        // The error text is a child of the banner's canvas and starts hidden. It can be seen only
        // when both objects are active, which is why the tests check the two separately.
        host::GameObject* errorObject = scene.CreateObject("Error", banner->connectionStatusCanvas.Get());
        m.errorMessageText = errorObject->AddComponent<ui::Text>();
        errorObject->SetActive(false);
        m.playLocalButton = ButtonWithLabel(mainMenuCanvas, "Solo");
        m.playOnlineButton = ButtonWithLabel(mainMenuCanvas, "Online");
        m.logOffButton = ButtonWithLabel(mainMenuCanvas, "LogOff");
        m.tutorialButton = ButtonWithLabel(mainMenuCanvas, "Rules");
        m.feedbackButton = ButtonWithLabel(mainMenuCanvas, "Feedback");
        m.deleteAccountButton = ButtonWithLabel(mainMenuCanvas, "Delete");
        m.moreToggleButton = ButtonWithLabel(mainMenuCanvas, "More");
        // The label is looked up by its name, so the helper that builds the buttons has to call
        // that child Label.
        m.moreToggleButtonLabel = m.moreToggleButton->GetGameObject()->FindChild("Label")->GetComponent<ui::Text>();
        m.nicknameField = Field(mainMenuCanvas, "Nickname");
        m.licenseText = scene.CreateObject("Terms", Canvas("License"))->AddComponent<ui::Text>();
        more = scene.CreateObject("MorePanel", mainMenuCanvas);
        // The height of 160 is what the menu later measures as the panel's full height; the panel
        // test relies on this number.
        more->Transform().SetSizeDelta({400, 160});
        m.morePanel = more;
        m.websiteBaseAddress = "https://kelvo.example";
        o->SetActive(true);
        Frame();
        return menu;
    }

    MainMenuController* menu = nullptr;
    host::GameObject* more = nullptr;
};

TEST_F(MainMenuTest, ABlankNicknameChangesNothingAndOneWithSpacesIsStoredTrimmed) {
    MakeMenu();
    auto& prefs = kelvo::platform::Preferences::Current();
    EXPECT_EQ(PreferenceKeys::DefaultUserNickname, menu->nicknameField->GetText());
    // The field already shows the default nickname, but that is not a stored one: after blank
    // input the preference key must still be absent.
    menu->OnNicknameChanged("   ");
    EXPECT_FALSE(prefs.HasKey(PreferenceKeys::UserNickname));
    // This one goes through the field's own event instead of the method, so the subscription made
    // by the menu is tested as well.
    menu->nicknameField->onEndEdit.Invoke("  Bo  ");
    EXPECT_EQ("Bo", prefs.GetString(PreferenceKeys::UserNickname));
    EXPECT_TRUE(log.Contains("[MainMenu] Nickname saved:   Bo  "));
}

TEST_F(MainMenuTest, GamesNeedATableAndOnlinePlayAVerifiedAccount) {
    MakeMenu();
    // No table is assigned yet, so the press must end in the message about the missing table, with
    // the banner and its error text both made visible.
    menu->playOnlineButton->onClick.Invoke();
    EXPECT_EQ(Message(MessageKey::Menu_GameManagerMissing), menu->errorMessageText->GetText());
    EXPECT_TRUE(banner->connectionStatusCanvas->ActiveSelf());
    EXPECT_TRUE(menu->errorMessageText->GetGameObject()->ActiveSelf());
    menu->gameManager = scene.CreateObject("Table")->AddComponent<GameManager>();
    // Online play is refused in the same way with no account at all and with an unverified one,
    // and the navigation stays on the main menu both times.
    for (std::optional<Auth::AuthState> state : {std::optional<Auth::AuthState>(), std::optional(Account(false))}) {
        AuthRuntime::SetState(state);
        menu->playOnlineButton->onClick.Invoke();
        EXPECT_EQ(Message(MessageKey::Auth_PleaseSignInFirst), menu->errorMessageText->GetText());
        EXPECT_TRUE(log.Contains("[MainMenu] " + Message(MessageKey::Auth_PleaseSignInFirst)));
        EXPECT_EQ(NavigationState::MainMenu, navigation->currentState);
    }
}

TEST_F(MainMenuTest, LogOffForgetsTheAccountAndTheDeviceAndShowsTheSignInScreenAtOnce) {
    // The account is set before the navigation is built, so that the first flow finds it and there
    // is something to log off from.
    AuthRuntime::SetState(Account());
    auto& prefs = kelvo::platform::Preferences::Current();
    prefs.SetString(PreferenceKeys::DeviceCustomId, "device-1");
    MakeMenu();
    // No frame follows the press, so the account, the device id, the two canvases and the banner
    // text must all have changed before the handler returns.
    menu->logOffButton->onClick.Invoke();
    EXPECT_FALSE(AuthRuntime::State());
    EXPECT_FALSE(prefs.HasKey(PreferenceKeys::DeviceCustomId));
    EXPECT_TRUE(signInCanvas->ActiveSelf());
    EXPECT_FALSE(mainMenuCanvas->ActiveSelf());
    EXPECT_EQ(Message(MessageKey::Auth_PleaseSignInToContinue), BannerText());
    EXPECT_TRUE(log.Contains("[MainMenu] Log-off requested"));
}

TEST_F(MainMenuTest, WebPagesFollowTheChosenLocale) {
    assets.Write(
        "Localization/fr.json",
        R"({"locale": "fr", "messages": [{"key": "Feedback_Url", "value": "{WebsiteBaseUrl}pages/feedback.html"}]})");
    MakeMenu();
    struct Case {
        const char* locale;
        std::vector<std::string> pages;
    };
    // English pages lie under /en/ and the others directly under the base address. The pages are
    // listed in the order of the presses below: rules, feedback, account deletion.
    const Case cases[] = {
        {"en",
         {"https://kelvo.example/en/pages/rules.html", "https://kelvo.example/en/pages/feedback.html",
          "https://kelvo.example/en/pages/delete-account.html"}},
        {"fr",
         {"https://kelvo.example/pages/rules.html", "https://kelvo.example/pages/feedback.html",
          "https://kelvo.example/pages/delete-account.html"}},
        // No Darija file here: the catalogue stays English (its feedback page too), the menu's own pages not.
        {"da-latn",
         {"https://kelvo.example/pages/rules.html", "https://kelvo.example/en/pages/feedback.html",
          "https://kelvo.example/pages/delete-account.html"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        LocalizationManager::SetLanguage(c.locale);
        // The list of opened pages grows with every press, so it is emptied to compare this
        // locale's three pages only.
        opened.clear();
        menu->tutorialButton->onClick.Invoke();
        menu->feedbackButton->onClick.Invoke();
        menu->deleteAccountButton->onClick.Invoke();
        EXPECT_EQ(c.pages, opened);
    }
    EXPECT_TRUE(log.Contains("[MainMenu] Opening tutorial: https://kelvo.example/pages/rules.html"));
}

// Without a browser the page cannot open: the banner says so in the current language and shows the address.
TEST_F(MainMenuTest, APageWithNoBrowserToOpenItShowsItsAddressInTheBanner) {
    MakeMenu();
    // A launcher that returns false reports that the page did not open.
    kelvo::platform::services::WebOpener::SetLauncher([](const std::string&) { return false; });
    // This test writes no locale file, yet it expects the sentence in all three languages. The
    // address inside it still follows the locale, with /en/ for English only.
    const std::pair<const char*, const char*> cases[] = {
        {"fr", "Impossible d'ouvrir un navigateur. Ouvrez cette adresse : https://kelvo.example/pages/rules.html"},
        {"en", "No browser could be opened. Open this address: https://kelvo.example/en/pages/rules.html"},
        {"da-latn", "Ma9dernach nfet7o navigateur. 7el had l'adresse: https://kelvo.example/pages/rules.html"},
    };
    for (const auto& [locale, text] : cases) {
        SCOPED_TRACE(locale);
        LocalizationManager::SetLanguage(locale);
        // Hides the message of the previous locale, so that the checks below can be met only by
        // this press.
        menu->HideError();
        menu->tutorialButton->onClick.Invoke();
        EXPECT_TRUE(menu->connectionStatusCanvas->ActiveSelf());
        EXPECT_TRUE(menu->errorMessageText->GetGameObject()->ActiveSelf());
        EXPECT_EQ(text, menu->errorMessageText->GetText());
    }
    // A page that opens leaves the banner alone.
    kelvo::platform::services::WebOpener::SetLauncher([](const std::string&) { return true; });
    menu->HideError();
    menu->feedbackButton->onClick.Invoke();
    EXPECT_FALSE(menu->errorMessageText->GetGameObject()->ActiveSelf());
}

TEST_F(MainMenuTest, TheMorePanelUnfoldsAndASecondTapReversesItFromWhereItStands) {
    MakeMenu();
    Frame();  // measured, then folded
    // The later steps compare against this height, so the test stops here if the measurement is
    // wrong.
    ASSERT_FLOAT_EQ(160, menu->morePanelFullHeight);
    EXPECT_FLOAT_EQ(0, menu->MorePanelHeight());
    EXPECT_EQ(Message(MessageKey::Button_More), menu->moreToggleButtonLabel->GetText());

    menu->moreToggleButton->onClick.Invoke();
    EXPECT_EQ(Message(MessageKey::Button_Less), menu->moreToggleButtonLabel->GetText());
    for (int i = 0; i < 4; ++i) Frame();
    // Four frames must leave the panel partly open. If the animation were so short that it had
    // finished, the second tap would not test a reversal.
    const float midway = menu->MorePanelHeight();
    ASSERT_GT(midway, 0);
    ASSERT_LT(midway, 160);
    menu->moreToggleButton->onClick.Invoke();
    EXPECT_FALSE(menu->isMoreExpanded);
    Frame();
    // One frame after the second tap the panel may be no higher than where it was caught, and not
    // yet closed: it folds from there instead of restarting at 160 or dropping to 0.
    EXPECT_LE(menu->MorePanelHeight(), midway);
    EXPECT_GT(menu->MorePanelHeight(), 0);  // no jump to either end
    // Twelve frames are enough for a whole run in either direction; height and opacity must then
    // sit exactly on their end values.
    for (int i = 0; i < 12; ++i) Frame();
    EXPECT_FLOAT_EQ(0, menu->MorePanelHeight());
    EXPECT_FLOAT_EQ(0, menu->MorePanelAlpha());
    EXPECT_FALSE(menu->IsMoreAnimating());

    menu->moreToggleButton->onClick.Invoke();
    for (int i = 0; i < 12; ++i) Frame();
    EXPECT_FLOAT_EQ(160, menu->MorePanelHeight());
    EXPECT_FLOAT_EQ(1, menu->MorePanelAlpha());
    EXPECT_TRUE(more->GetComponent<ui::CanvasGroup>()->interactable);
    // Showing the menu folds it at once.
    menu->ShowMainMenu();
    // No frame passes between the call and these checks, so the fold happens inside the call and
    // is not animated.
    EXPECT_FLOAT_EQ(0, menu->MorePanelHeight());
    EXPECT_FALSE(menu->isMoreExpanded);
}

TEST_F(MainMenuTest, TheTermsTextFollowsTheLocaleAndTheResourcesThere) {
    MakeMenu();
    struct Case {
        const char* locale;
        std::optional<std::string> english, french;
        std::string shown;
    };
    // English shows the English terms, Darija the French ones. French without a French text falls
    // back to English, and with neither text a message is shown. That message is fetched while the
    // table is built, before the loop changes the language, so the catalogue has to give the same
    // words at both moments.
    const Case cases[] = {
        {"en", "terms", "conditions", "terms"},
        {"da-latn", "terms", "conditions", "conditions"},
        {"fr", "terms", std::nullopt, "terms"},
        {"fr", std::nullopt, std::nullopt, Message(MessageKey::Menu_LicenseNotConfigured)},
    };
    for (const Case& c : cases) {
        LocalizationManager::SetLanguage(c.locale);
        menu->licenseTextAssetEnglish = c.english;
        menu->licenseTextAssetFrench = c.french;
        // The two texts are plain fields, so the canvas is refreshed by hand after they change.
        menu->RefreshLegalCanvasContent();
        EXPECT_EQ(c.shown, menu->licenseText->GetText()) << c.locale;
    }
}

TEST(LicenseManagerTest, RecordsTheAcceptedVersionAndItsTime) {
    // There is no fixture here, so the test brings its own empty store; the first checks depend on
    // nothing having been accepted before.
    kelvo::platform::Preferences::SetCurrent(std::make_shared<kelvo::platform::MemoryPreferenceStore>());
    kelvo::platform::VirtualClock clock;
    kelvo::platform::Clock::SetCurrent(&clock);
    auto& prefs = kelvo::platform::Preferences::Current();
    EXPECT_FALSE(LicenseManager::HasAccepted("v1"));
    EXPECT_EQ("", LicenseManager::GetAcceptedVersion());
    EXPECT_EQ(0, LicenseManager::GetAcceptedAtUtcMs());
    // A version made only of spaces is not recorded.
    LicenseManager::Accept("  ");
    EXPECT_FALSE(prefs.HasKey(PreferenceKeys::LicenseAcceptedVersion));
    LicenseManager::Accept("v1");
    EXPECT_TRUE(LicenseManager::HasAccepted("v1"));
    // Versions are compared with regard to case, and an empty version does not count as accepted
    // even though one is stored.
    EXPECT_FALSE(LicenseManager::HasAccepted("V1"));
    EXPECT_FALSE(LicenseManager::HasAccepted(""));
    // The two times are equal because the virtual clock is not advanced between accepting and
    // reading.
    EXPECT_EQ(clock.UtcNow().ToUnixMilliseconds(), LicenseManager::GetAcceptedAtUtcMs());
    // A stored time that is not a number reads as 0, the same as no time at all.
    prefs.SetString(PreferenceKeys::LicenseAcceptedAtUtcMs, "soon");
    EXPECT_EQ(0, LicenseManager::GetAcceptedAtUtcMs());
    // The clock is a local variable known elsewhere by its address, so it has to be withdrawn
    // before the test ends. The checks above are of the kind that carry on after a failure, so
    // this line is still reached then.
    kelvo::platform::Clock::SetCurrent(nullptr);
}

}  // namespace
}  // namespace kelvo_ui::testing
