// Builds the table screen.
#include "table/scene/table_scene.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>

#include "presentation/localization/localized_label.h"
#include "presentation/ui/scene_kit.h"
#include "presentation/ui/screen_fit.h"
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
#include "platform/ui/material.h"
#include "platform/ui/shape_sprites.h"
#include "platform/ui/pointer_handlers.h"
#include "platform/ui/text.h"
#include "table/button_handler.h"
#include "table/pieces/card_animation_controller.h"
#include "presentation/kelvo_color_palette.h"
#include "table/pieces/player_area_layout_controller.h"
#include "table/pieces/player_indicators_controller.h"
#include "table/pieces/singing_icon_animation_controller.h"
#include "table/screen/side_panel_controller.h"

namespace kelvo_ui::TableScene {

using namespace kelvo_ui::SceneKit;
using kelvo::platform::host::Component;
using kelvo::platform::host::RectTransform;
using kelvo::platform::host::Ref;
namespace ui = kelvo::platform::ui;

namespace {

const Color kFelt = KelvoColorPalette::Screen::Felt;
const Color kFeltDark = Color::FromRgba32(0x17, 0x55, 0x2E);
const Color kPanel = Color::FromRgba32(0x10, 0x3F, 0x22, 230);
const Color kLight = KelvoColorPalette::Screen::Light;

// Gives the canvas 1080 units along the screen's shorter side in either orientation, so the side panel's bar
// keeps its thickness when the screen turns.
class ShortSideScaling final : public Component {
public:
    ui::CanvasScaler* scaler = nullptr;

protected:
    void Awake() override { Fit(); }
    void OnEnable() override { Fit(); }
    void Update() override { Fit(); }

private:
    void Fit() {
        if (!scaler) return;
        auto& app = kelvo::platform::host::ApplicationState::Current();
        const int w = app.ScreenWidth();
        const int h = app.ScreenHeight();
        if (w <= 0 || h <= 0) return;
        const float match = w >= h ? 1.0f : 0.0f;
        if (scaler->matchWidthOrHeight != match || w != width_ || h != height_) {
            scaler->matchWidthOrHeight = match;
            width_ = w;
            height_ = h;
            if (auto* canvas = GetComponent<ui::Canvas>()) canvas->UpdateRootRect();
        }
    }

    int width_ = 0;
    int height_ = 0;
};

// Scales the playing area's reference rectangle to fit the rectangle the side panel leaves it, and widens
// or heightens it to fill that rectangle: what is anchored to an edge of the playing area follows that
// edge. A rectangle taller than wide gets the narrow reference and the objects' places for it (the seat
// bars and the buttons above or below the hands rather than beside them), so the cards and the texts stay
// large in a portrait window.
class FitPlayingArea final : public Component {
public:
    // An object's place in the narrow arrangement (its anchor and its offset from it); its place in the
    // wide one is where it stands now.
    void PlaceWhenNarrow(GameObject* o, Vector2 anchor, Vector2 offset) {
        const RectTransform& t = o->Transform();
        places_.push_back({o, t.AnchorMin(), t.AnchoredPosition(), anchor, offset});
        if (narrow_) Apply(places_.back());
    }

