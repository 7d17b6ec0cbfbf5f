// The table controller's drawing: the four hands, the trick in the middle, the last trick, the bids, the
// trump, the contract, the score and the seat bars, from the match state or from the view model, always
// from the local player's point of view (the local seat at the bottom).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "presentation/messages/message_provider.h"
#include "game_model/game_data.h"
#include "match/network_kelvo.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/host/scene.h"
#include "platform/resources/resources.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "table/game_manager.h"
#include "table/pieces/debug_log_filters.h"
#include "table/pieces/player_area_layout_controller.h"
#include "telemetry/game_log_exporter.h"

namespace kelvo_ui {

using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo::platform::host::GameObject;
using kelvo::platform::host::Quaternion;
using kelvo::platform::host::RectTransform;
using kelvo::platform::host::Vector2;
using kelvo::platform::host::Vector3;
using kelvo::platform::ui::Canvas;
using kelvo::platform::ui::Image;
using kelvo_game_logic::Card;
using kelvo_game_logic::GameData;
using kelvo_game_logic::NetworkKelvo;
using kelvo_infrastructure::Logging::GameLogExporter;
namespace Commands = GameTable::Commands;

namespace {

// Uniform local scale for card views in hands, in the trick and when parked. Last-trick pictures
// take it indirectly, by copying the scale of the card's own view.
constexpr float kCardScale = 15;

// Centre anchors and pivot, position zero, scale 15.
void PlaceCentred(RectTransform& t) {
    t.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    t.SetPivot({0.5f, 0.5f});
    t.SetAnchoredPosition({0, 0});
    t.SetLocalScale({kCardScale, kCardScale, kCardScale});
}

// A card that has lain in the trick carries a Canvas whose sorting override was switched on by
// ApplyPlayedCardLayering. Without this reset it would keep its trick order when drawn in a hand
// or in the full deck.
void StopOverridingSorting(GameObject* card) {
    if (auto* canvas = card->GetComponent<Canvas>()) {
        canvas->SetOverrideSorting(false);
        canvas->SetSortingOrder(0);
    }
}

// A card id from the network may not name a card: that card is skipped with a warning.
std::optional<Card> ParseCard(const std::string& id, const char* where) {
    try {
        // The result is built inside the try, so a card id that makes Deserialize throw costs one
        // card and not the whole redraw.
        return Card::Deserialize(id);
    } catch (const std::exception& e) {
        Log::Warning(Format("[{0}] Skipping unreadable card '{1}': {2}", where, id, e.what()));
        return std::nullopt;
    }
}

}  // namespace

// --- Seat order and rotations --------------------------------------------------------------------------------

std::array<int, 4> GameManager::GetPlayerOrder(int myId) {
    // Index 0 is the bottom, then right, top and left; seats count from 1. For myId 3 this gives
    // 3, 4, (4 % 4) + 1 = 1 and (5 % 4) + 1 = 2.
    return {myId, (myId % 4) + 1, ((myId + 1) % 4) + 1, ((myId + 2) % 4) + 1};
}

std::array<int, 4> GameManager::GetPlayerOrderSafe() {
    const int me = LocalSeat();
    return GetPlayerOrder(me >= 1 && me <= 4 ? me : 1);
}

namespace {
// The inverse of GetPlayerOrderSafe: from a seat to its place on screen. With local seat 3, seat 1
// gives 2, the top. Only a seat outside 1..4 gives -1.
int DisplayIndexOf(int seat) {
    const auto order = GameManager::GetPlayerOrderSafe();
    for (int i = 0; i < 4; ++i) {
        if (order[static_cast<size_t>(i)] == seat) return i;
    }
    return -1;
}

std::string JoinOrder(const std::array<int, 4>& order) {
    std::string text;
    for (size_t i = 0; i < order.size(); ++i) text += (i ? "," : "") + std::to_string(order[i]);
    return text;
}
}  // namespace

// The choice rests on the exact name of the area object. Any other name, the bottom hand's
// included, gives no rotation, so renaming a hand area in the scene would leave its cards upright.
Quaternion GameManager::GetSeatRotation(const std::string& areaName) {
    if (areaName == "PlayerRightHand") return Quaternion::Euler(0, 0, 90);
    if (areaName == "PlayerTopHand") return Quaternion::Euler(0, 0, 180);
    if (areaName == "PlayerLeftHand") return Quaternion::Euler(0, 0, -90);
    return Quaternion::Identity();
}

// --- Full redraw -------------------------------------------------------------------------------------------

void GameManager::DrawGameData(const std::string& caller, const std::string& reason) {
    const auto& phase = GameData::GamePhase();
    Log::Info(Format("[DrawGameData] Called from {0}, reason: {1}, GamePhase: {2}", caller, reason, phase));
    const int me = LocalSeat();
    if (GameTable::PlayerIndicatorsController* bars = indicators.Get();
        bars && !GameData::PlayerAssignments().empty()) {
        // The bars are set up before the card check and the phase check below, both of which can
        // return early, so names and seats also show when no cards are drawn.
        std::map<int, Commands::PlayerAssignmentView> views;
        for (const auto& a : GameData::PlayerAssignments()) {
            views[a.LogicalPlayerId] =
                Commands::PlayerAssignmentView(a.LogicalPlayerId, a.ActorNumber, a.IsBot, a.UserId, a.DisplayName());
        }
        bars->InitializeFromAssignments(&views, me);
    }
    // One attempt is made to fill the dictionary from allCardPrefabs. If it stays empty the redraw
    // stops here, and neither cards nor scores nor bids are touched.
    if (cardDictionary.empty()) {
        Log::Warning("[DrawGameData] cardDictionary empty - rebuilding from allCardPrefabs");
        InitializeCardDictionary();
        Log::Info(Format("[DrawGameData] cardDictionary rebuilt with {0} cards", static_cast<int64_t>(cardDictionary.size())));
        if (cardDictionary.empty()) {
            Log::Error(
                "[DrawGameData] cardDictionary STILL empty after InitializeCardDictionary! allCardPrefabs might be "
                "null/empty. Cannot render cards.");
            Log::Error("[DrawGameData] allCardPrefabs: " +
                       Format("{0} items", static_cast<int64_t>(allCardPrefabs.size())));
            return;
        }
    }
    // Each card has a single view, so won cards are moved away first; the hands and the trick then
    // claim the views they need.
    MoveWonCardsToFullDeck();
    GameLogExporter::WriteMarker(
        Format("DrawGameData() snapshot applied (caller={0}; reason={1}; phase={2}; stateSequence={3})",
               caller.empty() ? "unknown" : caller, reason.empty() ? "n/a" : reason,
               phase ? std::to_string(*phase) : std::string("null"), GameData::StateSequence()));
    // In phases 0 and 1 only the match totals are refreshed and the rest of the table stays as it
    // is. A null phase equals neither number and goes on to the full drawing.
    if (phase == 0 || phase == 1) {
        UpdateScoresFromSnapshot(false);
        return;
    }
    UpdateScoresFromSnapshot(true);
    if (GameData::PlayerDecks()) {
        // This reorders the decks in the match state itself, so the names collected below are
        // already in display order.
        SortPlayerHandsForDisplay();
        const auto order = GetPlayerOrderSafe();
        const auto& decks = *GameData::PlayerDecks();
        for (int i = 0; i < 4; ++i) {
            // The loop index i is the place on screen and seat is the logical player, whose deck
            // lies at seat - 1. With local seat 2, i = 1 is seat 3 and reads decks[2].
            const int seat = order[static_cast<size_t>(i)];
            std::vector<std::string> names;
            if (static_cast<size_t>(seat - 1) < decks.size()) {
                for (const Card& card : decks[static_cast<size_t>(seat - 1)]) names.push_back(card.CardName());
            }
            // It is called even when no deck exists for the seat: an empty list still hides the
            // cards left from the last drawing. If the local seat is outside 1..4 no hand counts
            // as the player's own, and all four follow the hide toggle.
            RenderHandWithLayout(i, names, seat == me);
        }
    } else {
        Log::Warning("[DrawGameData] GameData.PlayerDecks is null - cannot render hands");
    }
    // Redrawing the tricks parks and re-parents card views, which would pull cards out from under
    // an animation still moving them.
    if (!AnimationsRunning()) {
        if (gameTableController) {
            RedrawTricksFromController();
        } else {
            Log::Warning(
                "[DrawGameData] TrickHistoryController not available - controllers should be populated before "
                "DrawGameData");
        }
    }
    // UpdatePartFire and UpdateTrump write to the same image, and the later call decides what is
    // seen, so both must get the same value. Only UpdatePartFire also sets the selection lock.
    UpdatePartFire(GameData::PartFire());
    UpdatePartValue(GameData::PartValue());
    UpdateTrump(GameData::PartFire());
    // A null or empty bid list leaves the bids on screen unchanged.
    if (GameData::PlayerEngagement() && !GameData::PlayerEngagement()->empty()) {
        ApplyEngagementArray(*GameData::PlayerEngagement());
    }
    if (GameTable::PlayerIndicatorsController* bars = indicators.Get();
        bars && !GameData::AlreadySung().empty() && GameData::EngagedPlayer()) {
        // The match state keeps no singer per suit: every sung suit shows on the engaged seat's bar.
        for (char suit : GameData::AlreadySung()) bars->RegisterSungColor(*GameData::EngagedPlayer(), suit, me);
    }
    UpdateEngagementVisibility();
}

// A missing controller and switched-off animations both count as nothing running, so the redraw is
// not held back.
bool GameManager::AnimationsRunning() const {
    GameTable::CardAnimationController* animation = cardAnimationController.Get();
    return animation && animation->AnimationsEnabled() && animation->HasActiveAnimations();
}

// Returns 0 when the leader can't be told; DrawPlayedTrick then works one out from the local seat.
int GameManager::CurrentTrickLeader() const {
    if (!gameTableController) return 0;
    if (gameTableController->TrickLeaderId != 0) return gameTableController->TrickLeaderId;
    const int n = static_cast<int>(gameTableController->TrickHistoryController.CurrentTrick().size());
    const auto& current = GameData::CurrentPlayer();
    // Steps back n seats from the player due next. With current player 2 and three cards down, (2
    // + 3 - 3) % 4 + 1 = 3: seats 3, 4 and 1 have played. The extra + 4 and % 4 keep the remainder
    // from going negative.
    if (current && n > 0) return ((*current + 3 - n) % 4 + 4) % 4 + 1;
    return 0;
}

// Both tricks come from the view model and not from GameData. A card can be shown in the last
// trick while its own view is elsewhere, since the last trick uses separate pictures.
void GameManager::RedrawTricksFromController() {
    if (!gameTableController) return;
    DrawPlayedTrick(gameTableController->TrickHistoryController.CurrentTrick(), CurrentTrickLeader());
    DrawLastPlayedCards(gameTableController->TrickHistoryController.LastCompletedTrick());
}

// --- Hands ---------------------------------------------------------------------------------------------------

int GameManager::CompareCardsForHandDisplay(const Card& a, const Card& b) {
    const int suitA = Card::SuitIndex(a.CardColor());
    const int suitB = Card::SuitIndex(b.CardColor());
    // Suit comes first, then points ascending within the suit. The result is negative, zero or
    // positive, and the sorts test it for less than zero.
    if (suitA != suitB) return suitA < suitB ? -1 : 1;
    const int pointsA = Card::PointsOf(a.CardValue());
    const int pointsB = Card::PointsOf(b.CardValue());
    if (pointsA != pointsB) return pointsA < pointsB ? -1 : 1;
    // Cards worth nothing all tie on points, so their value orders them. Other ties return 0 and
    // keep the order they came in, because the callers use a stable sort.
    if (pointsA == 0 && a.CardValue() != b.CardValue()) return a.CardValue() < b.CardValue() ? -1 : 1;
    return 0;
}

void GameManager::SortPlayerHandsForDisplay() {
    auto& decks = GameData::PlayerDecks();
    if (!decks) return;
    for (auto& deck : *decks) {
        if (deck.Count() == 0) continue;
        // The cards are copied out first, because the deck is cleared and then refilled one card
        // at a time in the sorted order.
        std::vector<Card> cards = deck.GetCards();
        std::stable_sort(cards.begin(), cards.end(),
                         [](const Card& a, const Card& b) { return CompareCardsForHandDisplay(a, b) < 0; });
        deck.Clear();
        for (const Card& card : cards) deck.AddCard(card);
    }
}

// Here seatIndex is the place on screen (0 is the bottom), not the logical seat. Views are hidden
// and shown again rather than created or destroyed.
void GameManager::RenderHandWithLayout(int seatIndex, const std::vector<std::string>& cardIds, bool isOwnPlayer) {
    FillPlayerAreas();
    if (seatIndex < 0 || static_cast<size_t>(seatIndex) >= playerAreas.size()) return;
    GameObject* area = playerAreas[static_cast<size_t>(seatIndex)].Get();
    if (!area) return;
    for (GameObject* child : area->Children()) {
        // Everything is hidden first and only the cards listed come back, so a card that has left
        // the hand disappears. The child named HandAnchor is left alone.
        if (child->Name() != "HandAnchor") child->SetActive(false);
    }
    if (cardIds.empty()) return;
    std::vector<std::pair<Card, std::string>> cards;
    for (const auto& id : cardIds) {
        if (auto card = ParseCard(id, "RenderHandWithLayout")) cards.emplace_back(*card, id);
    }
    // Sorting here as well means a caller may pass ids in any order. Unreadable ids have already
    // been dropped.
    std::stable_sort(cards.begin(), cards.end(),
                     [](const auto& a, const auto& b) { return CompareCardsForHandDisplay(a.first, b.first) < 0; });
    const Quaternion rotation = GetSeatRotation(area->Name());
    const bool showFace = isOwnPlayer || !HideOpponentsCards();
    for (const auto& [card, id] : cards) {
        GameObject* view = nullptr;
        if (!TryEnsureCardView(id, view)) continue;
        view->SetParent(area, false);
        // Moving each view to the end in sorted order makes the sibling order equal the hand
        // order, with the hidden leftovers in front.
        view->SetAsLastSibling();
        view->SetActive(true);
        view->Transform().SetLocalRotation(rotation);
        view->Transform().SetLocalScale({kCardScale, kCardScale, kCardScale});
        StopOverridingSorting(view);
        SetCardVisibility(view, id, showFace);
    }
}

// Looks in the dictionary first, then searches the scene's cards ignoring letter case. It never
// creates a view; on false, card is null and the caller leaves that card out.
bool GameManager::TryEnsureCardView(const std::string& cardId, GameObject*& card) {
    card = nullptr;
    if (cardId.empty()) return false;
    auto it = cardDictionary.find(cardId);
    if (it != cardDictionary.end() && it->second) {
        card = it->second.Get();
        return true;
    }
    for (const auto& prefab : allCardPrefabs) {
        GameObject* candidate = prefab.Get();
        if (!candidate) continue;
        const std::string& name = candidate->Name();
        // The lengths are compared first because this form of std::equal reads as many characters
        // from cardId as name has. The casts are there because std::tolower is undefined for
        // negative char values.
        if (name.size() == cardId.size() &&
            std::equal(name.begin(), name.end(), cardId.begin(),
                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                   std::tolower(static_cast<unsigned char>(b)); })) {
            // Stored under the id as it was asked for, so the next request with the same spelling
            // is found without the search.
            cardDictionary[cardId] = candidate;
            Log::Info("[TryEnsureCardView] Found and cached scene card: " + cardId);
            card = candidate;
            return true;
        }
    }
    Log::Warning("[TryEnsureCardView] Card view '" + cardId +
                 "' is missing: assign all 40 cards to allCardPrefabs in the scene.");
    return false;
}

