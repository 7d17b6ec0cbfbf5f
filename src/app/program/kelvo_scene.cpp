// The app's scene: every screen built in code and wired to the navigation and the main menu. The menus'
// canvases share one unit (a 1280 x 720 window shows them at one pixel a unit) and fit the window they have.
#include "app/program/kelvo_scene.h"

#include <algorithm>
#include <vector>

#include "app/logo/animated_logo.h"
#include "app/shell/engraving_rotator.h"
#include "app/shell/screen_orientation_controller.h"
#include "app/sign_in/tab_navigation.h"
#include "presentation/ui/scene_kit.h"
#include "presentation/ui/screen_fit.h"
#include "online/match_making.h"
#include "online/room_settings_controller.h"
#include "platform/host/color.h"
#include "platform/host/rect_transform.h"
#include "platform/resources/resources.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/shape_sprites.h"
#include "platform/ui/text.h"
#include "table/scene/table_scene.h"

namespace kelvo_app {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;
using namespace kelvo_ui::SceneKit;

namespace {

const Color kFelt = kelvo_ui::KelvoColorPalette::Screen::Felt;
const Color kFeltDark = Color::FromRgba32(0x14, 0x4A, 0x28);
const Color kGold = kelvo_ui::KelvoColorPalette::Screen::Gold;
const Color kLight = kelvo_ui::KelvoColorPalette::Screen::Light;
const Color kInk = kelvo_ui::KelvoColorPalette::Screen::Ink;
const Color kPanel = Color::FromRgba32(0x10, 0x3F, 0x22, 235);
const Color kQuiet = Color::FromRgba32(0xD9, 0xE4, 0xDC);
const Color kPlaceholder = Color::FromRgba32(0x90, 0x90, 0x90);

// A menu canvas, fitted to the window: the menus' column with the title above it and the banner and the
// back button below it need 880 x 720 units in a landscape window and 640 x 960 in a portrait one.
GameObject* MakeCanvas(Scene& scene, const std::string& name, int order) {
    GameObject* o = FittedCanvas(scene, name, {KelvoScene::LandscapeContentWidth, KelvoScene::LandscapeContentHeight},
                                 {KelvoScene::PortraitContentWidth, KelvoScene::PortraitContentHeight});
    o->GetComponent<ui::Canvas>()->SetSortingOrder(order);
    return o;
}

kelvo_ui::ScreenFit* FitOf(GameObject* canvas) { return canvas->GetComponent<kelvo_ui::ScreenFit>(); }

// The menus' texts keep to one line (a caller may let one wrap) and fill their box's height.
TextStyle MenuText(float size, Color color, ui::HorizontalAlignment align = ui::HorizontalAlignment::Center,
                   float insetX = 8) {
    return {size, color, align, {insetX, 0}, false};
}

ui::Text* MenuLabel(Scene& scene, GameObject* parent, const std::string& name, float size, Color color,
                    ui::HorizontalAlignment align = ui::HorizontalAlignment::Center, float insetX = 8) {
    return Label(scene, parent, name, "", MenuText(size, color, align, insetX));
}

ButtonStyle MenuLook(Color color = kGold, Color textColor = kInk, float textSize = 26) {
    return {color, MenuText(textSize, textColor)};
}

// A menu button placed from its parent's centre.
ui::Button* MenuButton(Scene& scene, GameObject* parent, const std::string& name, Vector2 position, Vector2 size,
                       Color color = kGold, Color textColor = kInk, float textSize = 26) {
    return MakeButton(scene, parent, name, {0.5f, 0.5f}, position, size, "", MenuLook(color, textColor, textSize));
}

// A white field with a grey placeholder; what is typed shows literally.
ui::InputField* MenuField(Scene& scene, GameObject* parent, const std::string& name, Vector2 position, Vector2 size) {
    ui::InputField* field = MakeField(scene, parent, name, {0.5f, 0.5f}, position, size, Color::White(),
                                      MenuText(22, kInk, ui::HorizontalAlignment::Left, 14));
    field->placeholder =
        MenuLabel(scene, field->GetGameObject(), "Placeholder", 22, kPlaceholder, ui::HorizontalAlignment::Left, 14);
    field->textComponent->SetRichText(false);
    return field;
}

// The banner strip's rules: the menu's error line sits where the banner's text does and covers it, and
// the banner's next text of its own ends it, so an old error never stays beside a newer message.
class MenuErrorLine final : public host::Component {
public:
    host::Ref<ui::Text> error;
    host::Ref<ui::Text> status;

protected:
    void Update() override {
        if (!error || !status) return;
        host::GameObject* line = error->GetGameObject();
        if (line->ActiveSelf()) {
            if (!armed_) {
                armed_ = true;
                seen_ = status->GetText();
            } else if (status->GetText() != seen_) {
                line->SetActive(false);
                armed_ = false;
            }
        } else {
            armed_ = false;
        }
        const bool showStatus = !line->ActiveSelf();
        if (status->Enabled() != showStatus) status->SetEnabled(showStatus);
        // The strip takes taps only for a link in its text; otherwise they reach what lies beneath (the
        // hand's cards at the table).
        const bool hasLink = status->GetText().find("<link=") != std::string::npos;
        if (status->RaycastTarget() != hasLink) status->SetRaycastTarget(hasLink);
    }

private:
    bool armed_ = false;
    std::string seen_;
};

// Puts an object of a menu canvas over the first shown of some boxes of another screen (the table's places
// for the back button and the banner), and back at its own place while none of them shows.
class FollowSlot final : public host::Component {
public:
    void Follow(GameObject* follower, const std::vector<GameObject*>& slots) {
        follower_ = follower;
        slots_.assign(slots.begin(), slots.end());
        host::RectTransform& t = follower->Transform();
        home_ = {t.AnchorMin(), t.AnchorMax(), t.Pivot(), t.SizeDelta(), t.AnchoredPosition()};
        Apply();
    }

protected:
    void OnEnable() override { Apply(); }
    void Update() override { Apply(); }

private:
    struct Place {
        Vector2 anchorMin, anchorMax, pivot, size, position;
    };