    void Fit() {
        RectTransform& t = *Transform();
        GameObject* parent = GetGameObject()->Parent();
        if (!parent) return;
        const Vector2 room = parent->Transform().RectSize();
        if (room.x <= 0 || room.y <= 0) return;
        const bool narrow = room.x < room.y;
        if (narrow != narrow_) {
            narrow_ = narrow;
            for (const Place& place : places_) Apply(place);
        }
        const Vector2 reference =
            narrow ? Vector2{TableSceneBuilder::NarrowWidth, TableSceneBuilder::NarrowHeight}
                   : Vector2{TableSceneBuilder::PlayingAreaWidth, TableSceneBuilder::ReferenceHeight};
        const float scale = std::min(room.x / reference.x, room.y / reference.y);
        const Vector2 size{room.x / scale, room.y / scale};
        if (t.SizeDelta() == size && t.LocalScale().x == scale) return;
        t.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        t.SetPivot({0.5f, 0.5f});
        t.SetAnchoredPosition({0, 0});
        t.SetSizeDelta(size);
        t.SetLocalScale({scale, scale, 1});
    }

protected:
    void Awake() override { Fit(); }
    void OnEnable() override { Fit(); }
    void Update() override { Fit(); }

private:
    struct Place {
        kelvo::platform::host::Ref<GameObject> object;
        Vector2 wideAnchor, wideOffset, narrowAnchor, narrowOffset;
    };
    void Apply(const Place& place) const {
        if (!place.object) return;
        RectTransform& p = place.object->Transform();
        const Vector2 anchor = narrow_ ? place.narrowAnchor : place.wideAnchor;
        p.SetAnchors(anchor, anchor);
        p.SetAnchoredPosition(narrow_ ? place.narrowOffset : place.wideOffset);
    }

    std::vector<Place> places_;
    bool narrow_ = false;
};

// Sizes the bid drop-down's items so that its whole list, which opens upwards from above the hand, fits
// between the drop-down and the window's top: a long list of bids has lower items.
class FitDropdownList final : public Component, public ui::IPointerDownHandler {
public:
    kelvo::platform::host::Ref<ui::Dropdown> dropdown;