// If no face is recorded under cardId, or no back sprite is set, the image keeps the picture it
// had.
void GameManager::SetCardVisibility(GameObject* card, const std::string& cardId, bool showFace) {
    auto* image = card ? card->GetComponent<Image>() : nullptr;
    if (!image) return;
    if (showFace) {
        auto it = originalCardSprites.find(cardId);
        if (it != originalCardSprites.end()) image->SetSprite(it->second);
    } else if (cardBackSprite) {
        image->SetSprite(cardBackSprite);
    }
}

// The toggle switched on means that opponents' cards are shown. Without a toggle nothing is
// hidden.
bool GameManager::HideOpponentsCards() const { return hideOpponentsToggle && !hideOpponentsToggle->IsOn(); }

// True only for another seat whose cards are being hidden and whose hand in the view model still
// holds something. For the local player it is always false.
bool GameManager::ShouldRevealCard(int logicalPlayerId) const {
    if (logicalPlayerId == LocalSeat() || !HideOpponentsCards()) return false;
    return gameTableController && !gameTableController->HandController.GetHand(logicalPlayerId).empty();
}

// --- Trick and last trick --------------------------------------------------------------------------------

std::vector<GameObject*> GameManager::PlayedAreas() const {
    // The order bottom, right, top, left matches the display index of GetPlayerOrder. Entries may
    // be null, and ClearCardSlots skips those.
    return {playedBottom.Get(), playedRight.Get(), playedTop.Get(), playedLeft.Get()};
}