    void Apply() {
        if (!follower_) return;
        auto* canvas = GetComponent<ui::Canvas>();
        const float scale = canvas ? canvas->ScaleFactor() : 1;
        Place place = home_;
        for (const auto& slot : slots_) {
            if (!slot || !slot->ActiveInHierarchy() || scale <= 0) continue;
            const auto corners = slot->Transform().GetWorldCorners();
            const Vector2 low{std::min(corners[0].x, corners[2].x), std::min(corners[0].y, corners[2].y)};
            const Vector2 high{std::max(corners[0].x, corners[2].x), std::max(corners[0].y, corners[2].y)};
            place = {{0, 0},
                     {0, 0},
                     {0.5f, 0.5f},
                     {(high.x - low.x) / scale, (high.y - low.y) / scale},
                     {(low.x + high.x) / 2 / scale, (low.y + high.y) / 2 / scale}};
            break;
        }
        host::RectTransform& t = follower_->Transform();
        if (t.AnchorMin() != place.anchorMin || t.AnchorMax() != place.anchorMax)
            t.SetAnchors(place.anchorMin, place.anchorMax);
        if (t.Pivot() != place.pivot) t.SetPivot(place.pivot);
        if (t.SizeDelta() != place.size) t.SetSizeDelta(place.size);
        if (t.AnchoredPosition() != place.position) t.SetAnchoredPosition(place.position);
    }

