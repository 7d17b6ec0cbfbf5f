// Singing: a seat of the contracting team that holds the 11 and the 12 of a suit declares them for 20
// points, 40 in trump, within the cap of the contract. The suits a hand may sing, the window in which a seat
// may sing, the three ways a sing arrives, and the applied sing with its events and table messages.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/messages/message_formatter.h"
#include "game_model/game_data.h"
#include "game_model/game_phase.h"
#include "match/network_kelvo.h"
#include "platform/core/format.h"
#include "platform/core/parse.h"

namespace kelvo_game_logic {

using kelvo::platform::Format;

namespace {

size_t TeamIndex(int seat) { return static_cast<size_t>((((seat - 1) % 2) + 2) % 2); }

const Deck* HandOf(int seat) {
    const auto& decks = GameData::PlayerDecks();
    if (!decks || seat < 1 || seat > static_cast<int>(decks->size())) return nullptr;
    return &(*decks)[static_cast<size_t>(seat - 1)];
}

int SingWorth(char suit) {
    const auto& fire = GameData::PartFire();
    return fire && *fire == suit ? 40 : 20;
}

bool AlreadySung(char suit) {
    const auto& sung = GameData::AlreadySung();
    return std::find(sung.begin(), sung.end(), suit) != sung.end();
}

bool HoldsPair(const Deck& hand, char suit) {
    auto holds = [&hand, suit](int value) {
        return std::any_of(hand.begin(), hand.end(),
                           [suit, value](const Card& card) { return card.CardColor() == suit && card.CardValue() == value; });
    };
    return holds(11) && holds(12);
}

bool HoldsUnsungPair(int seat, char suit) {
    const Deck* hand = HandOf(seat);
    return hand && HoldsPair(*hand, suit) && !AlreadySung(suit);
}

// The names Card::Deserialize reads (blanks around it, a value such as "01"), without raising: a name that
// does not make a card gives none.
std::optional<Card> TryParseCardName(std::string_view name) {
    const std::string_view trimmed = kelvo::platform::TrimView(name);
    if (trimmed.size() < 2) return std::nullopt;
    const auto value = kelvo::platform::TryParseInt32(trimmed.substr(0, trimmed.size() - 1));
    if (!value) return std::nullopt;
    const char suit = trimmed.back();
    if (std::find(Card::PossibleValues.begin(), Card::PossibleValues.end(), *value) == Card::PossibleValues.end() ||
        Card::SuitIndex(suit) < 0) {
        return std::nullopt;
    }
    return Card(*value, suit);
}

}  // namespace

int NetworkKelvo::GetMaxSingingPoints(int contract) {
    if (contract >= 110) return 80;
    if (contract >= 100) return 40;
    if (contract >= 90) return 20;
    return 0;
}

std::vector<char> NetworkKelvo::GetPossibleSingingColors(const Deck& hand) {
    const int cap = GetMaxSingingPoints(GameData::PartValue().value_or(0));
    std::vector<char> colors;
    for (char suit : Card::PossibleColors) {
        if (AlreadySung(suit)) continue;
        if (HoldsPair(hand, suit) && SingWorth(suit) + GameData::TotalSungPoints() <= cap) colors.push_back(suit);
    }
    return colors;
}

bool NetworkKelvo::CanPlayerSing(int seat) const {
    const auto& engaged = GameData::EngagedPlayer();
    if (!engaged) return false;

    const size_t team = TeamIndex(seat);
    const auto& piles = GameData::TeamsDecks();
    if (!piles || piles->size() <= team || (*piles)[team].Count() == 0) return false;

    // The seat whose team leads this trick: with k cards down the seat to play is the leader + k, so the
    // leader + 2k is on the leader's team.
    const auto& current = GameData::CurrentPlayer();
    if (!current) return false;
    const int played = static_cast<int>(GameData::PlayedDeck().Count());
    const int leading = played > 0 ? ((played + *current - 1) % 4 + 4) % 4 + 1 : *current;
    if (TeamIndex(leading) != team) return false;

    if (TeamIndex(*engaged) != team) return false;
    if (GameData::HasSungThisTurn()) return false;
    if (GameData::TotalSungPoints() >= GetMaxSingingPoints(GameData::PartValue().value_or(0))) return false;

    const Deck* hand = HandOf(seat);
    return hand && !GetPossibleSingingColors(*hand).empty();
}

void NetworkKelvo::HandleSingCardSelection(const Card& selected) {
    if (GameData::GamePhase() != GamePhases::CardPlay) {
        Log("You cannot sing outside of the game play phase.");
        return;
    }
    const int seat = BotFront().MyLogicalPlayerId();
    if (!CanPlayerSing(seat)) {
        Log("You cannot sing at this time.");
        return;
    }
    if (selected.CardValue() != 11 && selected.CardValue() != 12) {
        Log("You must select either a 11 or 12 to sing.");
        return;
    }
    if (HoldsUnsungPair(seat, selected.CardColor())) {
        ProcessSinging(seat, selected.CardColor());
    } else {
        Log("You cannot sing with this pair.");
    }
}

void NetworkKelvo::ProcessSingRequest(int seat, const std::string& cardName) {
    Log(Format("Processing sing request from player {0} for card '{1}'", seat, cardName));
    if (GameData::GamePhase() != GamePhases::CardPlay) {
        Log("Cannot sing outside of the game play phase.");
        return;
    }
    if (!CanPlayerSing(seat)) {
        Log("Player cannot sing at this time.");
        return;
    }
    const std::optional<Card> card = TryParseCardName(cardName);
    if (!card) {
        Log("Invalid card specified.");
        return;
    }
    if (HoldsUnsungPair(seat, card->CardColor())) {
        ProcessSinging(seat, card->CardColor());
    } else {
        Log(Format("Player {0} cannot sing with card '{1}'.", seat, cardName));
    }
}

void NetworkKelvo::ProcessSinging(int seat, char suit) {
    // The window lets a sing through when some suit fits the cap; this suit may still not (the trump's 40
    // with 20 left).
    const int worth = SingWorth(suit);
    if (GetMaxSingingPoints(GameData::PartValue().value_or(0)) < worth + GameData::TotalSungPoints()) {
        Log("Cannot sing more than the maximum allowed points.");
        return;
    }

    GameData::AlreadySung().push_back(suit);
    GameData::HasSungThisTurn() = true;
    GameData::TotalSungPoints() += worth;
    auto& score = GameData::PartScore();
    if (!score) score = std::vector<int>{0, 0};
    if (score->size() < 2) score->resize(2, 0);
    (*score)[TeamIndex(seat)] += worth;
    Log(Format("Player {0} sang for color {1}. Awarded {2} points.", seat, suit, worth));

    if (IsMasterPlayer()) {
        EnqueueSingDeclaredEvent(seat, suit, worth);
        EnqueueRoundScoreUpdatedEvent();
    }
    PublishStateChange("ProcessSinging");

    const std::string message = kelvo_ui::MessageFormatter::Format(
        kelvo_ui::MessageKey::Game_SingDeclaration,
        {{"PlayerIndex", std::to_string(seat - 1)}, {"Points", std::to_string(worth)}, {"Color", std::string(1, suit)}});
    AppendMessageToUI(message);
    if (!isLocalMode()) SendSingMessageToPlayers(message);

    QueueTableCall([seat, suit](IGameManager& table) { table.OnPlayerSangColor(seat, suit); });
}

}  // namespace kelvo_game_logic