std::vector<GameObject*> GameManager::LastPlayedSlots() const {
    // These slots follow the order of play, not the seats: the first card of the trick goes to
    // lastPlayed1.
    return {lastPlayed1.Get(), lastPlayed2.Get(), lastPlayed3.Get(), lastPlayed4.Get()};
}

void GameManager::DrawPlayedTrick(const std::vector<Commands::TrickCardView>& cards, int trickLeaderId) {
    // Clearing comes before the empty check, so an empty trick wipes the middle of the table.
    ClearCardSlots(PlayedAreas());
    if (cards.empty()) return;
    const int n = static_cast<int>(cards.size());
    int leader = trickLeaderId;
    // With no known leader, the local player is taken to be the next to play. Local seat 1 with
    // two cards down gives (1 + 3 - 2) % 4 + 1 = 3, so seats 3 and 4 have played.
    if (leader == 0) leader = ((LocalSeat() + 3 - n) % 4 + 4) % 4 + 1;
    for (int i = 0; i < n; ++i) {
        // Play goes round by ascending seat. With leader 3, the card at i = 2 belongs to (3 + 2 -
        // 1) % 4 + 1 = seat 1. The seat depends on i alone, so skipping an unreadable card does
        // not shift the others.
        const int seat = ((leader + i - 1) % 4 + 4) % 4 + 1;
        auto card = ParseCard(cards[static_cast<size_t>(i)].CardId, "DrawPlayedTrick");
        if (!card) continue;
        if (GameObject* area = GetPlayedAreaByPlayerId(seat)) DrawPlayedCard(*card, area);
    }
    // Done after all cards are placed, because layering sets each view's position among the
    // children of its new parent.
    ApplyPlayedCardLayering(std::nullopt);
}

