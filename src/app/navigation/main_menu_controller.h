// The scene object behind the main menu: quick game against the bots, online play, log-off, the language
// button, the nickname, the default room settings, the web pages, the foldable More panel, the version and
// the legal-notice overlay. Screen states belong to the navigation; the menu asks it to change them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/navigation/navigation_controller.h"
#include "online/i_default_settings_panel.h"
#include "platform/host/animation_curve.h"
#include "platform/host/component.h"
#include "platform/host/game_object.h"
#include "platform/host/rect_transform.h"
#include "platform/host/ref.h"
#include "platform/host/routine.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/controls.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "table/game_manager.h"

namespace kelvo_ui {

class MainMenuController final : public kelvo::platform::host::Component {
public:
    template <class T>
    using Ref = kelvo::platform::host::Ref<T>;
    using GameObject = kelvo::platform::host::GameObject;
    using Button = kelvo::platform::ui::Button;
    using Text = kelvo::platform::ui::Text;

    // --- Scene references (each may be missing) -----------------------------------------------------------
    Ref<GameManager> gameManager;
    Ref<NavigationController> navigationController;
    IDefaultSettingsPanel* roomSettingsController = nullptr;
    Ref<Button> playLocalButton, playOnlineButton, logOffButton, settingsButton, languageToggleButton, tutorialButton,
        feedbackButton, moreToggleButton, deleteAccountButton, licenseCloseButton;
    Ref<GameObject> mainMenuCanvas, connectionStatusCanvas, morePanel, licenseCanvas, titleObject, backButton;
    Ref<kelvo::platform::ui::InputField> nicknameField;
    Ref<Text> versionText, errorMessageText, settingsButtonLabel, languageButtonLabel, soloButtonLabel,
        multiplayerButtonLabel, logOutButtonLabel, legalButtonLabel, leaderboardsButtonLabel, tutorialButtonLabel,
        feedbackButtonLabel, moreToggleButtonLabel, deleteAccountButtonLabel, licenseText, licenseCloseButtonLabel;
    Ref<Text> acceptTermsLabel;
    Ref<kelvo::platform::ui::Toggle> acceptTermsToggle;
    // The terms texts (none: not configured).
    std::optional<std::string> licenseTextAssetEnglish, licenseTextAssetFrench;
    std::string licenseVersionOverride;

    // The web site's base address, for the pages.
    std::string websiteBaseAddress;
    AccountFrontSettings accountFront;

    // --- The More panel ---------------------------------------------------------------------------------
    float morePanelAnimDuration = 0.3f;
    kelvo::platform::host::AnimationCurve morePanelAnimCurve = kelvo::platform::host::AnimationCurve::EaseInOut();
    float morePanelFullHeight = 0;
    bool isMoreExpanded = false;

    // --- Handlers -----------------------------------------------------------------------------------------
    void OnPlayLocal();
    void OnPlayOnline();
    void OnLogOffClicked();
    void OnSettingsClicked();
    void OnTutorialClicked();
    void OnFeedbackClicked();
    void OnDeleteAccountClicked();
    void OnMoreToggleClicked();
    void OnLanguageToggleClicked();
    void OnNicknameChanged(const std::string& newNickname);
    void ShowMainMenu();
    void OnAuthStateChanged();
    void ShowLicenseOverlay();
    void ReturnToMainMenu();
    void OnLicenseCloseClicked();
    void OnAcceptTermsToggleChanged(bool isOn);

    // The pages for the current locale.
    std::string TutorialUrl() const;
    std::string FeedbackUrl() const;
    std::string DeleteAccountUrl() const;

    void ShowError(const std::string& text);
    void HideError();
    void RefreshMenuButtonLabels();
    void RefreshLanguageButton();
    void RefreshLegalCanvasContent();
    // The panel's present height and alpha (0, 0 without a panel).
    float MorePanelHeight() const;
    float MorePanelAlpha() const;
    bool IsMoreAnimating() const { return moreAnimation_.IsRunning(); }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void OnLocaleChanged();
    void PrepareMorePanel();
    kelvo::platform::host::Routine MeasureMorePanel();
    kelvo::platform::host::Routine AnimateMorePanel(bool expand);
    void CollapseMorePanelImmediate();
    void RefreshMoreLabel();
    void SetMorePanel(float height, float alpha);
    void RebuildMoreParent();
    void OpenPage(const std::string& logPrefix, const std::string& url);
    // Where no browser could be started: says so, with the address to open by hand.
    static std::string NoBrowserText(const std::string& url);
    std::string BaseAddress() const;
    static void SetLabel(Text* label, MessageKey key);
    static void PlayClick();

    int localeSubscription_ = 0;
    int licenseCloseListener_ = 0;
    // The handlers this menu added, removed when it goes (the buttons may outlive it).
    std::vector<std::pair<Ref<Button>, int>> listeners_;
    int nicknameListener_ = 0;
    kelvo::platform::host::RoutineHandle moreAnimation_;
    Ref<kelvo::platform::ui::CanvasGroup> moreGroup_;
};

}  // namespace kelvo_ui
