// The app's scene built in code: the menu engraving and title items (the animated logo), the main menu
// with its More panel, the sign-in screen with its form, its action link and its Tab order, the legal overlay, the status banner with its spinner, the table's
// canvas and controller, and the back button, with the navigation and the main menu wired to them. The
// program and the tests build the same scene through it; the lobby's canvases are added to it later.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/logo/logo_animation_controller.h"
#include "app/navigation/main_menu_controller.h"
#include "app/navigation/navigation_controller.h"
#include "presentation/messages/connection_status_manager.h"
#include "app/sign_in/sign_in_controller.h"
#include "online/lobby_scene_builder.h"
#include "platform/host/game_object.h"
#include "platform/host/scene.h"
#include "platform/host/vector2.h"
#include "platform/tasks/task.h"
#include "platform/ui/controls.h"
#include "platform/ui/input_field.h"
#include "table/game_manager.h"

namespace kelvo_app {

struct KelvoSceneSettings {
    std::string websiteBaseAddress;
    kelvo_ui::AccountFrontSettings accountFront;
    // The display-name check (none: the backend client's).
    std::function<kelvo::platform::Task<bool>(const std::string&)> displayNameCheck;
    // The style of the title's animated logo: the text logo turning between its French and Arabic forms.
    kelvo_ui::LogoAnimationType logoStyle = kelvo_ui::LogoAnimationType::CardFlipShuffle;
    // The lobby's rooms client; none: the installed one (RoomsClientLocator) when the lobby needs it.
    kelvo::platform::IRoomsServiceClient* roomsClient = nullptr;
};

class KelvoScene {
public:
    // The menus' canvases scale by the largest factor at which this much of their units fits the window
    // (a square window counts as landscape); a 1280 x 720 window shows them at one pixel a unit.
    static constexpr float LandscapeContentWidth = 880;
    static constexpr float LandscapeContentHeight = 720;
    static constexpr float PortraitContentWidth = 640;
    static constexpr float PortraitContentHeight = 960;
    // The status banner's strip keeps this much of the window free on each side.
    static constexpr float BannerMargin = 50;

    KelvoScene(kelvo::platform::host::Scene& scene, const KelvoSceneSettings& settings);

    kelvo_ui::NavigationController* Navigation() const { return navigation_; }
    kelvo_ui::MainMenuController* Menu() const { return menu_; }
    kelvo_ui::ConnectionStatusManager* Banner() const { return banner_; }
    kelvo_ui::GameManager* Table() const { return table_; }
    kelvo_ui::UI::Auth::SignInController* SignInPanel() const { return signInPanel_; }
    kelvo_ui::LogoAnimationController* Logo() const { return logo_; }
    // The online lobby as built: its MatchMaking, pages, lists and settings panel.
    const kelvo_ui::LobbyScene& Lobby() const { return lobby_; }
    kelvo::platform::ui::Button* MultiplayerButton() const { return multiplayer_; }
    kelvo::platform::ui::Button* SettingsButton() const { return settings_; }

    kelvo::platform::host::GameObject* MainMenuCanvas() const { return mainMenuCanvas_; }
    kelvo::platform::host::GameObject* SignInCanvas() const { return signInCanvas_; }
    kelvo::platform::host::GameObject* GameCanvas() const { return gameCanvas_; }
    kelvo::platform::host::GameObject* LicenseCanvas() const { return licenseCanvas_; }
    kelvo::platform::host::GameObject* TitleCanvas() const { return titleCanvas_; }
    kelvo::platform::host::GameObject* EngravingCanvas() const { return engravingCanvas_; }

    kelvo::platform::ui::InputField* EmailField() const { return email_; }
    kelvo::platform::ui::InputField* PasswordField() const { return password_; }
    kelvo::platform::ui::InputField* SignUpNicknameField() const { return signUpNickname_; }
    kelvo::platform::ui::Button* PrimaryButton() const { return primary_; }
    kelvo::platform::ui::Button* ModeToggleButton() const { return modeToggle_; }
    kelvo::platform::ui::Button* QuickGameButton() const { return quickGame_; }
    kelvo::platform::ui::Button* LogOutButton() const { return logOut_; }
    kelvo::platform::ui::Button* MoreButton() const { return more_; }
    kelvo::platform::ui::Button* BackButton() const { return back_; }

    // Destroys every object of the scene, the lobby before the table: the lobby's match controller writes
    // its last checkpoint through the table, so the other order would have to drop it without clean-up.
    void DestroyAll(kelvo::platform::host::Scene& scene);

    // The screen point at the centre of an object's drawn rectangle.
    static kelvo::platform::host::Vector2 ScreenCentre(const kelvo::platform::host::GameObject& object);

private:
    kelvo_ui::NavigationController* navigation_ = nullptr;
    kelvo_ui::MainMenuController* menu_ = nullptr;
    kelvo_ui::ConnectionStatusManager* banner_ = nullptr;
    kelvo_ui::GameManager* table_ = nullptr;
    kelvo_ui::UI::Auth::SignInController* signInPanel_ = nullptr;
    kelvo_ui::LogoAnimationController* logo_ = nullptr;
    kelvo_ui::LobbyScene lobby_;
    kelvo::platform::ui::Button* multiplayer_ = nullptr;
    kelvo::platform::ui::Button* settings_ = nullptr;
    kelvo::platform::host::GameObject* mainMenuCanvas_ = nullptr;
    kelvo::platform::host::GameObject* signInCanvas_ = nullptr;
    kelvo::platform::host::GameObject* gameCanvas_ = nullptr;
    kelvo::platform::host::GameObject* licenseCanvas_ = nullptr;
    kelvo::platform::host::GameObject* titleCanvas_ = nullptr;
    kelvo::platform::host::GameObject* engravingCanvas_ = nullptr;
    kelvo::platform::ui::InputField* email_ = nullptr;
    kelvo::platform::ui::InputField* password_ = nullptr;
    kelvo::platform::ui::InputField* signUpNickname_ = nullptr;
    kelvo::platform::ui::Button* primary_ = nullptr;
    kelvo::platform::ui::Button* modeToggle_ = nullptr;
    kelvo::platform::ui::Button* quickGame_ = nullptr;
    kelvo::platform::ui::Button* logOut_ = nullptr;
    kelvo::platform::ui::Button* more_ = nullptr;
    kelvo::platform::ui::Button* back_ = nullptr;
};

}  // namespace kelvo_app
