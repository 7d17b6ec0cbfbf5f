// Coloured card texts.
#include "bot/model/card_visualizer.h"

#include "platform/core/format.h"

namespace mcts_kelvo_core {

namespace {
// Assembles card and trump texts from the tables of CardVisualizer. Coloured card texts start with
// the suit's colour sequence and end with the reset sequence, so the colour does not run into
// whatever is printed next. Lookups that miss fall back to a default instead of throwing; the
// empty fallback colour is static because it is returned by reference.
const std::string& ColorOf(char suit) {
    static const std::string none;
    const auto it = CardVisualizer::SuitSymbols.find(suit);
    return it == CardVisualizer::SuitSymbols.end() ? none : it->second.second;
}

std::string ValueSymbol(int value) {
    const auto it = CardVisualizer::ValueSymbols.find(value);
    // The fallback pads to two characters like the table entries, so columns stay aligned.
    return it == CardVisualizer::ValueSymbols.end() ? kelvo::platform::Format("{0,2}", value) : it->second;
}
}  // namespace

std::string CardVisualizer::GetCompactCard(const Card& card) {
    return ColorOf(card.CardColor()) + ValueSymbol(card.CardValue()) + card.CardColor() + RESET_COLOR;
}

std::string CardVisualizer::GetCompactCardWithPoints(const Card& card) {
    std::string text = GetCompactCard(card);
    const int points = card.GetPoints();
    // The compact text has already reset its colour, so the points part carries its own colour and
    // reset. A 12 gains "(4p)", a 7 gains nothing.
    if (points > 0) text += kelvo::platform::Format("{0}({1}p){2}", GREEN, points, RESET_COLOR);
    return text;
}

std::string CardVisualizer::GetVisualCard(const Card& card, bool showpoints) {
    return showpoints ? GetCompactCardWithPoints(card) : GetCompactCard(card);
}

std::string CardVisualizer::FormatCardCompact(const Card& card, bool useColorCodes) {
    std::string text = kelvo::platform::Format("{0,2}{1}", card.CardValue(), card.CardColor());
    // Colour is wrapped around the finished text, so the visible characters are the same either
    // way: " 7O" for the 7 of suit O.
    if (useColorCodes) text = ColorOf(card.CardColor()) + text + RESET_COLOR;
    return text;
}

std::string CardVisualizer::GetTrumpSymbol(char trumpSuit) {
    const auto it = SuitSymbols.find(trumpSuit);
    if (it == SuitSymbols.end()) return "";
    return it->second.second + it->second.first + RESET_COLOR;
}

std::string CardVisualizer::GetTrumpName(char trumpSuit) {
    for (std::size_t i = 0; i < AllTrumpSuits.size(); ++i) {
        if (AllTrumpSuits[i] == trumpSuit) return AllTrumpNames[i];
    }
    // An unknown letter comes back as a one-character string, so the result is never empty.
    return std::string(1, trumpSuit);
}

// Only the full name matches, such as "C Copas". Anything else, even "C", yields 'O', so that
// result does not prove the name was known.
char CardVisualizer::GetSuitFromTrumpName(std::string_view trumpName) {
    for (std::size_t i = 0; i < AllTrumpNames.size(); ++i) {
        if (AllTrumpNames[i] == trumpName) return AllTrumpSuits[i];
    }
    return 'O';
}

std::string CardVisualizer::GetSuitSymbol(char suit) { return std::string(1, suit); }

std::string CardVisualizer::FormatCardForVisualization(const Card& card) {
    // Values are not padded here and 1 turns into a letter: 1O becomes "AO" and 12B stays "12B".
    const std::string value = card.CardValue() == 1 ? std::string("A") : std::to_string(card.CardValue());
    return value + card.CardColor();
}

}  // namespace mcts_kelvo_core