    // The press comes before the click that opens the list, so the list opens at the size fitted here.
    void OnPointerDown(ui::PointerEventData&) override { Fit(); }

protected:
    void Update() override { Fit(); }

private:
    void Fit() {
        if (!dropdown || dropdown->options.empty()) return;
        const RectTransform& t = *dropdown->Transform();
        const float scale = std::abs(t.LossyScale().y);
        if (scale <= 0) return;
        const float top = std::max(t.GetWorldCorners()[1].y, t.GetWorldCorners()[2].y);
        const float room =
            (static_cast<float>(kelvo::platform::host::ApplicationState::Current().ScreenHeight()) - top) / scale;
        const float wanted = std::clamp((room - 12) / static_cast<float>(dropdown->options.size()), 24.0f, 48.0f);
        if (dropdown->itemHeight != wanted) dropdown->itemHeight = wanted;
    }
};

// Anchors an object centred on a point of the playing area's reference (from its lower left) to the edge or
// the middle nearest to that point on each axis, so it keeps its distance to that edge when the playing
// area changes shape.
GameObject* Place(GameObject* o, Vector2 point) {
    const auto band = [](float v, float length) { return v < length / 3 ? 0.0f : v > 2 * length / 3 ? 1.0f : 0.5f; };
    const float w = TableSceneBuilder::PlayingAreaWidth, h = TableSceneBuilder::ReferenceHeight;
    const Vector2 anchor{band(point.x, w), band(point.y, h)};
    o->Transform().SetAnchors(anchor, anchor);
    o->Transform().SetAnchoredPosition({point.x - anchor.x * w, point.y - anchor.y * h});
    return o;
}

// A box of the playing area, centred on a point of its reference.
GameObject* PlayBox(Scene& scene, GameObject* parent, const std::string& name, Vector2 point, Vector2 size) {
    return Place(Box(scene, parent, name, {0, 0}, point, size), point);
}

// A gold button of the playing area, centred on a point of its reference, its caption in the locale's words.
ui::Button* TableButton(Scene& scene, GameObject* parent, const std::string& name, kelvo_ui::UiTextKey caption,
                        Vector2 point, Vector2 size) {
    ui::Button* button = MakeButton(scene, parent, name, {0, 0}, point, size);
    Place(button->GetGameObject(), point);
    kelvo_ui::LocalizedLabel::Attach(ButtonLabel(*button), caption);
    return button;
}

ui::Toggle* MakeToggle(Scene& scene, GameObject* parent, const std::string& name, kelvo_ui::UiTextKey caption,
                       Vector2 point) {
    // Wide enough for the longest caption once a small window raises it to a readable size.
    GameObject* o = PlayBox(scene, parent, name, point, {420, 48});
    auto* back = Fill(o, kPanel, true);
    auto* toggle = o->AddComponent<ui::Toggle>();
    toggle->targetGraphic = back;
    GameObject* box = Box(scene, o, "Box", {0, 0.5f}, {28, 0}, {32, 32});
    Fill(box, kLight);
    GameObject* check = Box(scene, box, "Checkmark", {0.5f, 0.5f}, {0, 0}, {20, 20});
    toggle->graphic = Fill(check, kelvo_ui::KelvoColorPalette::Accent::Success);
    GameObject* text = Box(scene, o, "LabelArea", {0, 0.5f}, {240, 0}, {360, 48});
    kelvo_ui::LocalizedLabel::Attach(Label(scene, text, "Label", "", 22, kLight, ui::HorizontalAlignment::Left),
                                     caption);
    toggle->SetIsOnWithoutNotify(false);
    return toggle;
}

// A hand area: a row (bottom, top) or a column (sides) that the layout controller keeps centred and
// compressed, with its inactive anchor child for the trick collection.
GameObject* HandArea(Scene& scene, GameObject* parent, const std::string& name, Vector2 point, bool row,
                     RectTransform*& anchorOut) {
    const float step = row ? 81.0f : 48.0f;
    GameObject* area = PlayBox(scene, parent, name, point, row ? Vector2{1000, 160} : Vector2{170, 560});
    ui::HorizontalOrVerticalLayoutGroup* group = nullptr;
    if (row) {
        group = area->AddComponent<ui::HorizontalLayoutGroup>();
        group->SetSpacing(step - TableSceneBuilder::CardWidth);
    } else {
        group = area->AddComponent<ui::VerticalLayoutGroup>();
        group->SetSpacing(step - TableSceneBuilder::CardHeight);
    }
    group->SetChildAlignment(ui::TextAnchor::MiddleCenter);
    group->SetChildForceExpandWidth(false);
    group->SetChildForceExpandHeight(false);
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
                                                                    const std::string& name, Vector2 point) {
    auto bar = std::make_shared<GameTable::PlayerIndicatorsController::Bar>();
    GameObject* o = PlayBox(scene, parent, name, point, {300, 84});
    Fill(o, kPanel);
    GameObject* nameBox = Box(scene, o, "Name", {0, 1}, {110, -24}, {210, 40});
    bar->nameLabel = Label(scene, nameBox, "Text", "", 24, kLight, ui::HorizontalAlignment::Left);
    GameObject* bidBox = Box(scene, o, "Bid", {1, 1}, {-42, -24}, {80, 40});
    bar->engagementLabel = Label(scene, bidBox, "Text", "", 26, kelvo_ui::KelvoColorPalette::Accent::Gold,
                                 ui::HorizontalAlignment::Right);
    bidBox->GetComponentInChildren<ui::Text>()->SetBold(true);
    GameObject* icons = Box(scene, o, "SungColors", {0, 0}, {110, 28}, {200, 36});
    auto* row = icons->AddComponent<ui::HorizontalLayoutGroup>();
    row->SetSpacing(4);
    row->SetChildAlignment(ui::TextAnchor::MiddleLeft);
    row->SetChildForceExpandWidth(false);
    row->SetChildForceExpandHeight(false);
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
    canvas_->AddComponent<ui::Canvas>();
    auto* scaler = canvas_->AddComponent<ui::CanvasScaler>();
    scaler->uiScaleMode = ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {ReferenceHeight, ReferenceHeight};
    canvas_->AddComponent<ShortSideScaling>()->scaler = scaler;
    // A small window scales the table down: its texts stay readable all the same.
    canvas_->AddComponent<kelvo_ui::ReadableText>();

    // The felt fills the window. The side panel's controller lays out the playing area and the bar beside
    // it; the playing area's content fits its reference rectangle into what the bar leaves.
    Cover(scene, canvas_, "Felt", kFeltDark);
    GameObject* gamePanel = Stretched(scene, canvas_, "GamePanel");
    GameObject* table = Box(scene, gamePanel, "Table", {0.5f, 0.5f}, {0, 0}, {PlayingAreaWidth, ReferenceHeight});
    Fill(table, kFelt);
    auto* fitPlayingArea = table->AddComponent<FitPlayingArea>();
    const float midX = PlayingAreaWidth / 2;
    GameObject* middle = PlayBox(scene, table, "Middle", {midX, 560}, {520, 440});
    // The trick area reads as an inlay of the felt: a slightly darker cloth with rounded corners and a
    // faint seam, not a box.
    Fill(middle, kFeltDark.WithAlpha(0.6f))->SetSprite(ui::ShapeSprites::RoundedRect(520, 440, 44));
    Cover(scene, middle, "Seam", kLight.WithAlpha(0.14f))->SetSprite(ui::ShapeSprites::RoundedRect(520, 440, 44, 3));

    // Hands, Bottom, Right, Top, Left.
    RectTransform* handAnchors[4] = {};
    // Positions are centres in the playing area's reference, from its lower left.
    GameObject* bottom = HandArea(scene, table, "PlayerBottomHand", {midX, 96}, true, handAnchors[0]);
    GameObject* right = HandArea(scene, table, "PlayerRightHand", {PlayingAreaWidth - 110, 470}, false, handAnchors[1]);
    GameObject* top = HandArea(scene, table, "PlayerTopHand", {midX, 984}, true, handAnchors[2]);
    GameObject* left = HandArea(scene, table, "PlayerLeftHand", {110, 470}, false, handAnchors[3]);

    // The trick: one played area per seat, which is also where a played card slides to.
    const Vector2 cardSize{CardWidth, CardHeight};
    GameObject* played[4] = {
        Box(scene, middle, "Bottom", {0.5f, 0.5f}, {0, -110}, cardSize),
        Box(scene, middle, "Right", {0.5f, 0.5f}, {150, 0}, cardSize),
        Box(scene, middle, "Top", {0.5f, 0.5f}, {0, 110}, cardSize),
        Box(scene, middle, "Left", {0.5f, 0.5f}, {-150, 0}, cardSize),
    };

    // The side panel's bar and its three items: the scores, the part value (the contract and the trump)
    // and the last trick, which the side panel's controller places in the bar.
    GameObject* bar = scene.CreateObject("SidePanel", canvas_);
    auto* barImage = Fill(bar, kPanel, true);
    barImage->SetMaterial(std::make_shared<ui::Material>("Kelvo/SidePanel", "SidePanel"));

    GameObject* scoresItem = Box(scene, bar, "Scores", {0.5f, 0.5f}, {0, 0}, {SidePanelThickness - 24, 100});
    GameObject* scoreBox = Box(scene, scoresItem, "Score", {0.5f, 1}, {0, -34}, {SidePanelThickness - 24, 60});
    ui::Text* scores = Label(scene, scoreBox, "Text", "0-0", 40, kLight);
    scores->SetBold(true);
    GameObject* scoreCaption = Box(scene, scoresItem, "Caption", {0.5f, 0}, {0, 18}, {SidePanelThickness - 24, 30});
    kelvo_ui::LocalizedLabel::Attach(
        Label(scene, scoreCaption, "Text", "", 18, kLight, ui::HorizontalAlignment::Center, {6, 0}),
        kelvo_ui::UiTextKey::Table_ScoreCaption);

    GameObject* partValueItem = Box(scene, bar, "PartValue", {0.5f, 0.5f}, {0, 0}, {SidePanelThickness - 24, 72});
    GameObject* contractBox = Box(scene, partValueItem, "Contract", {0, 0.5f}, {40, 0}, {80, 60});
    ui::Text* contract = Label(scene, contractBox, "Text", "", 30, kelvo_ui::KelvoColorPalette::Accent::Gold,
                               ui::HorizontalAlignment::Left);
    contract->SetBold(true);
    GameObject* trump = Box(scene, partValueItem, "Trump", {1, 0.5f}, {-34, 0}, {64, 64});
    auto* trumpImage = trump->AddComponent<ui::Image>();
    trumpImage->SetPreserveAspect(true);
    trumpImage->SetRaycastTarget(false);
    trump->SetActive(false);

    // The last trick, small, in play order: a row under its title in the top bar, two rows of two in the
    // bar on the right (see the arrangement below).
    GameObject* lastPanel = Box(scene, bar, "LastTrick", {0.5f, 0.5f}, {0, 0}, {240, 110});
    GameObject* lastTitle = Box(scene, lastPanel, "Title", {0.5f, 1}, {0, -13}, {220, 26});
    kelvo_ui::LocalizedLabel::Attach(
        Label(scene, lastTitle, "Text", "", 20, kLight, ui::HorizontalAlignment::Center, {6, 0}),
        kelvo_ui::UiTextKey::Table_LastTrick);
    GameObject* lastSlots[4];
    for (int i = 0; i < 4; ++i) {
        lastSlots[i] = Box(scene, lastPanel, "LastPlayed" + std::to_string(i + 1), {0.5f, 0}, {0, 0}, cardSize);
        lastSlots[i]->Transform().SetLocalScale({0.45f, 0.45f, 1});
    }

    // The bars and the suit selector (above the middle, so a pick is near the cards).
    GameObject* indicatorsObject = Stretched(scene, table, "PlayerIndicators");
    auto* bars = indicatorsObject->AddComponent<GameTable::PlayerIndicatorsController>();
    bars->barsBySeat[0] = SeatBar(scene, table, "BottomBar", {220, 96});
    bars->barsBySeat[1] = SeatBar(scene, table, "RightBar", {PlayingAreaWidth - 340, 470});
    bars->barsBySeat[2] = SeatBar(scene, table, "TopBar", {220, 984});
    bars->barsBySeat[3] = SeatBar(scene, table, "LeftBar", {340, 470});
    GameObject* bottomBar = table->FindChild("BottomBar");
    GameObject* rightBar = table->FindChild("RightBar");
    GameObject* topBar = table->FindChild("TopBar");
    GameObject* leftBar = table->FindChild("LeftBar");
    GameObject* selector = PlayBox(scene, table, "ColorSelector", {midX, 560}, {460, 110});
    Fill(selector, kPanel);
    auto* selectorRow = selector->AddComponent<ui::HorizontalLayoutGroup>();
    selectorRow->SetSpacing(12);
    selectorRow->SetChildAlignment(ui::TextAnchor::MiddleCenter);
    selectorRow->SetChildForceExpandWidth(false);
    selectorRow->SetChildForceExpandHeight(false);
    selector->SetActive(false);
    bars->colorSelectorRoot = &selector->Transform();

    // The bid drop-down and its confirm button, and the sing button, bottom right above the hand.
    const Vector2 bidPoint{PlayingAreaWidth - 570, 300};
    ui::Dropdown* dropdown = MakeDropdown(scene, table, "EngagementMoves", {0, 0}, bidPoint, {200, 56}, kLight,
                                          {24, Color::Black(), ui::HorizontalAlignment::Left});
    GameObject* bid = Place(dropdown->GetGameObject(), bidPoint);
    dropdown->listColor = Color::FromRgba32(0xDD, 0xE6, 0xF0);
    bid->AddComponent<FitDropdownList>()->dropdown = dropdown;
    bid->SetActive(false);
    ui::Button* confirm = TableButton(scene, table, "ConfirmEngagement", kelvo_ui::UiTextKey::Table_Bid,
                                      {PlayingAreaWidth - 360, 300}, {180, 56});
    confirm->GetGameObject()->SetActive(false);
    ui::Button* sing =
        TableButton(scene, table, "Sing", kelvo_ui::UiTextKey::Table_Sing, {PlayingAreaWidth - 360, 236}, {180, 56});

    // Toggles and the copy button, top right.
    ui::Toggle* showOpponents = MakeToggle(scene, table, "HideOpponents", kelvo_ui::UiTextKey::Table_ShowAllCards,
                                           {PlayingAreaWidth - 235, 1030});
    ui::Toggle* autoplay =
        MakeToggle(scene, table, "BotToggle", kelvo_ui::UiTextKey::Table_Autoplay, {PlayingAreaWidth - 235, 974});
    ui::Button* copy =
        TableButton(scene, table, "CopyGameData", kelvo_ui::UiTextKey::Table_CopyGame, {320, 205}, {240, 48});

    // The message log, left, and the result text in the middle.
    GameObject* messages = PlayBox(scene, table, "GameMessages", {410, 330}, {380, 160});
    ui::Image* messagesBack = Fill(messages, Color::FromRgba32(0, 0, 0, 60));
    messagesBack->SetSprite(ui::ShapeSprites::RoundedRect(380, 160, 14));
    ui::Text* messageLog = Label(scene, messages, "Text", "", 18, kLight, ui::HorizontalAlignment::Left);
    messageLog->SetAlignment(ui::HorizontalAlignment::Left, ui::VerticalAlignment::Bottom);
    // The log's backdrop shows only while the log holds something (it starts empty), so an empty box does
    // not sit on the felt.
    OnEveryFrame(messages, [back = Ref<ui::Image>(messagesBack), text = Ref<ui::Text>(messageLog)] {
        if (!back || !text) return;
        const bool holds = text->GetText().find_first_not_of(" \t\r\n") != std::string::npos;
        if (back->Enabled() != holds) back->SetEnabled(holds);
    });
    GameObject* backdrop = PlayBox(scene, table, "EndGameBackdrop", {midX, 560}, {640, 220});
    Fill(backdrop, Color::FromRgba32(0x10, 0x3F, 0x22, 245));
    backdrop->SetActive(false);
    GameObject* result = PlayBox(scene, table, "EndGameMessage", {midX, 560}, {620, 200});
    auto* resultText = result->AddComponent<ui::Text>();
    resultText->SetFontSize(44);
    resultText->SetColor(kLight);
    resultText->SetBold(true);
    resultText->SetAlignment(ui::HorizontalAlignment::Center, ui::VerticalAlignment::Middle);
    resultText->SetRaycastTarget(false);
    result->SetActive(false);
    // The backdrop shows with the result text, which is all the controller knows of.
    OnEveryFrame(table, [back = Ref<GameObject>(backdrop), text = Ref<GameObject>(result)] {
        if (back && text && back->ActiveSelf() != text->ActiveSelf()) back->SetActive(text->ActiveSelf());
    });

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
    GameObject* flight = Stretched(scene, canvas_, "AnimationRoot");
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

    // The side panel's controller on the canvas, whose rectangle follows the screen.
    sidePanel_ = canvas_->AddComponent<GameTable::SidePanelController>();
    sidePanel_->sidePanel = &bar->Transform();
    sidePanel_->gamePanel = &gamePanel->Transform();
    sidePanel_->sidePanelImage = barImage;
    sidePanel_->topPanelHeight = SidePanelThickness;
    sidePanel_->sidePanelWidth = SidePanelThickness;
    sidePanel_->scores = &scoresItem->Transform();
    sidePanel_->partValue = &partValueItem->Transform();
    sidePanel_->lastPlayedDeck = &lastPanel->Transform();
    // The scores stand above the status banner's strip and the back button, which reach into the bar's
    // foot on the right.
    sidePanel_->scoresOffsetWhenBarVertical = {12, 216};
    // The last trick is a row under its title in the top bar and two rows of two in the bar on the right.
    kelvo::platform::host::Ref<GameObject> lastTrick = lastPanel;
    std::vector<kelvo::platform::host::Ref<GameObject>> slots(std::begin(lastSlots), std::end(lastSlots));
    sidePanel_->OrientationApplied.Add([lastTrick, slots](bool landscape) {
        if (!lastTrick) return;
        lastTrick->Transform().SetSizeDelta(landscape ? Vector2{SidePanelThickness - 24, 200} : Vector2{240, 110});
        for (size_t i = 0; i < slots.size(); ++i) {
            if (!slots[i]) continue;
            const float column = static_cast<float>(i % 2), row = static_cast<float>(i / 2);
            slots[i]->Transform().SetAnchoredPosition(landscape ? Vector2{-30 + 60 * column, 118 - 74 * row}
                                                                : Vector2{-84 + 56 * static_cast<float>(i), 42});
        }
    });
    // The playing area refits in the same frame as the bar moves, whatever order the frame's updates run in.
    kelvo::platform::host::Ref<FitPlayingArea> fit = fitPlayingArea;
    sidePanel_->OrientationApplied.Add([fit](bool) {
        if (fit) fit->Fit();
    });

    // The narrow arrangement, in its 1080 x 1500 reference: the hands on the four edges and the trick in the
    // middle as before; the seat bars over the side hands and beside the top and bottom hands; the message
    // log and the copy button above the bottom bar, the bid and sing buttons on the right above the hand,
    // the toggles under the top hand.
    const auto narrow = [fitPlayingArea](GameObject* o, Vector2 anchor, Vector2 offset) {
        fitPlayingArea->PlaceWhenNarrow(o, anchor, offset);
    };
    for (GameObject* o : {middle, selector, backdrop, result}) narrow(o, {0.5f, 0.5f}, {0, 0});
    narrow(bottom, {0.5f, 0}, {0, 96});
    narrow(top, {0.5f, 1}, {0, -96});
    narrow(left, {0, 0.5f}, {110, -40});
    narrow(right, {1, 0.5f}, {-110, -40});
    narrow(bottomBar, {0, 0}, {200, 250});
    narrow(topBar, {0, 1}, {200, -250});
    narrow(leftBar, {0, 0.5f}, {200, 280});
    narrow(rightBar, {1, 0.5f}, {-200, 280});
    narrow(messages, {0, 0}, {400, 380});
    narrow(copy->GetGameObject(), {0, 0}, {470, 250});
    narrow(bid, {1, 0}, {-320, 250});
    narrow(confirm->GetGameObject(), {1, 0}, {-110, 250});
    narrow(sing->GetGameObject(), {1, 0}, {-110, 316});
    narrow(showOpponents->GetGameObject(), {1, 1}, {-235, -226});
    narrow(autoplay->GetGameObject(), {1, 1}, {-235, -282});

    // The places the app's back button and status banner take over the table: the bar's foot on the right
    // in landscape, the playing area's lower right corner in portrait (below the bid and sing buttons, right
    // of the hand); the banner between the trick and the top hand, where no control lies.
    GameObject* backInBar = Box(scene, bar, "BackButtonSlot", {0.5f, 0}, {0, 110}, {110, 84});
    GameObject* backInPlay = PlayBox(scene, table, "BackButtonSlotPortrait", {PlayingAreaWidth - 110, 120}, {150, 110});
    backButtonSlots_ = {backInBar, backInPlay};
    bannerSlot_ = PlayBox(scene, table, "BannerSlot", {midX, 846}, {1000, 110});
    narrow(backInPlay, {1, 0}, {-64, 96});
    backInPlay->Transform().SetSizeDelta({110, 100});
    narrow(bannerSlot_, {0.5f, 0.5f}, {0, 383});
    kelvo::platform::host::Ref<GameObject> barSlot = backInBar, playSlot = backInPlay;
    sidePanel_->OrientationApplied.Add([barSlot, playSlot](bool landscape) {
        if (barSlot) barSlot->SetActive(landscape);
        if (playSlot) playSlot->SetActive(!landscape);
    });
    sidePanel_->ForceApplyLayout();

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