GameObject* GameManager::GetPlayedAreaByPlayerId(int seat) const {
    int index = DisplayIndexOf(seat);
    // Reached only for a seat outside 1..4, which is wrapped round: seat 5 gives (5 + 3) % 4 = 0,
    // the bottom.
    if (index < 0) index = (seat + 3) % 4;
    switch (index) {
        case 0: return playedBottom.Get();
        case 1: return playedRight.Get();
        case 2: return playedTop.Get();
        case 3: return playedLeft.Get();
        default:
            Log::Warning(Format("Player ID {0} has an invalid position index.", seat));
            return nullptr;
    }
}

void GameManager::DrawPlayedCard(const Card& card, GameObject* area) {
    if (!area) {
        Log::Warning("PlayedArea is null. Cannot draw played card.");
        return;
    }
    // The canonical name of the parsed card is the key here, for both the view and its face
    // sprite.
    const std::string name = card.CardName();
    auto it = cardDictionary.find(name);
    if (it == cardDictionary.end() || !it->second) {
        Log::Warning("Card '" + name + "' not found in the dictionary.");
        return;
    }
    GameObject* view = it->second.Get();
    view->SetParent(area, false);
    // The same view may have lain face down in an opponent's hand, so a played card is turned up
    // whatever the hide toggle says.
    SetCardVisibility(view, name, true);
    PlaceCentred(view->Transform());
    // PlaceCentred does not touch the rotation, so the one left from the hand has to be replaced
    // here.
    view->Transform().SetLocalRotation(GetSeatRotation(area->Name()));
    view->SetActive(true);
}

