// Seat bars: names, bids, turn bars, sung suits, the colour selector, probation countdowns and kick controls.
#include "table/pieces/player_indicators_controller.h"

#include <algorithm>

#include "presentation/messages/message_key.h"
#include "presentation/messages/message_provider.h"
#include "presentation/sounds/sound_manager.h"
#include "game_model/game_data.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/host/game_object.h"
#include "platform/host/scene.h"
#include "platform/resources/resources.h"
#include "platform/rooms/rooms_client_locator.h"
#include "platform/ui/controls.h"
#include "platform/ui/layout_element.h"
#include "table/pieces/hold_to_kick_handler_factory.h"

namespace kelvo_ui::GameTable {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;
using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo_game_logic::GameData;
using kelvo_game_logic::PlayerAssignment;

namespace {

// Shows the state of four seats as seen from the local seat. DisplayOrder turns a seat number into
// a bar index, and the bar then writes to whichever of its labels and images the scene has given
// it. InitializeFromDisplayNames has to come first: it stores the local seat and stamps each bar
// with its seat number, which the probation countdown and the kick controls read later. The bid,
// turn and sung-suit calls take the local seat as an argument instead. Seat records and the trump
// suit are read from the shared GameData.
const PlayerAssignment* RecordOfSeat(int seat) {
    for (const PlayerAssignment& record : GameData::PlayerAssignments()) {
        if (record.LogicalPlayerId == seat) return &record;
    }
    return nullptr;
}

// Missing and empty count alike, so that the name fallback in the probation countdown moves on in
// both cases.
bool HasText(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

// ---- Bar ----

void PlayerIndicatorsController::Bar::SetName(const std::optional<std::string>& displayName) {
    if (auto* label = nameLabel.Get()) label->SetText(displayName.value_or(""));
}

void PlayerIndicatorsController::Bar::SetEngagement(const std::optional<std::string>& displayText) {
    if (auto* label = engagementLabel.Get()) label->SetText(displayText.value_or(""));
}

void PlayerIndicatorsController::Bar::SetProgress(float progress) {
    ui::Image* image = progressImage.Get();
    if (!image) return;
    // Looked up on the first call and kept. A reference that has become empty is looked up again.
    if (!_progressRectTransform) _progressRectTransform = image->Transform();
    RectTransform* rect = _progressRectTransform.Get();
    if (!rect) return;
    // Read, changed in x and written back, so that the y anchor stays as the scene set it. A
    // progress of 1.3 gives x = 1, and -0.2 gives x = 0.
    host::Vector2 anchorMax = rect->AnchorMax();
    anchorMax.x = std::clamp(progress, 0.0f, 1.0f);
    rect->SetAnchorMax(anchorMax);
}

// ---- static tables ----

std::array<int, 4> PlayerIndicatorsController::DisplayOrder(int m) {
    // For m = 3 this gives 3, 4, 1, 2. It is a full round of the seats only for m from 1 to 4; m =
    // 0 gives 0, 1, 2, 3 and leaves out seat 4.
    return {m, (m % 4) + 1, ((m + 1) % 4) + 1, ((m + 2) % 4) + 1};
}

std::string PlayerIndicatorsController::SeatName(int displayIndex) {
    switch (displayIndex) {
        case 0: return "Bottom";
        case 1: return "Right";
        case 2: return "Top";
        case 3: return "Left";
        default: return Format("Unknown({0})", displayIndex);
    }
}

std::optional<std::string> PlayerIndicatorsController::SuitSpritePath(char suit) {
    switch (suit) {
        case 'O': return "Sprites/OrosSmallEnhanced";
        case 'C': return "Sprites/CopasSmallEnhanced";
        case 'E': return "Sprites/EspadasSmallEnhanced";
        case 'B': return "Sprites/BastosSmallEnhanced";
        default: return std::nullopt;
    }
}

std::string PlayerIndicatorsController::EngagementDisplayText(const std::optional<std::string>& bid) {
    if (!bid) return "";
    const std::string& text = *bid;
    // A search limited to position 0 can match only at the start, so this is a prefix test. The 4
    // skips "Buy " with its space, and whatever follows is shown without being checked as a
    // number.
    if (text.rfind("Buy ", 0) == 0) return text.substr(4);
    if (text == "Pass") return "-";
    if (text == "As") return MessageProvider::GetShapedTemplate(MessageKey::Engagement_Ace);
    return text;
}

// The inverse of DisplayOrder: for local seat 3, seat 1 is at index 2, the top bar. A seat that is
// not in the order gives -1, which callers must test before they use it as an array index.
int PlayerIndicatorsController::BarIndexForSeat(int logicalPlayerId, int myLogicalPlayerId) const {
    auto order = DisplayOrder(myLogicalPlayerId);
    for (int i = 0; i < 4; ++i) {
        if (order[static_cast<size_t>(i)] == logicalPlayerId) return i;
    }
    return -1;
}

// ---- names, bids, turn bars ----

void PlayerIndicatorsController::InitializeFromDisplayNames(const std::map<int, std::string>* displayNames,
                                                            int myLogicalPlayerId) {
    // InitializeFromAssignments passes its null on to here, which is why the warning carries that
    // name. Returning before the first assignment leaves the earlier local seat, names and kick
    // controls as they were.
    if (!displayNames) {
        Log::Warning("[PlayerIndicators] InitializeFromAssignments called with null assignments.");
        return;
    }
    // A value other than 0 is also what lets UpdateProbationCountdowns do its work.
    _myLogicalPlayerId = myLogicalPlayerId;
    auto order = DisplayOrder(myLogicalPlayerId);
    for (size_t i = 0; i < barsBySeat.size(); ++i) {
        Bar* bar = barsBySeat[i].get();
        if (!bar) continue;
        // Must be set before SetUpKickHandlers runs below, since that finds each bar's record by
        // this number.
        bar->logicalPlayerId = order[i];
        auto found = displayNames->find(order[i]);
        // A seat missing from the map gets an empty name, so the name of an earlier player does
        // not linger.
        bar->SetName(found != displayNames->end() ? found->second : std::string());
    }
    SetUpKickHandlers(true);
}

void PlayerIndicatorsController::UpdateEngagements(const std::vector<std::optional<std::string>>* playerEngagement,
                                                   int myLogicalPlayerId) {
    if (!playerEngagement) {
        Log::Warning("[PlayerIndicators] UpdateEngagements called with null engagement array.");
        return;
    }
    if (playerEngagement->size() != 4) {
        Log::Warning(
            Format("[PlayerIndicators] UpdateEngagements received array of length {0}; expected 4. Ignoring update.",
                   static_cast<int>(playerEngagement->size())));
        return;
    }
    auto order = DisplayOrder(myLogicalPlayerId);
    for (size_t i = 0; i < barsBySeat.size(); ++i) {
        Bar* bar = barsBySeat[i].get();
        if (!bar) continue;
        int index = order[i] - 1;
        // With a local seat from 1 to 4 the index is 0 to 3. A local seat of 0 puts seat 0 on the
        // bottom bar and gives -1 here; that bar is emptied and the others are still filled.
        if (index < 0 || index >= static_cast<int>(playerEngagement->size())) {
            Log::Warning(
                Format("[PlayerIndicators] Engagement index out of range for logical player {0}. Array length={1}",
                       order[i], static_cast<int>(playerEngagement->size())));
            bar->SetEngagement(std::string());
            continue;
        }
        bar->SetEngagement(EngagementDisplayText((*playerEngagement)[static_cast<size_t>(index)]));
    }
}

void PlayerIndicatorsController::HighlightCurrentPlayer(int currentPlayerLogicalId, int myLogicalPlayerId) {
    auto order = DisplayOrder(myLogicalPlayerId);
    for (size_t i = 0; i < barsBySeat.size(); ++i) {
        Bar* bar = barsBySeat[i].get();
        if (!bar) continue;
        bool current = order[i] == currentPlayerLogicalId;
        if (ui::Image* image = bar->progressImage.Get()) image->GetGameObject()->SetActive(current);
        // A new turn starts with a full bar instead of what the last countdown left. Each call
        // refills it, so progress for the current seat has to be set after this call, not before.
        if (current) bar->SetProgress(1);
    }
}

// Changes only the width. Whether the bar can be seen is decided by HighlightCurrentPlayer, so
// progress set for another seat stays hidden.
void PlayerIndicatorsController::SetTimerProgress(int logicalPlayerId, int myLogicalPlayerId, float progress) {
    if (Bar* bar = GetBarForPlayer(logicalPlayerId, myLogicalPlayerId)) bar->SetProgress(progress);
}

// Null means either that the seat is not in the display order or that its slot is empty. The
// pointer is borrowed: barsBySeat keeps the bar alive, the caller does not.
PlayerIndicatorsController::Bar* PlayerIndicatorsController::GetBarForPlayer(int logicalPlayerId,
                                                                             int myLogicalPlayerId) const {
    int index = BarIndexForSeat(logicalPlayerId, myLogicalPlayerId);
    return index < 0 ? nullptr : barsBySeat[static_cast<size_t>(index)].get();
}

void PlayerIndicatorsController::ResetAllTimerProgress() {
    for (auto& bar : barsBySeat) {
        if (bar) bar->SetProgress(1);
    }
}

// ---- sung suits ----

host::RectTransform* PlayerIndicatorsController::AddSungIcon(Bar& bar, char suit) {
    RectTransform* root = bar.colorsRoot.Get();
    auto path = SuitSpritePath(suit);
    // All refusals come before anything is created. A suit already in the set gives null, so a
    // repeated call adds no second icon and, in the animated variant, no second sound or flight.
    if (!root || !path || bar.sungColors.count(suit)) return nullptr;
    auto sprite = kelvo::platform::Resources::LoadSprite(*path);
    // The suit is not recorded yet at this point, so a later call can try the sprite again.
    if (!sprite) return nullptr;
    host::GameObject* icon = GetScene().CreateObject(std::string("Sung_") + suit, root->GetGameObject());
    auto* image = icon->AddComponent<ui::Image>();
    image->SetSprite(sprite);
    image->SetPreserveAspect(true);
    // With the default settings 32 * 0.9 = 28.8. The same figure goes to the rectangle and to the
    // layout element, whose zero flexible sizes keep the icon from claiming spare room in the row.
    float size = sungIconSize * SungIconScale;
    icon->Transform().SetSizeDelta({size, size});
    auto* element = icon->AddComponent<ui::LayoutElement>();
    element->SetPreferredWidth(size);
    element->SetPreferredHeight(size);
    element->SetFlexibleWidth(0);
    element->SetFlexibleHeight(0);
    bar.sungColors.insert(suit);
    return &icon->Transform();
}

void PlayerIndicatorsController::RegisterSungColor(int logicalPlayerId, char suit, int myLogicalPlayerId) {
    if (Bar* bar = GetBarForPlayer(logicalPlayerId, myLogicalPlayerId)) AddSungIcon(*bar, suit);
}

void PlayerIndicatorsController::RegisterSungColorWithAnimation(int logicalPlayerId, char suit, int myLogicalPlayerId) {
    // The index is used here rather than GetBarForPlayer so that an unknown seat, which is ignored
    // silently, can be told from an empty slot, which is logged with its index.
    int index = BarIndexForSeat(logicalPlayerId, myLogicalPlayerId);
    if (index < 0) return;
    Bar* bar = barsBySeat[static_cast<size_t>(index)].get();
    if (!bar) {
        Log::Error(Format("[PlayerIndicators] Bar at seat index {0} is null!", index));
        return;
    }
    if (!bar->colorSelector) {
        Log::Error(
            Format("[PlayerIndicators] Bar {0} ({1}) has no colorSelector reference assigned in the scene; "
                   "showing the sung suit without animation.",
                   index, SeatName(index)));
        AddSungIcon(*bar, suit);
        return;
    }
    RectTransform* icon = AddSungIcon(*bar, suit);
    // No new icon means the suit is already shown or cannot be drawn, so nothing is played either.
    if (!icon) return;
    const std::optional<char>& trump = GameData::PartFire();
    // Singing in the trump suit counts 40, in another suit 20. With trump 'O', 'O' gives 40 and
    // 'C' gives 20; while no trump is set it is 20. The figure only selects the sound here.
    int points = trump && *trump == suit ? 40 : 20;
    if (SoundManager* sounds = SoundManager::Instance()) sounds->PlaySing(points, suit);
    if (SingingIconAnimationController* animation = animationController.Get()) {
        animation->AnimateSingingIcon(icon, bar->colorSelector.Get(), bar->colorsRoot.Get(), sungIconSize);
    } else {
        // The sound has played and the icon already stands in the row, so only the flight is lost.
        Log::Warning("[PlayerIndicators] SingingIconAnimationController not assigned! Skipping animation.");
    }
}

void PlayerIndicatorsController::ResetForNewPart() {
    for (auto& bar : barsBySeat) {
        if (!bar) continue;
        // The set has to be emptied together with the icons: a suit left in it would be refused by
        // AddSungIcon in the next part.
        bar->sungColors.clear();
        if (RectTransform* root = bar->colorsRoot.Get()) {
            // Runs from the last child to the first, so the remaining indices hold even if a
            // destroyed child leaves the list at once.
            for (int i = root->ChildCount() - 1; i >= 0; --i) GetScene().Destroy(root->GetChild(i)->GetGameObject());
        }
    }
    HideColorSelector();
}

// ---- colour selector ----

void PlayerIndicatorsController::ShowColorSelector(const std::vector<char>& suitsInOrder,
                                                   std::function<void(char)> onSuitPicked) {
    RectTransform* root = colorSelectorRoot.Get();
    if (!root) return;
    // Hiding the selector leaves its buttons in place, so those of the previous call are removed
    // here. Otherwise they would appear beside the new ones and report to the old callback.
    for (int i = root->ChildCount() - 1; i >= 0; --i) GetScene().Destroy(root->GetChild(i)->GetGameObject());
    root->GetGameObject()->SetActive(true);
    // One copy of the callback is shared by all the buttons and lives as long as a listener still
    // holds it.
    auto shared = std::make_shared<std::function<void(char)>>(std::move(onSuitPicked));
    // A checked reference instead of the bare this, because a button's listener may outlive the
    // controller.
    Ref<PlayerIndicatorsController> self(this);
    for (char suit : suitsInOrder) {
        auto path = SuitSpritePath(suit);
        // A letter without a sprite path, or a sprite that fails to load, costs only its own
        // button.
        if (!path) continue;
        auto sprite = kelvo::platform::Resources::LoadSprite(*path);
        if (!sprite) continue;
        host::GameObject* object = GetScene().CreateObject(std::string("Select_") + suit, root->GetGameObject());
        auto* image = object->AddComponent<ui::Image>();
        image->SetSprite(sprite);
        image->SetPreserveAspect(true);
        image->SetNativeSize();
        object->Transform().SetLocalScale({SelectorButtonScale, SelectorButtonScale, SelectorButtonScale});
        auto* button = object->AddComponent<ui::Button>();
        button->targetGraphic = image;
        auto* element = object->AddComponent<ui::LayoutElement>();
        // The local scale shrinks the drawn button but not its rectangle, so the layout is told
        // the scaled size: a sprite 100 pixels wide asks for 90.
        element->SetPreferredWidth(SelectorButtonScale * static_cast<float>(sprite->PixelWidth()));
        element->SetPreferredHeight(SelectorButtonScale * static_cast<float>(sprite->PixelHeight()));
        element->SetFlexibleWidth(0);
        element->SetFlexibleHeight(0);
        button->onClick.AddListener([self, shared, suit] {
            // Hidden before the callback runs, so that a callback which opens the selector again
            // does not have it closed straight after.
            if (self) self->HideColorSelector();
            if (*shared) (*shared)(suit);
        });
    }
}

void PlayerIndicatorsController::HideColorSelector() {
    if (RectTransform* root = colorSelectorRoot.Get()) root->GetGameObject()->SetActive(false);
}

// ---- probation ----

void PlayerIndicatorsController::UpdateProbationCountdowns() {
    // 0 is the value before the first initialisation, when the bars have no seats yet.
    if (GameData::PlayerAssignments().empty() || _myLogicalPlayerId == 0) return;
    for (auto& bar : barsBySeat) {
        if (!bar) continue;
        int seat = bar->logicalPlayerId;
        const PlayerAssignment* record = RecordOfSeat(seat);
        ui::Text* label = bar->nameLabel.Get();
        if (record && record->HasActiveProbation()) {
            int seconds = record->GetProbationSecondsRemaining();
            std::string name = HasText(record->ProbationNickname) ? *record->ProbationNickname
                               : HasText(record->Nickname)        ? *record->Nickname
                                                                  : std::string("Player");
            // Saved only on the first tick of a probation. Later the label already holds the
            // countdown text, and saving that would make it the name to restore.
            if (label && !_originalNames.count(seat)) _originalNames[seat] = label->GetText();
            // With 12 seconds left and no nickname the label reads "Player (12)". At 0, while the
            // record still counts as active, the saved name is shown but its entry is kept, so the
            // next tick does not save again.
            if (seconds > 0) {
                bar->SetName(Format("{0} ({1})", name, seconds));
            } else if (auto saved = _originalNames.find(seat); saved != _originalNames.end()) {
                bar->SetName(saved->second);
            }
            continue;
        }
        if (auto saved = _originalNames.find(seat); saved != _originalNames.end()) {
            bar->SetName(saved->second);
            // Dropped once restored, so that the seat's next probation saves the name shown at
            // that time.
            _originalNames.erase(saved);
        }
    }
}

// ---- kick controls ----

void PlayerIndicatorsController::SetUpKickHandlers(bool createMissing) {
    bool isMaster = false;
    // Without a rooms client or a local player the handlers are told "not master" and actor -1.
    int localActorNumber = -1;
    if (kelvo::platform::IRoomsClient* client = kelvo::platform::RoomsClientLocator::Current()) {
        auto local = client->LocalPlayer();
        isMaster = client->InRoom() && local && local->IsMasterClient;
        if (local) localActorNumber = local->ActorNumber;
    }
    for (auto& bar : barsBySeat) {
        if (!bar) continue;
        ui::Text* label = bar->nameLabel.Get();
        if (!label) continue;
        // Only initialisation creates handlers, and a bar that has one keeps it, so repeated
        // initialisation does not stack them on the same object.
        if (createMissing && !bar->kickHandler) {
            host::GameObject* labelObject = label->GetGameObject();
            // The handler goes on the label's parent, or on the label itself when it has none.
            host::GameObject* target = labelObject->Parent() ? labelObject->Parent() : labelObject;
            if (IHoldToKickHandler* handler = HoldToKickHandlerFactory::Create(*target)) {
                handler->SetTextLabel(label);
                bar->kickHandler = handler;
            }
        }
        IHoldToKickHandler* handler = bar->kickHandler.Get();
        if (!handler) continue;
        const PlayerAssignment* record = RecordOfSeat(bar->logicalPlayerId);
        // Called even when the seat has no record, so that the handler does not go on holding the
        // previous occupant.
        handler->UpdateContext(record ? std::optional<PlayerAssignment>(*record) : std::nullopt, isMaster,
                               localActorNumber);
    }
}

// Passes on the current records and master status to existing handlers; bars without one are
// skipped.
void PlayerIndicatorsController::RefreshKickHandlers() { SetUpKickHandlers(false); }

}  // namespace kelvo_ui::GameTable
