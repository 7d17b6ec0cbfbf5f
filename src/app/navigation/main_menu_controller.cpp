// The main menu's handlers, its labels, the More panel's animation and the legal overlay.
#include "app/navigation/main_menu_controller.h"

#include <algorithm>

#include "online/auth/auth_runtime.h"
#include "presentation/localization/localization_manager.h"
#include "presentation/messages/message_formatter.h"
#include "presentation/messages/message_provider.h"
#include "presentation/settings/preference_keys.h"
#include "presentation/messages/connection_status_manager.h"
#include "presentation/sounds/sound_manager.h"
#include "platform/accounts/account_service_client_locator.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "platform/host/frame_clock.h"
#include "platform/prefs/preferences.h"
#include "platform/services/build_info.h"
#include "platform/services/web_opener.h"
#include "platform/ui/layout_element.h"
#include "platform/ui/layout_rebuilder.h"
#include "platform/ui/rect_mask_2d.h"

namespace kelvo_ui {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;
using Auth::AuthRuntime;
using kelvo::platform::Log;

namespace {

// Connects the main menu's controls to handlers when the object starts and takes them off again
// when it is destroyed. In between, a click starts a game through the game manager, changes stored
// state such as the session or the nickname, or opens a web page, while screen states are passed
// on to the navigation controller. The More panel runs on routines that share isMoreExpanded, the
// measured full height and one animation handle, so it has to be measured before it can unfold to
// its real size. A change of locale runs the refresh methods again, which write the texts anew.
std::string Message(MessageKey key) { return MessageFormatter::Format(key, std::vector<MessageToken>{}); }

// Accepts null, so callers can pass a reference's Get() directly, and skips the call when the
// object is already in the wanted state.
void SetActive(host::GameObject* object, bool active) {
    if (object && object->ActiveSelf() != active) object->SetActive(active);
}

}  // namespace

// --- Start and labels ------------------------------------------------------------------------------------------------

void MainMenuController::Start() {
    LocalizationManager::Initialize();
    // Pairs buttons with member functions so that one loop can connect them. An entry's button may
    // be null, and the loop then passes over it.
    const std::pair<Button*, void (MainMenuController::*)()> handlers[] = {
        {playLocalButton.Get(), &MainMenuController::OnPlayLocal},
        {playOnlineButton.Get(), &MainMenuController::OnPlayOnline},
        {logOffButton.Get(), &MainMenuController::OnLogOffClicked},
        {settingsButton.Get(), &MainMenuController::OnSettingsClicked},
        {tutorialButton.Get(), &MainMenuController::OnTutorialClicked},
        {feedbackButton.Get(), &MainMenuController::OnFeedbackClicked},
        {moreToggleButton.Get(), &MainMenuController::OnMoreToggleClicked},
        {deleteAccountButton.Get(), &MainMenuController::OnDeleteAccountClicked},
    };
    for (const auto& [button, handler] : handlers) {
        if (button) {
            // The init capture copies the member pointer into the lambda, because the table is a
            // local of Start and is gone by the time a click arrives. The returned handle is kept
            // with its button for OnDestroy.
            listeners_.emplace_back(button,
                                    button->onClick.AddListener([this, handler = handler] { (this->*handler)(); }));
        }
    }
    PrepareMorePanel();
    if (auto* language = languageToggleButton.Get()) {
        listeners_.emplace_back(language, language->onClick.AddListener([this] { OnLanguageToggleClicked(); }));
    }
    RefreshLanguageButton();
    RefreshMenuButtonLabels();
    // Zero means no subscription, so running this again cannot add a second one.
    if (localeSubscription_ == 0)
        localeSubscription_ = MessageProvider::OnLocaleChanged().Add([this] { OnLocaleChanged(); });
    if (auto* field = nicknameField.Get()) {
        // The stored name goes in before the listener is added, so filling the field here cannot
        // reach OnNicknameChanged.
        field->SetText(kelvo::platform::Preferences::Current().GetString(PreferenceKeys::UserNickname,
                                                                         PreferenceKeys::DefaultUserNickname));
        nicknameListener_ = field->onEndEdit.AddListener([this](const std::string& text) { OnNicknameChanged(text); });
    }
    if (auto* version = versionText.Get()) version->SetText("v" + kelvo::platform::BuildInfo::Version());
    // Does nothing when the service already exists. The navigation controller makes the same call
    // in its Start, so whichever runs first creates the service with its own settings.
    NavigationController::EnsureAccountFront(accountFront);
    if (auto* close = licenseCloseButton.Get()) {
        licenseCloseListener_ = close->onClick.AddListener([this] { OnLicenseCloseClicked(); });
    }
    RefreshLegalCanvasContent();
    SetActive(licenseCanvas.Get(), false);
    ShowMainMenu();
}

void MainMenuController::OnDestroy() {
    // Removes by handle just what this object added, leaving other listeners on the same buttons
    // in place. The lambdas hold a raw this, so one left behind would call into a destroyed
    // object.
    for (auto& [button, handle] : listeners_) {
        if (button) button->onClick.RemoveListener(handle);
    }
    listeners_.clear();
    if (auto* close = licenseCloseButton.Get()) close->onClick.RemoveListener(licenseCloseListener_);
    if (auto* field = nicknameField.Get()) field->onEndEdit.RemoveListener(nicknameListener_);
    if (localeSubscription_ != 0) MessageProvider::OnLocaleChanged().Remove(localeSubscription_);
    localeSubscription_ = 0;
}

void MainMenuController::OnLocaleChanged() {
    RefreshMenuButtonLabels();
    RefreshLanguageButton();
    RefreshLegalCanvasContent();
}

// Sets the reading direction together with the text, because a label may go from a right-to-left
// language to a left-to-right one when the locale changes.
void MainMenuController::SetLabel(Text* label, MessageKey key) {
    if (!label) return;
    label->SetText(MessageProvider::GetShapedTemplate(key));
    label->SetRightToLeftText(LocalizationManager::IsRTL());
}

void MainMenuController::RefreshMenuButtonLabels() {
    SetLabel(soloButtonLabel.Get(), MessageKey::Button_Solo);
    SetLabel(multiplayerButtonLabel.Get(), MessageKey::Button_Multiplayer);
    SetLabel(logOutButtonLabel.Get(), MessageKey::Button_LogOut);
    SetLabel(legalButtonLabel.Get(), MessageKey::Button_Legal);
    SetLabel(leaderboardsButtonLabel.Get(), MessageKey::Button_Leaderboards);
    SetLabel(settingsButtonLabel.Get(), MessageKey::Button_Settings);
    SetLabel(tutorialButtonLabel.Get(), MessageKey::Button_Tutorial);
    SetLabel(feedbackButtonLabel.Get(), MessageKey::Button_Feedback);
    SetLabel(deleteAccountButtonLabel.Get(), MessageKey::Button_DeleteAccount);
    // This label shows the language's own name, which RefreshLanguageButton writes, so just its
    // direction is updated here.
    if (auto* language = languageButtonLabel.Get()) language->SetRightToLeftText(LocalizationManager::IsRTL());
    RefreshMoreLabel();
}

void MainMenuController::RefreshLanguageButton() {
    if (auto* label = languageButtonLabel.Get()) label->SetText(LocalizationManager::GetDisplayName());
}

void MainMenuController::RefreshMoreLabel() {
    // The label names what the next click will do: an expanded panel offers Less, a folded one
    // More.
    SetLabel(moreToggleButtonLabel.Get(), isMoreExpanded ? MessageKey::Button_Less : MessageKey::Button_More);
}

// --- Showing the menu ------------------------------------------------------------------------------------------------

void MainMenuController::ShowMainMenu() {
    Log::Info("[MainMenu] ShowMainMenu called");
    // The running animation is tested as well, because a panel that is still folding already has
    // isMoreExpanded false while it keeps some of its height.
    if (isMoreExpanded || moreAnimation_.IsRunning()) CollapseMorePanelImmediate();
    SetActive(mainMenuCanvas.Get(), true);
    // SetState updates the back button, the title and the orientation. It does not call back into
    // this menu, so the two cannot loop.
    if (auto* navigation = navigationController.Get()) navigation->SetState(NavigationState::MainMenu);
}

void MainMenuController::OnAuthStateChanged() {
    Log::Info("[MainMenu] OnAuthStateChanged - refreshing UI state");
    // A sign-in may have brought the account's name: the field shows what is stored now.
    if (auto* field = nicknameField.Get(); field && !field->IsFocused()) {
        field->SetTextWithoutNotify(kelvo::platform::Preferences::Current().GetString(
            PreferenceKeys::UserNickname, PreferenceKeys::DefaultUserNickname));
    }
}

void MainMenuController::ReturnToMainMenu() {
    Log::Info("[MainMenu] Returning to main menu...");
    ShowMainMenu();
    if (auto* table = gameManager.Get()) {
        table->HideGameCanvas();
        table->HideMatchMakingCanvas();
    }
}

// --- Games -----------------------------------------------------------------------------------------------------------

void MainMenuController::OnPlayLocal() {
    PlayClick();
    Log::Info("[MainMenu] Starting local game...");
    // Clears an earlier failure first, so that an old message does not stay up beside the new
    // attempt.
    HideError();
    auto* table = gameManager.Get();
    if (!table) {
        ShowError(Message(MessageKey::Menu_GameManagerMissing));
        return;
    }
    // Reached only with a game manager present. The missing case has returned above with the menu
    // still on screen, so the player is not left without a screen.
    SetActive(mainMenuCanvas.Get(), false);
    table->StartGame(GameMode::Local);
}

void MainMenuController::OnPlayOnline() {
    PlayClick();
    Log::Info("[MainMenu] Starting online game...");
    HideError();
    auto* table = gameManager.Get();
    if (!table) {
        ShowError(Message(MessageKey::Menu_GameManagerMissing));
        return;
    }
    const auto& state = AuthRuntime::State();
    // Being signed in is not enough: an account whose e-mail is unverified gets the same message
    // as no account. Local play has no such condition.
    if (!state || !state->EmailVerified) {
        ShowError(Message(MessageKey::Auth_PleaseSignInFirst));
        return;
    }
    SetActive(mainMenuCanvas.Get(), false);
    table->StartGame(GameMode::Online);
}

void MainMenuController::ShowError(const std::string& text) {
    // Turns on both the canvas and the text object, as HideError turns both off. The warning at
    // the end is logged even when the scene has no error text.
    SetActive(connectionStatusCanvas.Get(), true);
    if (auto* error = errorMessageText.Get()) {
        error->SetText(text);
        error->SetRightToLeftText(LocalizationManager::IsRTL());
        SetActive(error->GetGameObject(), true);
    }
    Log::Warning("[MainMenu] " + text);
}

void MainMenuController::HideError() {
    if (auto* error = errorMessageText.Get()) SetActive(error->GetGameObject(), false);
    SetActive(connectionStatusCanvas.Get(), false);
}

// --- Account and nickname --------------------------------------------------------------------------------------------

void MainMenuController::OnLogOffClicked() {
    PlayClick();
    Log::Info("[MainMenu] Log-off requested");
    if (auto client = kelvo::platform::accounts::AccountServiceClientLocator::Current()) client->ForgetAllCredentials();
    // The shared account state is emptied before the menu comes back, so a click on online play
    // after log-off is refused by the check in OnPlayOnline.
    AuthRuntime::SetState(std::nullopt);
    auto& prefs = kelvo::platform::Preferences::Current();
    // Removes the stored device id and saves at once. The nickname preference is not touched, so
    // the name survives a log-off.
    prefs.DeleteKey(PreferenceKeys::DeviceCustomId);
    prefs.Save();
    ShowMainMenu();
    if (auto* navigation = navigationController.Get()) navigation->RefreshAuthUI();
}

void MainMenuController::OnNicknameChanged(const std::string& newNickname) {
    // A blank entry keeps the stored name, and the field itself is not reset here.
    if (kelvo::platform::IsNullOrWhiteSpace(newNickname)) return;
    auto& prefs = kelvo::platform::Preferences::Current();
    // Stored without outer spaces, so an entry of two spaces, Sam and a space is kept as Sam.
    prefs.SetString(PreferenceKeys::UserNickname, kelvo::platform::Trim(newNickname));
    prefs.Save();
    Log::Info("[MainMenu] Nickname saved: " + newNickname);
}

void MainMenuController::OnLanguageToggleClicked() {
    PlayClick();
    // No label is refreshed here: that is left to the locale subscription made in Start.
    LocalizationManager::CycleLanguage();
}

void MainMenuController::OnSettingsClicked() {
    PlayClick();
    Log::Info("[MainMenu] Opening default settings...");
    if (roomSettingsController) roomSettingsController->ShowAsDefaultSettings(mainMenuCanvas.Get());
}

// --- Web pages -------------------------------------------------------------------------------------------------------

std::string MainMenuController::BaseAddress() const {
    std::string base = websiteBaseAddress;
    // Guarantees one closing slash for the paths appended later: "site" becomes "site/", and
    // "site/" stays as it is. An empty base stays empty, so the result is then a bare path such as
    // "pages/rules.html".
    if (!base.empty() && base.back() != '/') base += '/';
    return base;
}

std::string MainMenuController::TutorialUrl() const {
    // English pages lie under "en/" and the other locales share the root. With the base "site/",
    // the locale "en" gives "site/en/pages/rules.html" and "fr" gives "site/pages/rules.html".
    return BaseAddress() + (LocalizationManager::CurrentLocale() == "en" ? "en/pages/rules.html" : "pages/rules.html");
}

std::string MainMenuController::FeedbackUrl() const {
    // The page's path is part of the message template, not of this code. The base is filled in
    // with its closing slash already present, so the template must not add another.
    return MessageFormatter::Format(MessageKey::Feedback_Url, "WebsiteBaseUrl", BaseAddress());
}

std::string MainMenuController::DeleteAccountUrl() const {
    return BaseAddress() + (LocalizationManager::CurrentLocale() == "en" ? "en/pages/delete-account.html"
                                                                         : "pages/delete-account.html");
}

void MainMenuController::OpenPage(const std::string& logPrefix, const std::string& url) {
    PlayClick();
    Log::Info(logPrefix + url);
    // A failure to open is reported with the address in the message, so the user can still reach
    // the page by hand.
    if (!kelvo::platform::services::WebOpener::Open(url)) ShowError(NoBrowserText(url));
}

std::string MainMenuController::NoBrowserText(const std::string& url) {
    // Not a catalogue message: the catalogue's keys are fixed, and this notice only our desktop build needs.
    const std::string locale = LocalizationManager::CurrentLocale();
    // Two locales have their own wording here, and the others fall through to English.
    if (locale == "fr") return "Impossible d'ouvrir un navigateur. Ouvrez cette adresse : " + url;
    if (locale == "da-latn") return "Ma9dernach nfet7o navigateur. 7el had l'adresse: " + url;
    return "No browser could be opened. Open this address: " + url;
}

void MainMenuController::OnTutorialClicked() { OpenPage("[MainMenu] Opening tutorial: ", TutorialUrl()); }
void MainMenuController::OnFeedbackClicked() { OpenPage("[MainMenu] Opening feedback: ", FeedbackUrl()); }
void MainMenuController::OnDeleteAccountClicked() {
    OpenPage("[MainMenu] Opening delete account: ", DeleteAccountUrl());
}

// --- The More panel --------------------------------------------------------------------------------------------------

void MainMenuController::PrepareMorePanel() {
    GameObject* panel = morePanel.Get();
    if (!panel) return;
    auto* group = panel->GetComponent<ui::CanvasGroup>();
    // The group and the mask are added when the scene has not placed them on the panel already, so
    // an existing component keeps its settings.
    if (!group) group = panel->AddComponent<ui::CanvasGroup>();
    if (!panel->GetComponent<ui::RectMask2D>()) panel->AddComponent<ui::RectMask2D>();
    moreGroup_ = group;
    // The panel has to be active for the layout to give it a size. It is therefore hidden through
    // zero alpha and made unclickable, instead of being switched off, until MeasureMorePanel has
    // run.
    SetActive(panel, true);
    group->alpha = 0;
    group->interactable = false;
    group->blocksRaycasts = false;
    StartRoutine(MeasureMorePanel());
}

host::Routine MainMenuController::MeasureMorePanel() {
    // One frame, so that the layout has run.
    co_await host::WaitForNextFrame{};
    // Read again after the wait, because the panel may have been destroyed during that frame.
    GameObject* panel = morePanel.Get();
    if (!panel) co_return;
    float height = panel->Transform().RectSize().y;
    for (const auto& component : panel->Components()) {
        auto* element = dynamic_cast<ui::ILayoutElement*>(component.get());
        // A LayoutElement is skipped because SetMorePanel writes its preferred height: measuring
        // it would read back a value this class had set rather than the size of the content.
        if (!element || dynamic_cast<ui::LayoutElement*>(component.get())) continue;
        // The first other layout component decides, and the loop ends there. If the rect is 40
        // high and that component prefers 220, the full height is 220; if it prefers 0, the 40
        // stays.
        if (float preferred = element->PreferredSize(1); preferred > 0) height = preferred;
        break;
    }
    morePanelFullHeight = height;
    // Folded only after the height has been stored, since folding sets the rect to zero and the
    // measure would be lost.
    SetMorePanel(0, 0);
    if (auto* group = moreGroup_.Get()) group->interactable = false;
    isMoreExpanded = false;
    RebuildMoreParent();
}

void MainMenuController::OnMoreToggleClicked() {
    PlayClick();
    if (!morePanel) return;
    // Flipped before the label and the animation read it, so both follow the new direction. A
    // click during an animation stops that one and starts the opposite.
    isMoreExpanded = !isMoreExpanded;
    RefreshMoreLabel();
    if (moreAnimation_.IsRunning()) StopRoutine(moreAnimation_);
    moreAnimation_ = StartRoutine(AnimateMorePanel(isMoreExpanded));
}

host::Routine MainMenuController::AnimateMorePanel(bool expand) {
    // Starts from the present values rather than from an end position, so a reversal does not
    // jump. A panel of full height 200 stopped at 120 folds from 120 to 0, over the whole
    // duration.
    const float startHeight = MorePanelHeight();
    const float startAlpha = MorePanelAlpha();
    const float targetHeight = expand ? morePanelFullHeight : 0;
    const float targetAlpha = expand ? 1 : 0;
    if (auto* group = moreGroup_.Get()) {
        // Not clickable while moving. Input comes back at the end, and only after unfolding.
        group->interactable = false;
        group->blocksRaycasts = false;
    }
    // The lower bound makes the loop run at least once even for a duration of zero or less. The
    // routine then waits a frame before it clears moreAnimation_, which OnMoreToggleClicked
    // assigns when it starts the routine.
    const float duration = std::max(morePanelAnimDuration, 0.01f);
    float elapsed = 0;
    while (elapsed < duration) {
        // Maps the elapsed share through the curve. At 0.15 of 0.3 seconds the curve is read at
        // 0.5, and if it returns 0.5 there, a panel unfolding from 0 to 200 stands at 100.
        const float k = morePanelAnimCurve.Evaluate(elapsed / duration);
        SetMorePanel(startHeight + (targetHeight - startHeight) * k, startAlpha + (targetAlpha - startAlpha) * k);
        RebuildMoreParent();
        elapsed += host::FrameClock::Current().DeltaTime();
        co_await host::WaitForNextFrame{};
    }
    // The loop ends without drawing the point where the time is used up, so the exact end values
    // are set here.
    SetMorePanel(targetHeight, targetAlpha);
    RebuildMoreParent();
    if (auto* group = moreGroup_.Get()) {
        group->interactable = expand;
        group->blocksRaycasts = expand;
    }
    moreAnimation_ = {};
}

void MainMenuController::CollapseMorePanelImmediate() {
    if (!morePanel || !moreGroup_) return;
    // The routine is stopped before the panel is folded, otherwise its next step would write an
    // intermediate height over the zero.
    if (moreAnimation_.IsRunning()) StopRoutine(moreAnimation_);
    moreAnimation_ = {};
    isMoreExpanded = false;
    RefreshMoreLabel();
    SetMorePanel(0, 0);
    moreGroup_->interactable = false;
    moreGroup_->blocksRaycasts = false;
    RebuildMoreParent();
}

float MainMenuController::MorePanelHeight() const { return morePanel ? morePanel->Transform().RectSize().y : 0; }
float MainMenuController::MorePanelAlpha() const { return moreGroup_ ? moreGroup_->alpha : 0; }

void MainMenuController::SetMorePanel(float height, float alpha) {
    if (GameObject* panel = morePanel.Get()) {
        panel->Transform().SetSizeWithCurrentAnchors(host::RectTransform::Axis::Vertical, height);
        // The preferred height is kept equal to the rect's height, so a parent layout that sizes
        // by preferred height does not undo the change.
        if (auto* element = panel->GetComponent<ui::LayoutElement>()) element->SetPreferredHeight(height);
    }
    if (auto* group = moreGroup_.Get()) group->alpha = alpha;
}

void MainMenuController::RebuildMoreParent() {
    GameObject* panel = morePanel.Get();
    // Rebuilt immediately, so what lies beside the panel in the parent's layout moves in the same
    // frame as the panel.
    if (panel && panel->Parent()) ui::LayoutRebuilder::ForceRebuildLayoutImmediate(panel->Parent()->Transform());
}

// --- The legal overlay ----------------------------------------------------------------------------------------------

void MainMenuController::RefreshLegalCanvasContent() {
    SetLabel(licenseCloseButtonLabel.Get(), MessageKey::Legal_CloseButton);
    if (auto* accept = acceptTermsLabel.Get())
        accept->SetText(MessageProvider::GetShapedTemplate(MessageKey::Legal_AcceptTerms));
    if (auto* terms = licenseText.Get()) {
        // A locale other than English takes the French text when there is one, and otherwise falls
        // back to the English text. The notice about missing configuration appears when neither
        // applies.
        if (LocalizationManager::CurrentLocale() != "en" && licenseTextAssetFrench) {
            terms->SetText(*licenseTextAssetFrench);
        } else if (licenseTextAssetEnglish) {
            terms->SetText(*licenseTextAssetEnglish);
        } else {
            terms->SetText(Message(MessageKey::Menu_LicenseNotConfigured));
        }
    }
}

void MainMenuController::ShowLicenseOverlay() {
    if (auto* banner = ConnectionStatusManager::Instance(); banner && banner->IsVisible()) {
        // Hidden in the name of whichever owner holds the banner now, because the overlay takes
        // over the screen no matter who wrote the message.
        banner->Hide(banner->GetCurrentOwner(), true);
    }
    SetActive(licenseCanvas.Get(), true);
    RefreshLegalCanvasContent();
    if (auto* close = licenseCloseButton.Get()) {
        // Replaced by its handle instead of added again, so opening the overlay several times
        // leaves one close handler, and OnDestroy still holds the handle that is in force.
        close->onClick.RemoveListener(licenseCloseListener_);
        licenseCloseListener_ = close->onClick.AddListener([this] { OnLicenseCloseClicked(); });
        close->SetInteractable(true);
    }
    SetActive(mainMenuCanvas.Get(), false);
    SetActive(titleObject.Get(), false);
    SetActive(backButton.Get(), false);
    SetActive(connectionStatusCanvas.Get(), false);
    if (auto* navigation = navigationController.Get()) navigation->HideSignInCanvas();
}

void MainMenuController::OnLicenseCloseClicked() {
    PlayClick();
    // Neither opening nor closing the overlay changes the navigation state, so the objects are
    // switched back directly, without SetState.
    SetActive(licenseCanvas.Get(), false);
    SetActive(mainMenuCanvas.Get(), true);
    SetActive(titleObject.Get(), true);
    SetActive(backButton.Get(), true);
}

void MainMenuController::OnAcceptTermsToggleChanged(bool) {}

void MainMenuController::PlayClick() {
    if (auto* sounds = SoundManager::Instance()) sounds->PlayClick();
}

}  // namespace kelvo_ui