namespace {

// The name prefix is the only thing that tells these pictures from real card views. DrawCardInSlot
// gives it to them, so the two must change together.
bool IsLastPlayedPicture(const GameObject& child) { return child.Name().rfind("LastPlayed_", 0) == 0; }

// The slot's picture of a last-trick card that is still shown, if any.
GameObject* ShownPicture(GameObject* slot) {
    if (!slot) return nullptr;
    for (GameObject* child : slot->Children()) {
        // A destroyed picture can still be among the children and must not be reused. The Image is
        // required because DrawCardInSlot uses it without a check.
        if (IsLastPlayedPicture(*child) && !child->IsPendingDestroy() && child->GetComponent<Image>()) return child;
    }
    return nullptr;
}

}  // namespace

void GameManager::DrawLastPlayedCards(const std::vector<Commands::TrickCardView>& cards) {
    const auto slots = LastPlayedSlots();
    std::vector<std::optional<Card>> parsed;
    // An unreadable card stays in the list as an empty entry, so the index still names the right
    // slot for the cards after it. Anything past the fourth card is ignored.
    for (size_t i = 0; i < cards.size() && i < 4; ++i) parsed.push_back(ParseCard(cards[i].CardId, "DrawLastPlayedCards"));
    // A slot that gets a card keeps its picture and redraws it: a trick drawn after another makes and
    // destroys no object, so tricks drawn with no frame between them leave no destroyed pictures piling
    // up in the slots (each clear would walk them all).
    std::vector<GameObject*> kept(slots.size(), nullptr);
    for (size_t i = 0; i < parsed.size(); ++i) {
        if (parsed[i]) kept[i] = ShownPicture(slots[i]);
    }
    // Slots without a readable card have no kept picture, so whatever they showed from an earlier
    // trick is removed here.
    ClearCardSlots(slots, kept);
    for (size_t i = 0; i < parsed.size(); ++i) {
        if (parsed[i] && slots[i]) DrawCardInSlot(*parsed[i], slots[i], static_cast<int>(i), kept[i]);
    }
}

// Draws a copy of the card's face and leaves the card's own view where it is. A picture passed in
// is reused; with null a new one is made in the slot.
void GameManager::DrawCardInSlot(const Card& card, GameObject* slot, int sortingOrder, GameObject* picture) {
    const std::string name = card.CardName();
    auto it = cardDictionary.find(name);
    auto face = originalCardSprites.find(name);
    if (it == cardDictionary.end() || !it->second || face == originalCardSprites.end() || !face->second) {
        if (it == cardDictionary.end() || !it->second) {
            Log::Warning("Card '" + name + "' not found in the dictionary.");
        } else {
            Log::Warning("Face sprite for '" + name + "' not found; skipping last played render.");
        }
        // The kept picture was spared by the clearing, so it has to go here; otherwise the slot
        // would go on showing the card of an earlier trick.
        if (picture) {
            picture->SetActive(false);
            slot->GetScene().Destroy(picture);
        }
        return;
    }
    // The real view is only read, for its size and scale, so that the picture matches it.
    GameObject* source = it->second.Get();
    if (picture) {
        picture->SetName("LastPlayed_" + name);
        picture->SetAsLastSibling();  // where a new one would go
    } else {
        picture = slot->GetScene().CreateObject("LastPlayed_" + name, slot);
        picture->AddComponent<Image>();
    }
    picture->GetComponent<Image>()->SetSprite(face->second);
    RectTransform& t = picture->Transform();
    t.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    t.SetPivot({0.5f, 0.5f});
    t.SetSizeDelta(source->Transform().SizeDelta());
    t.SetLocalScale(source->Transform().LocalScale());
    t.SetLocalRotation(Quaternion::Identity());
    t.SetAnchoredPosition({0, 0});
    // The slot itself is moved, not the picture: card i goes to index i among the slots' siblings,
    // so later cards are drawn over earlier ones. The clamp keeps the index valid when the parent
    // has few children.
    if (GameObject* parent = slot->Parent()) {
        slot->SetSiblingIndex(std::clamp(sortingOrder, 0, parent->ChildCount() - 1));
    }
    picture->SetActive(true);
}

