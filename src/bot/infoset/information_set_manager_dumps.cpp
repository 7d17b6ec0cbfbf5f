// The information set's setters for hand-built scenarios and its plain dumps to standard output, which
// nothing in the app calls.
#include <algorithm>
#include <map>

#include "bot/infoset/information_set_manager.h"
#include "platform/core/format.h"
#include "platform/core/standard_output.h"

namespace MCTS2_Standalone::InformationSet {

using kelvo::platform::Format;
using kelvo::platform::StandardOutput;
using kelvo_game_logic::Card;
using kelvo_game_logic::Deck;

namespace {

// Lets a caller plant possible cards and probabilities by hand, and prints what one perspective
// holds. Perspectives are array indexes from 0 to 3 while seats are map keys from 1 to 4, so
// perspective p belongs to seat p + 1, and the range checks stand in front of the unchecked array
// accesses. The setters write the possible set and the probability table together. The dumps build
// their whole text first and hand it over in one write.
bool InRange(int value, int low, int high) { return value >= low && value <= high; }

bool Holds(const Deck& deck, const Card& card) {
    return std::any_of(deck.begin(), deck.end(), [&](const Card& c) { return c == card; });
}

// By suit letter (B, C, E, O), each suit from the highest value down; "(empty)" for none.
std::string GroupedBySuit(const Deck& deck) {
    // The ordered map yields the suits in letter order, whatever the order of the deck. A deck of
    // 3O, 10B, 1O, 7B gives "10B 7B | 3O 1O".
    std::map<char, std::vector<int>> bySuit;
    for (const Card& card : deck) bySuit[card.CardColor()].push_back(card.CardValue());
    if (bySuit.empty()) return "(empty)";
    std::string text;
    for (auto& [suit, values] : bySuit) {
        std::sort(values.begin(), values.end(), std::greater<>());
        if (!text.empty()) text += " | ";
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) text += ' ';
            text += Format("{0}{1}", values[i], suit);
        }
    }
    return text;
}

}  // namespace

void InformationSetManager::SetCardProbabilityForPerspective(int perspective, int seat, const Card& card,
                                                             float probability) {
    if (!InRange(perspective, 0, 3) || !InRange(seat, 1, 4)) return;
    Deck& possible = PossibleSet(perspective, seat);
    // The card joins the possible set before it gets a probability, so the two tables agree; the
    // test keeps a card already there from being listed twice.
    if (!Holds(possible, card)) possible.AddCard(card);
    // Only this seat's number changes. The other seats' numbers for the same card are not rescaled
    // here.
    _cardProbabilitiesPerPlayerPerPlayer[static_cast<std::size_t>(perspective)][seat].Set(card, probability);
}

void InformationSetManager::SetCardProbability(int seat, const Card& card, float probability) {
    if (!InRange(seat, 1, 4)) return;
    for (int perspective = 0; perspective < 4; ++perspective) {
        // A perspective gets no estimate about its own seat: for seat 3, perspective 2 is passed
        // over and 0, 1 and 3 are written.
        if (perspective + 1 != seat) SetCardProbabilityForPerspective(perspective, seat, card, probability);
    }
}

void InformationSetManager::PrintDebugInfo(int perspectiveId) const {
    std::string text = "Print Bot Data\n";
    // Takes the perspective counted from 1, unlike the Log methods below, which count from 0;
    // hence the - 1 at the array access.
    if (!InRange(perspectiveId, 1, 4)) {
        StandardOutput::Write(text + "Invalid MyLogicalPlayerId\n");
        return;
    }
    text += Format("Bot Data from Player {0}'s Perspective:\n", perspectiveId);
    text += "Possible Cards for Each Player:\n";
    for (const auto& [seat, deck] : _possibleCardsPerPlayerPerPlayer[static_cast<std::size_t>(perspectiveId - 1)]) {
        text += Format("  Player {0}: {1}\n", seat, deck.Serialize());
    }
    text += "Played Cards: ";
    for (const auto& [seat, card] : _playedCards) text += Format("{0}-{1} ", seat, card.CardName());
    StandardOutput::Write(text + "\n");
}

std::string InformationSetManager::PerspectiveStateText(int perspective, const std::string& title,
                                                        bool withRules) const {
    std::string text = Format("[InfoSet P{0}] === {1} ===\n", perspective, title);
    if (withRules) {
        const std::vector<std::string>& rules = _rulesFiredPerPerspective[static_cast<std::size_t>(perspective)];
        std::string joined;
        for (const std::string& rule : rules) joined += (joined.empty() ? std::string() : std::string(" | ")) + rule;
        text += "Rules Applied: " + (rules.empty() ? std::string("None") : joined) + "\n";
    }
    const PossibleCardsBySeat& possible = _possibleCardsPerPlayerPerPlayer[static_cast<std::size_t>(perspective)];
    for (int seat = 1; seat <= 4; ++seat) {
        // The method is const, so it looks the seat up instead of using operator[], which would
        // insert. A seat without an entry prints as 0 possible, "(empty)".
        const auto it = possible.find(seat);
        const Deck empty;
        const Deck& deck = it == possible.end() ? empty : it->second;
        // Seats are printed from 0 here, so map key 1 appears as P0, while PrintDebugInfo prints
        // the key itself.
        text += Format("  P{0}: {1} actual, {2} possible: {3}\n", seat - 1,
                       _standaloneCardCounts[static_cast<std::size_t>(seat - 1)], static_cast<int>(deck.Count()),
                       GroupedBySuit(deck));
    }
    return text;
}

void InformationSetManager::LogPerspectiveState(int perspective, const std::string& title) const {
    // PerspectiveStateText indexes its arrays without a check, so its callers must turn away a bad
    // perspective first.
    if (!InRange(perspective, 0, 3)) return;
    StandardOutput::Write(PerspectiveStateText(perspective, title, false));
}

void InformationSetManager::LogPerspectiveStateWithRules(int perspective, const std::string& title) const {
    if (!InRange(perspective, 0, 3)) return;
    StandardOutput::Write(PerspectiveStateText(perspective, title, true));
}

}  // namespace MCTS2_Standalone::InformationSet
