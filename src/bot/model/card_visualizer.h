// Coloured card texts for every bot log: ANSI colour per suit, values padded to two characters.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bot/model/card.h"

namespace mcts_kelvo_core {

// Groups the ANSI sequences and lookup tables with the static functions that turn cards and trumps
// into text. SuitSymbols copies the colour strings while it is initialised, so those strings must
// stay declared above it. The tables are inline statics, so all source files that include the
// header share one set.
class CardVisualizer {
public:
    // Ends every attribute at once, bold and dim as well as colour.
    inline static const std::string RESET_COLOR = "\x1b[0m";
    inline static const std::string BOLD = "\x1b[1m";
    inline static const std::string DIM = "\x1b[2m";
    inline static const std::string YELLOW = "\x1b[33m";
    // Taken from the 256-colour palette, since the basic ANSI colours include no orange.
    inline static const std::string ORANGE = "\x1b[38;5;208m";
    inline static const std::string WHITE = "\x1b[37m";
    inline static const std::string BLUE = "\x1b[34m";
    inline static const std::string GREEN = "\x1b[32m";
    inline static const std::string CYAN = "\x1b[36m";
    inline static const std::string MAGENTA = "\x1b[35m";
    inline static const std::string RED = "\x1b[31m";

    // Suit letter -> (symbol, colour sequence).
    inline static const std::map<char, std::pair<std::string, std::string>> SuitSymbols{
        {'O', {"O", YELLOW}}, {'C', {"C", ORANGE}}, {'E', {"E", WHITE}}, {'B', {"B", BLUE}}};
    // Single digits carry a leading space so that 7 and 12 take the same width. There is no entry
    // for 8 or 9, which are not card values.
    inline static const std::map<int, std::string> ValueSymbols{
        {1, " 1"}, {2, " 2"}, {3, " 3"}, {4, " 4"}, {5, " 5"}, {6, " 6"}, {7, " 7"}, {10, "10"}, {11, "11"}, {12, "12"}};
    // Paired by position with AllTrumpNames: GetTrumpName and GetSuitFromTrumpName find an entry
    // in one list and use its index in the other, so both must change together.
    inline static const std::vector<char> AllTrumpSuits{'O', 'C', 'E', 'B'};
    inline static const std::vector<std::string> AllTrumpNames{"O Oros", "C Copas", "E Espadas", "B Bastos"};

    static std::string GetCompactCard(const Card& card);
    static std::string GetCompactCardWithPoints(const Card& card);
    static std::string GetVisualCard(const Card& card, bool showpoints);
    static std::string FormatCardCompact(const Card& card, bool useColorCodes);
    static std::string GetTrumpSymbol(char trumpSuit);
    static std::string GetTrumpName(char trumpSuit);
    static char GetSuitFromTrumpName(std::string_view trumpName);
    static std::string GetSuitSymbol(char suit);
    static std::string FormatCardForVisualization(const Card& card);
};

}  // namespace mcts_kelvo_core