// Orders the trick's views so that the card ranking highest lies on top. The trick is read from
// the view model, so that must be up to date before the call.
void GameManager::ApplyPlayedCardLayering(const std::optional<Card>& newlyPlayedCard) {
    if (!gameTableController) return;
    const auto& trick = gameTableController->TrickHistoryController.CurrentTrick();
    if (trick.empty()) return;
    std::vector<std::string> ids;
    for (const auto& view : trick) {
        if (!view.CardId.empty()) ids.push_back(view.CardId);
    }
    // The card just played may not have reached the view model yet, so it is added, but only if
    // its name isn't there already.
    if (newlyPlayedCard && std::find(ids.begin(), ids.end(), newlyPlayedCard->CardName()) == ids.end()) {
        ids.push_back(newlyPlayedCard->CardName());
    }
    std::vector<std::pair<Card, std::string>> cards;
    // CompareWithContext needs the cards of the trick as well as the trump, so the readable ones
    // are gathered into a deck while parsing.
    kelvo_game_logic::Deck deck;
    for (const auto& id : ids) {
        if (auto card = ParseCard(id, "ApplyPlayedCardLayering")) {
            cards.emplace_back(*card, id);
            deck.AddCard(*card);
        }
    }
    // The null character stands for no trump chosen yet.
    const char trump = GameData::PartFire().value_or('\0');
    // Puts the greater card first; cards that compare equal stay in the order of play.
    std::stable_sort(cards.begin(), cards.end(), [&](const auto& a, const auto& b) {
        return a.first.CompareWithContext(b.first, trump, &deck) > 0;
    });
    const int k = static_cast<int>(cards.size());
    for (int j = 0; j < k; ++j) {
        // Turns the position into a layer: of three cards, j = 0 gets rank 2 and the highest
        // sorting order, j = 2 gets rank 0 and the base itself.
        const int rank = k - 1 - j;
        auto it = cardDictionary.find(cards[static_cast<size_t>(j)].second);
        if (it == cardDictionary.end() || !it->second) continue;
        GameObject* view = it->second.Get();
        auto* canvas = view->GetComponent<Canvas>();
        // The Canvas stays on the view after the trick. ParkCard and StopOverridingSorting only
        // switch its override off again.
        if (!canvas) canvas = view->AddComponent<Canvas>();
        canvas->SetOverrideSorting(true);
        canvas->SetSortingOrder(PlayedCardSortingBase + rank);
        if (GameObject* parent = view->Parent()) view->SetSiblingIndex(std::clamp(rank, 0, parent->ChildCount() - 1));
    }
}

// Entries of kept pair with slots by index, and kept may be shorter or empty. Pictures are
// destroyed, card views are parked for reuse, and other children are left alone.
void GameManager::ClearCardSlots(const std::vector<GameObject*>& slots, const std::vector<GameObject*>& kept) {
    for (size_t i = 0; i < slots.size(); ++i) {
        GameObject* slot = slots[i];
        if (!slot) continue;
        const GameObject* keep = i < kept.size() ? kept[i] : nullptr;
        // The loop walks a copy, because parking a card takes it out of the slot's own list of
        // children.
        const std::vector<GameObject*> children = slot->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            GameObject* child = *it;
            if (child == keep || child->Name() == "HandAnchor") continue;
            if (IsLastPlayedPicture(*child)) {
                // A destroyed object can remain for a while as pending, so it is hidden at once.
                child->SetActive(false);
                slot->GetScene().Destroy(child);
            } else if (cardDictionary.count(child->Name()) > 0) {
                ParkCard(child);
            }
        }
        // A sprite on the slot itself is emptied too, and the Image is disabled so that it doesn't
        // draw as a blank box.
        if (auto* image = slot->GetComponent<Image>()) {
            image->SetSprite(nullptr);
            image->SetEnabled(false);
        }
    }
}

// Takes a view off the table without destroying it: it goes under the full deck, or under this
// manager's object if there is none, with its transform and sorting reset.
void GameManager::ParkCard(GameObject* card) {
    if (!card) return;
    card->SetParent(fullCardDeck ? fullCardDeck.Get() : GetGameObject(), false);
    RectTransform& t = card->Transform();
    t.SetAnchoredPosition({0, 0});
    t.SetLocalRotation(Quaternion::Identity());
    t.SetLocalScale({kCardScale, kCardScale, kCardScale});
    if (auto* canvas = card->GetComponent<Canvas>()) {
        canvas->SetOverrideSorting(false);
        canvas->SetSortingOrder(0);
        // Canvas and scaler are switched on again here, so the view is ready to render the next
        // time it is shown.
        canvas->SetEnabled(true);
        if (auto* scaler = card->GetComponent<kelvo::platform::ui::CanvasScaler>()) scaler->SetEnabled(true);
    }
    // Parked cards are inactive; RenderHandWithLayout and DrawPlayedCard activate them again.
    card->SetActive(false);
}