    host::Ref<GameObject> follower_;
    std::vector<host::Ref<GameObject>> slots_;
    Place home_;
};

}  // namespace

void KelvoScene::DestroyAll(Scene& scene) {
    if (lobby_.matchMaking) {
        scene.Destroy(lobby_.matchMaking->GetGameObject());
        scene.ProcessDestroys();
        lobby_ = {};
    }
    scene.DestroyAll();
}

Vector2 KelvoScene::ScreenCentre(const GameObject& object) {
    return kelvo_ui::TableScene::TableSceneBuilder::ScreenCentre(object);
}

KelvoScene::KelvoScene(Scene& scene, const KelvoSceneSettings& settings) {
    ui::EventSystem::For(scene);

    // The engraving behind the menus: the felt with a gold frame.
    engravingCanvas_ = MakeCanvas(scene, "MenuEngravingCanvas", -10);
    Cover(scene, engravingCanvas_, "Felt", kFeltDark);
    GameObject* frame = Cover(scene, engravingCanvas_, "Frame", kGold, {24, 24})->GetGameObject();
    Cover(scene, frame, "Inner", kFelt, {3, 3});

    // The title items above the menus: the animated logo in the style the scene chose.
    titleCanvas_ = MakeCanvas(scene, "TitleItemCanvas", 5);
    GameObject* title = Box(scene, titleCanvas_, "Title", {0.5f, 1}, {0, -66}, {560, 120});
    logo_ = kelvo_ui::AnimatedLogo::Build(scene, title, {560, 120}, settings.logoStyle).controller;
    // In a narrow canvas the title moves down, clear of the language button and the version in the corner.
    host::Ref<GameObject> titleRef = title;
    FitOf(titleCanvas_)->OnArrange([titleRef](Vector2 size) {
        if (titleRef) titleRef->Transform().SetAnchoredPosition({0, size.x < 1000 ? -145.0f : -66.0f});
    });

    // The main menu.
    mainMenuCanvas_ = MakeCanvas(scene, "MainMenuCanvas", 10);
    GameObject* column = Box(scene, mainMenuCanvas_, "Column", {0.5f, 0.5f}, {0, 0}, {440, 720});
    ui::InputField* menuNickname = MenuField(scene, column, "Nickname", {0, 210}, {420, 48});
    menuNickname->SetCharacterLimit(kelvo_ui::NavigationController::NicknameCharacterLimit);
    quickGame_ = MenuButton(scene, column, "QuickGame", {0, 150}, {420, 54});
    multiplayer_ = MenuButton(scene, column, "Multiplayer", {0, 92}, {420, 54});
    settings_ = MenuButton(scene, column, "Settings", {0, 36}, {420, 50}, kQuiet);
    logOut_ = MenuButton(scene, column, "LogOut", {-106, -20}, {208, 44}, kQuiet, kInk, 22);
    ui::Button* menuLanguage = MenuButton(scene, column, "Language", {106, -20}, {208, 44}, kPanel, kLight, 22);
    more_ = MenuButton(scene, column, "MoreToggle", {0, -72}, {420, 40}, kPanel, kLight, 22);
    // The More panel unfolds downwards from under its toggle.
    GameObject* morePanel = scene.CreateObject("MorePanel", column);
    morePanel->Transform().SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    morePanel->Transform().SetPivot({0.5f, 1});
    morePanel->Transform().SetSizeDelta({420, 164});
    morePanel->Transform().SetAnchoredPosition({0, -96});
    ui::Button* rules = MenuButton(scene, morePanel, "GameRules", {0, 0}, {420, 36}, kQuiet, kInk, 22);
    ui::Button* feedback = MenuButton(scene, morePanel, "Feedback", {0, 0}, {420, 36}, kQuiet, kInk, 22);
    ui::Button* legal = MenuButton(scene, morePanel, "Legal", {0, 0}, {420, 36}, kQuiet, kInk, 22);
    ui::Button* deleteAccount = MenuButton(scene, morePanel, "DeleteAccount", {0, 0}, {420, 36}, kQuiet, kInk, 22);
    float y = -4;
    for (ui::Button* b : {rules, feedback, legal, deleteAccount}) {
        b->Transform()->SetAnchors({0.5f, 1}, {0.5f, 1});
        b->Transform()->SetPivot({0.5f, 1});
        b->Transform()->SetAnchoredPosition({0, y});
        y -= 40;
    }
    GameObject* version = Box(scene, mainMenuCanvas_, "Version", {1, 1}, {-110, -44}, {160, 30});
    ui::Text* versionText = MenuLabel(scene, version, "Text", 18, kQuiet, ui::HorizontalAlignment::Right);

    // The sign-in screen.
    signInCanvas_ = MakeCanvas(scene, "SignInCanvas", 10);
    GameObject* form = Box(scene, signInCanvas_, "Form", {0.5f, 0.5f}, {0, 0}, {440, 720});
    ui::Button* signInLanguage =
        MakeButton(scene, signInCanvas_, "Language", {1, 1}, {-110, -44}, {140, 40}, "", MenuLook(kPanel, kLight, 20));
    signUpNickname_ = MenuField(scene, form, "Nickname", {0, 160}, {420, 48});
    email_ = MenuField(scene, form, "Email", {0, 100}, {420, 48});
    password_ = MenuField(scene, form, "Password", {-28, 40}, {364, 48});
    ui::Button* eye = MenuButton(scene, form, "PasswordToggle", {184, 40}, {52, 48}, Color::White(), kInk, 26);
    // The eye button's mark: open while the password shows in clear.
    const host::Ref<ui::InputField> eyeField = password_;
    const host::Ref<ui::Text> eyeMark = ButtonLabel(*eye);
    OnEveryFrame(eye->GetGameObject(), [eyeField, eyeMark] {
        if (!eyeField || !eyeMark) return;
        const bool hidden = eyeField->GetContentType() == ui::InputField::ContentType::Password;
        const char* text = hidden ? "\xE2\x97\x8E" : "\xE2\x97\x89";  // ◎ hidden, ◉ shown
        if (eyeMark->GetText() != text) eyeMark->SetText(text);
    });
    GameObject* eyeIcon = Box(scene, eye->GetGameObject(), "Icon", {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* eyeImage = eyeIcon->AddComponent<ui::Image>();
    eyeImage->SetRaycastTarget(false);
    primary_ = MenuButton(scene, form, "Primary", {0, -30}, {420, 56});
    modeToggle_ = MenuButton(scene, form, "ModeToggle", {0, -96}, {420, 48}, kPanel, kLight, 22);
    // The form's keyboard order; the nickname only counts while it shows.
    auto* tab = form->AddComponent<kelvo_ui::UI::TabNavigation>();
    for (ui::Selectable* control : std::initializer_list<ui::Selectable*>{email_, password_, signUpNickname_, primary_}) {
        tab->tabOrder.emplace_back(control);
    }
    // The sign-in panel: the action link under the form's buttons, over the form's own fields. The form's
    // buttons are the screen's only account buttons, so the panel has none of its own here.
    GameObject* panelObject = Box(scene, form, "SignInPanel", {0.5f, 0.5f}, {0, -150}, {420, 40});
    panelObject->SetActive(false);
    signInPanel_ = panelObject->AddComponent<kelvo_ui::UI::Auth::SignInController>();
    ui::Text* actionLink = MenuLabel(scene, panelObject, "ActionLink", 22, kLight);
    actionLink->SetRaycastTarget(true);
    signInPanel_->actionLinkText = actionLink;
    signInPanel_->emailField = email_;
    signInPanel_->passwordField = password_;
    signInPanel_->nicknameField = signUpNickname_;
    panelObject->SetActive(true);
    signInCanvas_->SetActive(false);

    // The legal overlay.
    licenseCanvas_ = MakeCanvas(scene, "LicenseCanvas", 60);
    Cover(scene, licenseCanvas_, "Shade", Color::FromRgba32(0, 0, 0, 200))->SetRaycastTarget(true);
    GameObject* sheet = Box(scene, licenseCanvas_, "Sheet", {0.5f, 0.5f}, {0, 0}, {900, 600});
    Fill(sheet, kLight);
    GameObject* termsBox = Box(scene, sheet, "Terms", {0.5f, 1}, {0, -250}, {840, 460});
    auto* terms = termsBox->AddComponent<ui::Text>();
    terms->SetFontSize(19);
    terms->SetColor(kInk);
    terms->SetRichText(false);
    terms->SetRaycastTarget(false);
    // Two lines' height: the sentence wraps in the languages that say it at length.
    GameObject* acceptRow = Box(scene, sheet, "Accept", {0.5f, 0}, {-120, 50}, {600, 56});
    GameObject* box = Box(scene, acceptRow, "Toggle", {0, 0.5f}, {16, 0}, {28, 28});
    auto* acceptToggle = box->AddComponent<ui::Toggle>();
    acceptToggle->targetGraphic = Fill(box, kInk, true);
    GameObject* boxInside = Box(scene, box, "Inside", {0.5f, 0.5f}, {0, 0}, {22, 22});
    Fill(boxInside, Color::White());
    GameObject* check = Box(scene, box, "Check", {0.5f, 0.5f}, {0, 0}, {14, 14});
    acceptToggle->graphic = Fill(check, kFelt);
    ui::Text* acceptLabel = MenuLabel(scene, acceptRow, "Label", 18, kInk, ui::HorizontalAlignment::Left);
    acceptLabel->Transform()->SetOffsetMin({44, 0});
    acceptLabel->SetWordWrapping(true);
    ui::Button* close = MakeButton(scene, sheet, "Close", {1, 0}, {-130, 50}, {200, 48}, "", MenuLook());
    licenseCanvas_->SetActive(false);

    // The status banner, a strip along the bottom, over everything.
    GameObject* bannerCanvas = MakeCanvas(scene, "ConnectionStatusCanvas", 100);
    // As wide as the window less a margin on each side (1180 units in a 1280 x 720 window).
    GameObject* strip = Box(scene, bannerCanvas, "Strip", {0.5f, 0}, {0, 40}, {1180, 68});
    strip->Transform().SetAnchors({0, 0}, {1, 0});
    strip->Transform().SetSizeDelta({-2 * BannerMargin, 68});
    Fill(strip, Color(0, 0, 0, 0.9f));
    // The strip's texts stand right of the spinner.
    const auto stripText = [&scene, strip](const std::string& name, Color color) {
        ui::Text* text = MenuLabel(scene, strip, name, 24, color, ui::HorizontalAlignment::Center, 0);
        text->Transform()->SetOffsetMin({90, 4});
        text->Transform()->SetOffsetMax({-20, -4});
        return text;
    };
    ui::Text* statusText = stripText("StatusText", kLight);
    statusText->SetWordWrapping(true);
    // The menu's own errors, in the strip in place of the banner's text.
    ui::Text* errorText = stripText("ErrorText", kGold);
    errorText->SetBold(true);
    errorText->GetGameObject()->SetActive(false);
    auto* errorLine = bannerCanvas->AddComponent<MenuErrorLine>();
    errorLine->error = errorText;
    errorLine->status = statusText;
    // The spinner: a gold ring whose stroke fades towards its tail, turning while the banner is busy.
    GameObject* spinner = Box(scene, strip, "Spinner", {0, 0.5f}, {48, 0}, {40, 40});
    Fill(spinner, kGold)->SetSprite(ui::ShapeSprites::SpinnerArc(80, 12));
    spinner->AddComponent<kelvo_ui::EngravingRotator>()->rotationSpeed = 120;
    bannerCanvas->SetActive(false);
    banner_ = scene.CreateObject("ConnectionStatusManager")->AddComponent<kelvo_ui::ConnectionStatusManager>();
    banner_->connectionStatusCanvas = bannerCanvas;
    banner_->connectionStatusText = statusText;
    signInPanel_->connectionStatusManager = banner_;

    // The table: its canvas hidden until a game starts.
    kelvo_ui::TableScene::TableSceneBuilder tableScene(scene);
    table_ = tableScene.Table();
    gameCanvas_ = tableScene.Canvas();
    // At the table the banner shows between the trick and the top hand.
    bannerCanvas->AddComponent<FollowSlot>()->Follow(strip, {tableScene.BannerSlot()});
    gameCanvas_->SetActive(false);

    // The online lobby over the table's canvas and under the back button and the banner; the builder wires
    // it and the table to each other.
    kelvo_ui::LobbySceneOptions lobbyOptions;
    lobbyOptions.roomsClient = settings.roomsClient;
    lobbyOptions.applicationId = settings.accountFront.roomsApplicationId.empty()
                                     ? std::string(kelvo::platform::accounts::DefaultRoomsApplicationId)
                                     : settings.accountFront.roomsApplicationId;
    lobbyOptions.banner = banner_;
    lobbyOptions.table = table_;
    lobby_ = kelvo_ui::LobbySceneBuilder::Build(scene, lobbyOptions);
    lobby_.matchMakingCanvas->GetComponent<ui::Canvas>()->SetSortingOrder(20);
    // The settings panel also edits the defaults from the main menu, while the lobby's canvas is hidden:
    // it gets a canvas of its own, on the lobby's reference, over the menus and the lobby.
    if (lobby_.settingsPanel) {
        GameObject* settingsCanvas = MakeCanvas(scene, "RoomSettingsCanvas", 30);
        kelvo_ui::LobbySceneBuilder::FitToLobbyUnits(*FitOf(settingsCanvas));
        lobby_.settingsPanel->GetGameObject()->SetParent(settingsCanvas, false);
    }

    // The back button in every state: bottom right, above the banner strip, where neither the menus nor
    // the table put anything.
    GameObject* backCanvas = MakeCanvas(scene, "BackButtonCanvas", 50);
    back_ = MakeButton(scene, backCanvas, "BackButton", {1, 0}, {-72, 112}, {64, 48}, "\xE2\x97\x80",  // ◀
                       MenuLook(kPanel, kLight, 28));
    // On the desktop, Escape is the back button.
    OnEveryFrame(backCanvas, [button = host::Ref<ui::Button>(back_)] {
        auto* events = ui::EventSystem::Current();
        if (button && events && events->GetKeyDown(ui::Key::Escape) && button->IsActiveAndEnabled()) {
            button->onClick.Invoke();
        }
    });
    // At the table it stands in the place the table keeps for it.
    backCanvas->AddComponent<FollowSlot>()->Follow(back_->GetGameObject(), tableScene.BackButtonSlots());

    // The controllers, woken once everything they point at exists.
    GameObject* navigationObject = scene.CreateObject("Navigation");
    navigationObject->SetActive(false);
    auto* orientation = navigationObject->AddComponent<kelvo_ui::ScreenOrientationController>();
    // The menu starts first: its own showing of the menu comes before the first flow may cover it with
    // the sign-in screen.
    menu_ = navigationObject->AddComponent<kelvo_ui::MainMenuController>();
    navigation_ = navigationObject->AddComponent<kelvo_ui::NavigationController>();

    kelvo_ui::NavigationController& n = *navigation_;
    n.gameManager = table_;
    n.connectionStatusManager = banner_;
    n.screenOrientationController = orientation;
    n.mainMenuController = menu_;
    n.mainMenuCanvas = mainMenuCanvas_;
    n.gameCanvas = gameCanvas_;
    n.matchMaking = lobby_.matchMaking;
    n.matchMakingCanvas = lobby_.matchMakingCanvas;
    n.lobbyCanvas = lobby_.lobbyCanvas;
    n.titleItemCanvas = titleCanvas_;
    n.menuEngravingCanvas = engravingCanvas_;
    n.signInCanvas = signInCanvas_;
    n.backButton = back_;
    n.emailField = email_;
    n.passwordField = password_;
    n.nicknameField = signUpNickname_;
    n.signInEmailButton = primary_;
    n.signUpEmailButton = modeToggle_;
    n.passwordToggleButton = eye;
    n.signInLanguageToggleButton = signInLanguage;
    n.primaryActionButtonLabel = ButtonLabel(*primary_);
    n.toggleButtonLabel = ButtonLabel(*modeToggle_);
    n.signInLanguageButtonLabel = ButtonLabel(*signInLanguage);
    n.passwordToggleIcon = eyeImage;
    n.signInController = signInPanel_;
    n.websiteBaseAddress = settings.websiteBaseAddress;
    n.accountFront = settings.accountFront;
    n.displayNameCheck = settings.displayNameCheck;
    table_->navigationController = navigation_;
    lobby_.matchMaking->navigationController = navigation_;

    kelvo_ui::MainMenuController& m = *menu_;
    m.gameManager = table_;
    m.navigationController = navigation_;
    m.playLocalButton = quickGame_;
    m.playOnlineButton = multiplayer_;
    m.roomSettingsController = lobby_.settingsPanel;
    m.logOffButton = logOut_;
    m.settingsButton = settings_;
    m.languageToggleButton = menuLanguage;
    m.tutorialButton = rules;
    m.feedbackButton = feedback;
    m.moreToggleButton = more_;
    m.deleteAccountButton = deleteAccount;
    m.licenseCloseButton = close;
    m.mainMenuCanvas = mainMenuCanvas_;
    m.connectionStatusCanvas = bannerCanvas;
    m.morePanel = morePanel;
    m.licenseCanvas = licenseCanvas_;
    m.titleObject = titleCanvas_;
    m.backButton = back_->GetGameObject();
    m.nicknameField = menuNickname;
    m.versionText = versionText;
    m.errorMessageText = errorText;
    m.settingsButtonLabel = ButtonLabel(*settings_);
    m.languageButtonLabel = ButtonLabel(*menuLanguage);
    m.soloButtonLabel = ButtonLabel(*quickGame_);
    m.multiplayerButtonLabel = ButtonLabel(*multiplayer_);
    m.logOutButtonLabel = ButtonLabel(*logOut_);
    m.legalButtonLabel = ButtonLabel(*legal);
    m.tutorialButtonLabel = ButtonLabel(*rules);
    m.feedbackButtonLabel = ButtonLabel(*feedback);
    m.moreToggleButtonLabel = ButtonLabel(*more_);
    m.deleteAccountButtonLabel = ButtonLabel(*deleteAccount);
    m.licenseText = terms;
    m.licenseCloseButtonLabel = ButtonLabel(*close);
    m.acceptTermsLabel = acceptLabel;
    m.acceptTermsToggle = acceptToggle;
    acceptToggle->onValueChanged.AddListener([menu = menu_](bool on) { menu->OnAcceptTermsToggleChanged(on); });
    m.licenseTextAssetEnglish = kelvo::platform::Resources::LoadText("Legal/terms_en");
    m.licenseTextAssetFrench = kelvo::platform::Resources::LoadText("Legal/terms_fr");
    m.websiteBaseAddress = settings.websiteBaseAddress;
    m.accountFront = settings.accountFront;
    // The legal button has no handler of the menu's own: the scene opens the overlay with it.
    legal->onClick.AddListener([menu = menu_] { menu->ShowLicenseOverlay(); });

    navigationObject->SetActive(true);
}

}  // namespace kelvo_app
