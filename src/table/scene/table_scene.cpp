// Builds the table screen.
#include "table/scene/table_scene.h"

#include "platform/host/application_state.h"
#include "platform/host/rect_transform.h"
#include "platform/resources/resources.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/controls.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/text.h"
#include "table/button_handler.h"
#include "table/pieces/card_animation_controller.h"
#include "table/pieces/kelvo_color_palette.h"
#include "table/pieces/player_area_layout_controller.h"
#include "table/pieces/player_indicators_controller.h"
#include "table/pieces/singing_icon_animation_controller.h"

namespace kelvo_ui::TableScene {

using kelvo::platform::host::Color;
using kelvo::platform::host::Component;
using kelvo::platform::host::GameObject;
using kelvo::platform::host::Quaternion;
using kelvo::platform::host::RectTransform;
using kelvo::platform::host::Scene;
using kelvo::platform::host::Vector2;
namespace ui = kelvo::platform::ui;

namespace {

const Color kFelt = Color::FromRgba32(0x1E, 0x6B, 0x3A);
const Color kFeltDark = Color::FromRgba32(0x17, 0x55, 0x2E);
const Color kPanel = Color::FromRgba32(0x10, 0x3F, 0x22, 230);
const Color kLight = Color::FromRgba32(0xF4, 0xF1, 0xE8);
const Color kButton = Color::FromRgba32(0xF2, 0xC1, 0x4E);

// Keeps the whole reference rectangle on screen whatever the window's shape: a window wider than the
// reference matches its height, a narrower one its width.
class FitReferenceToScreen final : public Component {
public:
    ui::CanvasScaler* scaler = nullptr;

protected:
    void Awake() override { Fit(); }
    void Update() override { Fit(); }

private:
    void Fit() {
        if (!scaler) return;
        auto& app = kelvo::platform::host::ApplicationState::Current();
        const float w = static_cast<float>(app.ScreenWidth());
        const float h = static_cast<float>(app.ScreenHeight());
        if (w <= 0 || h <= 0) return;
        const float match = w / h > TableSceneBuilder::ReferenceWidth / TableSceneBuilder::ReferenceHeight ? 1.0f : 0.0f;
        if (scaler->matchWidthOrHeight != match) {
            scaler->matchWidthOrHeight = match;
            if (auto* canvas = GetComponent<ui::Canvas>()) canvas->UpdateRootRect();
        }
    }
};

// Shows an object while another one is shown (the result text's backdrop, which the controller does not
// know of).
class ShowWith final : public Component {
public:
    void Follow(GameObject* follower, GameObject* leader) {
        follower_ = follower;
        leader_ = leader;
    }

protected:
    void Update() override {
        if (follower_ && leader_ && follower_->ActiveSelf() != leader_->ActiveSelf()) {
            follower_->SetActive(leader_->ActiveSelf());
        }
    }

private:
    kelvo::platform::host::Ref<GameObject> follower_;
    kelvo::platform::host::Ref<GameObject> leader_;
};

GameObject* Box(Scene& scene, GameObject* parent, const std::string& name, Vector2 anchor, Vector2 position, Vector2 size) {
    GameObject* o = scene.CreateObject(name, parent);
    RectTransform& t = o->Transform();
    t.SetAnchors(anchor, anchor);
    t.SetPivot({0.5f, 0.5f});
    t.SetSizeDelta(size);
    t.SetAnchoredPosition(position);
    return o;
}

ui::Image* Fill(GameObject* o, Color color, bool raycast = false) {
    auto* image = o->AddComponent<ui::Image>();
    image->SetColor(color);
    image->SetRaycastTarget(raycast);
    return image;
}

void Stretch(GameObject* o, float inset = 0) {
    o->Transform().SetAnchors({0, 0}, {1, 1});
    o->Transform().SetSizeDelta({-2 * inset, -2 * inset});
    o->Transform().SetAnchoredPosition({0, 0});
}

ui::Text* Label(Scene& scene, GameObject* parent, const std::string& name, const std::string& text, float size,
                Color color, ui::HorizontalAlignment align = ui::HorizontalAlignment::Center) {
    GameObject* o = scene.CreateObject(name, parent);
    Stretch(o, 6);
    auto* t = o->AddComponent<ui::Text>();
    t->SetText(text);
    t->SetFontSize(size);
    t->SetColor(color);
    t->SetAlignment(align, ui::VerticalAlignment::Middle);
    t->SetRaycastTarget(false);
    return t;
}

ui::Button* MakeButton(Scene& scene, GameObject* parent, const std::string& name, const std::string& caption,
                       Vector2 anchor, Vector2 position, Vector2 size) {
    GameObject* o = Box(scene, parent, name, anchor, position, size);
    auto* image = Fill(o, kButton, true);
    auto* button = o->AddComponent<ui::Button>();
    button->targetGraphic = image;
    Label(scene, o, "Label", caption, 26, Color::FromRgba32(0x20, 0x20, 0x20));
    return button;
}

ui::Toggle* MakeToggle(Scene& scene, GameObject* parent, const std::string& name, const std::string& caption,
                       Vector2 anchor, Vector2 position) {
    GameObject* o = Box(scene, parent, name, anchor, position, {330, 48});
    auto* back = Fill(o, kPanel, true);
    auto* toggle = o->AddComponent<ui::Toggle>();
    toggle->targetGraphic = back;
    GameObject* box = Box(scene, o, "Box", {0, 0.5f}, {28, 0}, {32, 32});
    Fill(box, kLight);
    GameObject* check = Box(scene, box, "Checkmark", {0.5f, 0.5f}, {0, 0}, {20, 20});
    toggle->graphic = Fill(check, kelvo_ui::KelvoColorPalette::Accent::Success);
    GameObject* text = Box(scene, o, "LabelArea", {0, 0.5f}, {195, 0}, {270, 48});
    Label(scene, text, "Label", caption, 22, kLight, ui::HorizontalAlignment::Left);
    toggle->SetIsOnWithoutNotify(false);
    return toggle;
}

// A hand area: a row (bottom, top) or a column (sides) that the layout controller keeps centred and
// compressed, with its inactive anchor child for the trick collection.
GameObject* HandArea(Scene& scene, GameObject* parent, const std::string& name, Vector2 anchor, Vector2 position,
                     bool row, RectTransform*& anchorOut) {
    const float step = row ? 81.0f : 48.0f;
    GameObject* area = Box(scene, parent, name, anchor, position, row ? Vector2{1000, 160} : Vector2{170, 560});
    ui::HorizontalOrVerticalLayoutGroup* group = nullptr;
    if (row) {
        group = area->AddComponent<ui::HorizontalLayoutGroup>();
        group->spacing = step - TableSceneBuilder::CardWidth;
    } else {
        group = area->AddComponent<ui::VerticalLayoutGroup>();
        group->spacing = step - TableSceneBuilder::CardHeight;
    }
    group->childAlignment = ui::TextAnchor::MiddleCenter;
    group->childForceExpandWidth = false;
    group->childForceExpandHeight = false;
    auto* layout = area->AddComponent<GameTable::PlayerAreaLayoutController>();
    layout->orientation = row ? GameTable::LayoutOrientation::Horizontal : GameTable::LayoutOrientation::Vertical;
    GameObject* handAnchor = Box(scene, area, "HandAnchor", {0.5f, 0.5f}, {0, 0}, {10, 10});
    handAnchor->SetActive(false);
    anchorOut = &handAnchor->Transform();
    return area;
}

// One seat's bar: name, bid, the turn bar along its foot, the row of sung suits, and the point a newly
// sung icon flies from.
std::shared_ptr<GameTable::PlayerIndicatorsController::Bar> SeatBar(Scene& scene, GameObject* parent,
                                                                  const std::string& name, Vector2 anchor,
                                                                  Vector2 position) {
    auto bar = std::make_shared<GameTable::PlayerIndicatorsController::Bar>();
    GameObject* o = Box(scene, parent, name, anchor, position, {300, 84});
    Fill(o, kPanel);
    GameObject* nameBox = Box(scene, o, "Name", {0, 1}, {110, -24}, {210, 40});
    bar->nameLabel = Label(scene, nameBox, "Text", "", 24, kLight, ui::HorizontalAlignment::Left);
    GameObject* bidBox = Box(scene, o, "Bid", {1, 1}, {-42, -24}, {80, 40});
    bar->engagementLabel = Label(scene, bidBox, "Text", "", 26, kelvo_ui::KelvoColorPalette::Accent::Gold,
                                 ui::HorizontalAlignment::Right);
    bidBox->GetComponentInChildren<ui::Text>()->SetBold(true);
    GameObject* icons = Box(scene, o, "SungColors", {0, 0}, {110, 28}, {200, 36});
    auto* row = icons->AddComponent<ui::HorizontalLayoutGroup>();
    row->spacing = 4;
    row->childAlignment = ui::TextAnchor::MiddleLeft;
    row->childForceExpandWidth = row->childForceExpandHeight = false;
    bar->colorsRoot = &icons->Transform();
    GameObject* selector = Box(scene, o, "SelectorPoint", {1, 0}, {-30, 28}, {36, 36});
    bar->colorSelector = &selector->Transform();
    GameObject* turn = scene.CreateObject("TurnBar", o);
    turn->Transform().SetAnchors({0, 0}, {1, 0});
    turn->Transform().SetPivot({0, 0});
    turn->Transform().SetSizeDelta({0, 6});
    turn->Transform().SetAnchoredPosition({0, 0});
    bar->progressImage = Fill(turn, kelvo_ui::KelvoColorPalette::Player::CurrentTurn);
    bar->_progressRectTransform = &turn->Transform();
    turn->SetActive(false);
    return bar;
}

}  // namespace

TableSceneBuilder::TableSceneBuilder(Scene& scene) : scene_(scene) {
    ui::EventSystem::For(scene);

    canvas_ = scene.CreateObject("GameCanvas");
    auto* root = canvas_->AddComponent<ui::Canvas>();
    auto* scaler = canvas_->AddComponent<ui::CanvasScaler>();
    scaler->uiScaleMode = ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {ReferenceWidth, ReferenceHeight};
    canvas_->AddComponent<FitReferenceToScreen>()->scaler = scaler;
    (void)root;

    // The felt fills the window; the reference rectangle sits centred on it.
    GameObject* felt = scene.CreateObject("Felt", canvas_);
    Stretch(felt);
    Fill(felt, kFeltDark);
    GameObject* table = Box(scene, canvas_, "Table", {0.5f, 0.5f}, {0, 0}, {ReferenceWidth, ReferenceHeight});
    Fill(table, kFelt);
    GameObject* middle = Box(scene, table, "Middle", {0, 0}, {960, 560}, {520, 440});
    Fill(middle, kFeltDark);

    // Hands, Bottom, Right, Top, Left.
    RectTransform* handAnchors[4] = {};
    // Positions are centres in the 1920 x 1080 reference, from its lower left.
    GameObject* bottom = HandArea(scene, table, "PlayerBottomHand", {0, 0}, {960, 96}, true, handAnchors[0]);
    GameObject* right = HandArea(scene, table, "PlayerRightHand", {0, 0}, {1810, 470}, false, handAnchors[1]);
    GameObject* top = HandArea(scene, table, "PlayerTopHand", {0, 0}, {960, 984}, true, handAnchors[2]);
    GameObject* left = HandArea(scene, table, "PlayerLeftHand", {0, 0}, {110, 470}, false, handAnchors[3]);

    // The trick: one played area per seat, which is also where a played card slides to.
    const Vector2 cardSize{CardWidth, CardHeight};
    GameObject* played[4] = {
        Box(scene, middle, "Bottom", {0.5f, 0.5f}, {0, -110}, cardSize),
        Box(scene, middle, "Right", {0.5f, 0.5f}, {150, 0}, cardSize),
        Box(scene, middle, "Top", {0.5f, 0.5f}, {0, 110}, cardSize),
        Box(scene, middle, "Left", {0.5f, 0.5f}, {-150, 0}, cardSize),
    };

    // The last trick, small, in play order.
    GameObject* lastPanel = Box(scene, table, "LastTrick", {0, 0}, {190, 820}, {340, 150});
    Fill(lastPanel, kPanel);
    GameObject* lastTitle = Box(scene, lastPanel, "Title", {0.5f, 1}, {0, -16}, {320, 30});
    Label(scene, lastTitle, "Text", "Last trick", 20, kLight);
    GameObject* lastRow = Box(scene, lastPanel, "Slots", {0.5f, 0}, {0, 58}, {320, 100});
    GameObject* lastSlots[4];
    for (int i = 0; i < 4; ++i) {
        lastSlots[i] = Box(scene, lastRow, "LastPlayed" + std::to_string(i + 1), {0.5f, 0.5f},
                           {-120.0f + 80.0f * static_cast<float>(i), 0}, cardSize);
        lastSlots[i]->Transform().SetLocalScale({0.45f, 0.45f, 1});
    }

    // Scores, contract and trump, top right.
    GameObject* info = Box(scene, table, "RoundInfo", {0, 0}, {1730, 820}, {340, 150});
    Fill(info, kPanel);
    GameObject* scoreBox = Box(scene, info, "Scores", {0, 1}, {110, -40}, {200, 60});
    ui::Text* scores = Label(scene, scoreBox, "Text", "0-0", 40, kLight, ui::HorizontalAlignment::Left);
    scores->SetBold(true);
    GameObject* scoreCaption = Box(scene, info, "ScoresCaption", {0, 1}, {110, -82}, {200, 30});
    Label(scene, scoreCaption, "Text", "Us - Them", 18, kLight, ui::HorizontalAlignment::Left);
    GameObject* contractBox = Box(scene, info, "Contract", {0, 0}, {110, 26}, {200, 40});
    ui::Text* contract = Label(scene, contractBox, "Text", "", 28, kelvo_ui::KelvoColorPalette::Accent::Gold,
                               ui::HorizontalAlignment::Left);
    GameObject* trump = Box(scene, info, "Trump", {1, 0.5f}, {-60, 0}, {80, 80});
    auto* trumpImage = trump->AddComponent<ui::Image>();
    trumpImage->SetPreserveAspect(true);
    trumpImage->SetRaycastTarget(false);
    trump->SetActive(false);

    // The bars and the suit selector (above the middle, so a pick is near the cards).
    auto* indicatorsObject = scene.CreateObject("PlayerIndicators", table);
    Stretch(indicatorsObject);
    auto* bars = indicatorsObject->AddComponent<GameTable::PlayerIndicatorsController>();
    bars->barsBySeat[0] = SeatBar(scene, table, "BottomBar", {0, 0}, {220, 96});
    bars->barsBySeat[1] = SeatBar(scene, table, "RightBar", {0, 0}, {1580, 470});
    bars->barsBySeat[2] = SeatBar(scene, table, "TopBar", {0, 0}, {220, 984});
    bars->barsBySeat[3] = SeatBar(scene, table, "LeftBar", {0, 0}, {340, 470});
    GameObject* selector = Box(scene, table, "ColorSelector", {0, 0}, {960, 560}, {460, 110});
    Fill(selector, kPanel);
    auto* selectorRow = selector->AddComponent<ui::HorizontalLayoutGroup>();
    selectorRow->spacing = 12;
    selectorRow->childAlignment = ui::TextAnchor::MiddleCenter;
    selectorRow->childForceExpandWidth = selectorRow->childForceExpandHeight = false;
    selector->SetActive(false);
    bars->colorSelectorRoot = &selector->Transform();

    // The bid drop-down and its confirm button, and the sing button, bottom right above the hand.
    GameObject* bid = Box(scene, table, "EngagementMoves", {0, 0}, {1350, 300}, {200, 56});
    Fill(bid, kLight, true);
    auto* dropdown = bid->AddComponent<ui::Dropdown>();
    dropdown->captionText = Label(scene, bid, "Caption", "", 26, Color::Black(), ui::HorizontalAlignment::Left);
    dropdown->listColor = Color::FromRgba32(0xDD, 0xE6, 0xF0);
    bid->SetActive(false);
    ui::Button* confirm = MakeButton(scene, table, "ConfirmEngagement", "Bid", {0, 0}, {1560, 300}, {180, 56});
    confirm->GetGameObject()->SetActive(false);
    ui::Button* sing = MakeButton(scene, table, "Sing", "Sing", {0, 0}, {1560, 236}, {180, 56});

    // Toggles and the copy button, top right.
    ui::Toggle* showOpponents = MakeToggle(scene, table, "HideOpponents", "Show all cards", {0, 0}, {1730, 1030});
    ui::Toggle* autoplay = MakeToggle(scene, table, "BotToggle", "Autoplay", {0, 0}, {1730, 974});
    ui::Button* copy = MakeButton(scene, table, "CopyGameData", "Copy game", {0, 0}, {320, 205}, {200, 48});

    // The message log, left, and the result text in the middle.
    GameObject* messages = Box(scene, table, "GameMessages", {0, 0}, {450, 330}, {460, 160});
    Fill(messages, Color::FromRgba32(0, 0, 0, 60));
    ui::Text* messageLog = Label(scene, messages, "Text", "", 18, kLight, ui::HorizontalAlignment::Left);
    messageLog->SetAlignment(ui::HorizontalAlignment::Left, ui::VerticalAlignment::Bottom);
    GameObject* backdrop = Box(scene, table, "EndGameBackdrop", {0, 0}, {960, 560}, {640, 220});
    Fill(backdrop, Color::FromRgba32(0x10, 0x3F, 0x22, 245));
    backdrop->SetActive(false);
    GameObject* result = Box(scene, table, "EndGameMessage", {0, 0}, {960, 560}, {620, 200});
    auto* resultText = result->AddComponent<ui::Text>();
    resultText->SetFontSize(44);
    resultText->SetColor(kLight);
    resultText->SetBold(true);
    resultText->SetAlignment(ui::HorizontalAlignment::Center, ui::VerticalAlignment::Middle);
    resultText->SetRaycastTarget(false);
    result->SetActive(false);
    table->AddComponent<ShowWith>()->Follow(backdrop, result);

    // The 40 card views, parked in the container that is never shown.
    GameObject* fullDeck = Box(scene, table, "FullCardDeck", {0.5f, 0.5f}, {0, 0}, cardSize);
    fullDeck->SetActive(false);
    auto back = kelvo::platform::Resources::LoadSprite("Sprites/CardsBack");
    for (char suit : {'O', 'C', 'E', 'B'}) {
        for (int value : {1, 2, 3, 4, 5, 6, 7, 10, 11, 12}) {
            const std::string name = std::to_string(value) + suit;
            GameObject* card = Box(scene, fullDeck, name, {0.5f, 0.5f}, {0, 0}, cardSize);
            card->Transform().SetLocalScale({15, 15, 15});
            auto* image = card->AddComponent<ui::Image>();
            image->SetSprite(back);
            auto* handler = card->AddComponent<ButtonHandler>();
            handler->cardName = name;
            handler->cardValue = value;
            handler->cardColor = suit;
            cards_.push_back(card);
        }
    }

    // Cards in flight and flying icons are drawn above everything else of the table.
    GameObject* flight = scene.CreateObject("AnimationRoot", canvas_);
    Stretch(flight);
    auto* slides = flight->AddComponent<GameTable::CardAnimationController>();
    slides->animationRoot = &flight->Transform();
    auto* singing = flight->AddComponent<GameTable::SingingIconAnimationController>();
    singing->animationRoot = &flight->Transform();
    bars->animationController = singing;

    // The table controller, beside the canvas it shows and hides.
    table_ = scene.CreateObject("GameManager")->AddComponent<GameManager>();
    for (GameObject* card : cards_) table_->allCardPrefabs.emplace_back(card);
    table_->fullCardDeck = fullDeck;
    table_->playerBottomArea = bottom;
    table_->playerRightArea = right;
    table_->playerTopArea = top;
    table_->playerLeftArea = left;
    table_->playedBottom = played[0];
    table_->playedRight = played[1];
    table_->playedTop = played[2];
    table_->playedLeft = played[3];
    table_->lastPlayed1 = lastSlots[0];
    table_->lastPlayed2 = lastSlots[1];
    table_->lastPlayed3 = lastSlots[2];
    table_->lastPlayed4 = lastSlots[3];
    for (int i = 0; i < 4; ++i) {
        table_->handAnchors.emplace_back(handAnchors[i]);
        table_->playedAnchors.emplace_back(&played[i]->Transform());
    }
    table_->cardAnimationController = slides;
    table_->indicators = bars;
    table_->partFireColor = trumpImage;
    table_->partValueText = contract;
    table_->scoresText = scores;
    table_->engagementMovesScrollList = dropdown;
    table_->confirmEngagementButton = confirm;
    table_->singButton = sing;
    table_->hideOpponentsToggle = showOpponents;
    table_->botToggle = autoplay;
    table_->copyGameDataButton = copy;
    table_->GameMessages = messageLog;
    table_->EndGameMessage = resultText;
    table_->GameCanvas = canvas_;

    // The turn timer on an object of its own outside the canvas: its countdown runs while the game screen
    // is hidden too (an online table is shown only once the lobby shows play).
    table_->turnTimerController = scene.CreateObject("TurnTimer")->AddComponent<GameTable::TurnTimerController>();
}

GameObject* TableSceneBuilder::Card(const std::string& name) const {
    for (GameObject* card : cards_) {
        if (card->Name() == name) return card;
    }
    return nullptr;
}

Vector2 TableSceneBuilder::ScreenCentre(const GameObject& object) {
    const auto corners = object.Transform().GetWorldCorners();
    float x = 0, y = 0;
    for (const auto& c : corners) {
        x += c.x;
        y += c.y;
    }
    return {x / 4, y / 4};
}

}  // namespace kelvo_ui::TableScene