// Does nothing without team decks or a full deck object. Unlike ParkCard, it leaves the moved
// views active.
void GameManager::MoveWonCardsToFullDeck() {
    const auto& teams = GameData::TeamsDecks();
    if (!teams || !fullCardDeck) return;
    DebugLogFilters::LogUiCleanup("[CleanUI] Moving won cards to FullCardDeck");
    for (size_t team = 0; team < teams->size(); ++team) {
        for (const Card& card : (*teams)[team]) {
            auto it = cardDictionary.find(card.CardName());
            if (it == cardDictionary.end() || !it->second) continue;
            GameObject* view = it->second.Get();
            view->SetParent(fullCardDeck.Get(), false);
            PlaceCentred(view->Transform());
            view->Transform().SetLocalRotation(Quaternion::Identity());
            StopOverridingSorting(view);
            view->SetActive(true);
            DebugLogFilters::LogUiCleanup(
                Format("[CleanUI] Moved {0} to FullCardDeck (Team {1})", card.CardName(), static_cast<int64_t>(team + 1)));
        }
    }
}

void GameManager::ClearPlayedAreas() { ClearCardSlots(PlayedAreas()); }

// With no kept list, the last trick's pictures are all destroyed, and the next last trick makes
// new ones.
void GameManager::ClearLastPlayedCards() { ClearCardSlots(LastPlayedSlots()); }

void GameManager::ClearAllCardViews() { HideAllCardViews(); }

void GameManager::ClearPlayerIndicators() {
    GameTable::PlayerIndicatorsController* bars = indicators.Get();
    if (!bars) return;
    bars->ResetForNewPart();
    bars->ResetAllTimerProgress();
    for (const auto& bar : bars->barsBySeat) {
        if (!bar) continue;
        // Names are blanked along with the bids, so the bars stay empty until they are filled
        // again.
        bar->SetName(std::nullopt);
        bar->SetEngagement(std::nullopt);
    }
}

// --- Anchors -------------------------------------------------------------------------------------------------

RectTransform* GameManager::GetPlayedAnchor(int logicalPlayerId) const {
    // The order is needed only for the log line; the index comes from DisplayIndexOf.
    const auto order = GetPlayerOrderSafe();
    const int index = DisplayIndexOf(logicalPlayerId);
    Log::Info(Format("[Perspective] GetPlayedAnchor: playerId={0}, MyLogicalPlayerId={1}, order=[{2}], seatIndex={3}",
                     logicalPlayerId, LocalSeat(), JoinOrder(order), index));
    // With local seat 2, player 4 has index 2 and gets the top anchor. A bad seat or an unset
    // anchor gives an error and null, which callers must expect.
    if (index >= 0 && static_cast<size_t>(index) < playedAnchors.size() && playedAnchors[static_cast<size_t>(index)]) {
        return playedAnchors[static_cast<size_t>(index)].Get();
    }
    Log::Error(Format("[Anim] GetPlayedAnchor failed for playerId {0}, seatIndex {1}, MyLogicalPlayerId={2}",
                      logicalPlayerId, index, LocalSeat()));
    return nullptr;
}

RectTransform* GameManager::GetHandAnchorForPlayer(int logicalPlayerId) const {
    if (logicalPlayerId < 1 || logicalPlayerId > 4 || handAnchors.empty()) {
        Log::Warning(Format("[Anim] handAnchors null? {0}, playerId: {1}", handAnchors.empty(), logicalPlayerId));
        return nullptr;
    }
    int index = DisplayIndexOf(logicalPlayerId);
    if (index < 0) index = logicalPlayerId - 1;
    if (static_cast<size_t>(index) >= handAnchors.size()) {
        Log::Warning(Format("[Anim] positionIndex {0} out of range for handAnchors.Length={1}", index,
                            static_cast<int64_t>(handAnchors.size())));
        return nullptr;
    }
    // This entry may itself be unset, so null can come back even for a valid seat.
    RectTransform* anchor = handAnchors[static_cast<size_t>(index)].Get();
    // The check comes first so that the text isn't built when animation logs are off.
    if (DebugLogFilters::AnimationLogsEnabled()) {
        RectTransform* parent = anchor ? anchor->Parent() : nullptr;
        DebugLogFilters::LogAnimation(Format("[Anim] GetHandAnchorForPlayer({0}): positionIndex={1}, anchor={2}, anchor.parent={3}",
                                             logicalPlayerId, index, anchor ? anchor->Name() : std::string("NULL"),
                                             parent ? parent->Name() : std::string("N/A")));
    }
    return anchor;
}

// Indexes by seat number and ignores the point of view. With local seat 3, seat 3 reads entry 2
// here but entry 0 in GetHandAnchorForPlayer.
RectTransform* GameManager::GetHandAnchor(int logicalPlayerId) const {
    if (logicalPlayerId < 1 || static_cast<size_t>(logicalPlayerId) > handAnchors.size()) return nullptr;
    return handAnchors[static_cast<size_t>(logicalPlayerId - 1)].Get();
}

// --- Round state, bids and scores --------------------------------------------------------------------------

std::shared_ptr<const kelvo::platform::Sprite> GameManager::LoadSuitSprite(char suit) {
    // A character without a sprite path gives null, which the callers treat like no suit: the
    // image is hidden.
    const auto path = GameTable::PlayerIndicatorsController::SuitSpritePath(suit);
    return path ? kelvo::platform::Resources::LoadSprite(*path) : nullptr;
}

void GameManager::UpdatePartFire(std::optional<char> fire) {
    Image* image = partFireColor.Get();
    if (!image) return;
    auto sprite = fire ? LoadSuitSprite(*fire) : nullptr;
    if (sprite) {
        image->SetSprite(sprite);
        image->SetEnabled(true);
        image->GetGameObject()->SetActive(true);
        // Once the suit is shown the choice is closed and the selector disappears; clearing the
        // suit below opens the lock again.
        fireSelectionLocked = true;
        if (auto* bars = playerIndicatorsController()) bars->HideColorSelector();
    } else {
        image->SetSprite(nullptr);
        image->GetGameObject()->SetActive(false);
        fireSelectionLocked = false;
    }
}

void GameManager::UpdatePartValue(std::optional<int> value) {
    kelvo::platform::ui::Text* text = partValueText.Get();
    if (!text) return;
    // Only a missing value blanks the label; a value of 0 is shown as 0.
    if (!value) {
        text->SetText("");
        text->SetEnabled(false);
    } else {
        text->SetText(std::to_string(*value));
        text->SetEnabled(true);
    }
}

// Changes the picture alone: the selection lock and the colour selector are left as they are.
void GameManager::UpdateTrump(std::optional<char> trump) {
    Image* image = partFireColor.Get();
    if (!image) return;
    auto sprite = trump ? LoadSuitSprite(*trump) : nullptr;
    image->SetSprite(sprite);
    image->GetGameObject()->SetActive(sprite != nullptr);
    if (sprite) image->SetEnabled(true);
}

std::string GameManager::TransformEngagementForDisplay(const std::optional<std::string>& engagement) {
    if (!engagement) return "";
    const std::string& text = *engagement;
    // The four characters of the prefix are cut off, so "Buy 90" shows as "90". Texts that match
    // none of the cases pass through unchanged, and no bid gives an empty string.
    if (text.rfind("Buy ", 0) == 0) return text.substr(4);
    if (text == "Pass") return "-";
    if (text == "As") return MessageProvider::GetShapedTemplate(MessageKey::Engagement_Ace);
    return text;
}

void GameManager::ApplyEngagementArray(const std::vector<std::optional<std::string>>& engagements) {
    // The list is indexed by seat, one entry for each of the four; any other size is ignored.
    if (engagements.size() != 4) return;
    std::vector<std::optional<std::string>> texts;
    for (const auto& entry : engagements) texts.emplace_back(TransformEngagementForDisplay(entry));
    const int me = LocalSeat();
    if (auto* bars = indicators.Get()) bars->UpdateEngagements(&texts, me);
    // The bottom label stands for the whole set: without it only the seat bars are updated.
    if (!engagementBottom) return;
    const kelvo::platform::host::Ref<kelvo::platform::ui::Text> labels[] = {engagementBottom, engagementRight,
                                                                            engagementTop, engagementLeft};
    const auto order = GetPlayerOrderSafe();
    for (size_t i = 0; i < 4; ++i) {
        // Labels go by place on screen, texts by seat. With local seat 4, the right label (i = 1)
        // has order[1] = 1 and shows texts[0].
        if (labels[i]) labels[i]->SetText(texts[static_cast<size_t>(order[i] - 1)].value_or(""));
    }
}

void GameManager::UpdateScoresFromSnapshot(bool showPartScore) {
    kelvo::platform::ui::Text* text = scoresText.Get();
    if (!text) return;
    // Teams count from 1. Team 1 gives own 0 and other 1, team 2 gives own 1 and other 0, so the
    // local side's score comes first. An invalid local seat counts as seat 1.
    const int team = NetworkKelvo::GetTeamId(LocalSeat() >= 1 && LocalSeat() <= 4 ? LocalSeat() : 1);
    const size_t own = static_cast<size_t>(team - 1);
    const size_t other = static_cast<size_t>(2 - team);
    std::string shown = "0-0";
    if (showPartScore) {
        const auto& part = GameData::PartScore();
        // A missing or short part score leaves the text at 0-0.
        if (part && part->size() >= 2) shown = Format("{0}-{1}", (*part)[own], (*part)[other]);
    } else if (const auto& sheet = GameData::MatchScoreSheet(); sheet) {
        int sums[2] = {0, 0};
        bool any = false;
        for (const auto& row : *sheet) {
            // Rows without both teams' numbers don't count. Rows {90, 70} and {100, 60} add up to
            // 190 and 130, which a player of team 2 sees as 130-190.
            if (row.size() < 2) continue;
            any = true;
            sums[0] += row[0];
            sums[1] += row[1];
        }
        if (any) shown = Format("{0}-{1}", sums[own], sums[other]);
    }
    text->SetText(shown);
    text->SetEnabled(true);
    Log::Info("[UpdateScoresFromSnapshot] Displayed: " + shown);
}

}  // namespace kelvo_ui
