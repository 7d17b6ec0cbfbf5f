// The information set's part of the bot data text: writing the pipe form, reading it (and the older line
// form) into a copy that replaces the set only once the whole text has been read.
#include <string>
#include <string_view>
#include <vector>

#include "bot/infoset/information_set_manager.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"

namespace MCTS2_Standalone::InformationSet {

using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo::platform::ParseInt32;
using kelvo::platform::Split;
using kelvo::platform::StartsWith;
using kelvo::platform::Trim;
using kelvo_game_logic::Card;
using kelvo_game_logic::Deck;

namespace {

// Converts the possible cards of the four perspectives, the played cards and the constraints to
// text and back. Serialize writes sections joined by "|", and Deserialize picks the pipe or the
// line form from the text itself, fills a cleared copy, has the probabilities recalculated from it
// and then moves it over the set. Probabilities are never written out, so they depend on that
// recalculation. The keys below are shared by writer and reader, so changing one makes text
// written earlier unreadable under it.
constexpr std::string_view kPlayedCardsKey = "PlayedCards:";
constexpr std::string_view kConstraintsKey = "Constraints:";
constexpr std::string_view kPossibleBlockKey = "PossibleCardsPerPlayerPerPlayer:";
constexpr std::string_view kPerspectiveKey = "PerspectivePlayer";

bool IsSeat(int seat) { return seat >= 1 && seat <= 4; }

// "P3" -> 3: the number after the first character. Raises FormatException when it is no number.
int SeatAfterFirstCharacter(std::string_view field) { return ParseInt32(field.substr(field.empty() ? 0 : 1)); }

// "Player 3" -> 3, as the line form writes seats.
int SeatOfLineLabel(std::string_view label) {
    std::string text(label);
    // Erases each "Player" until none is left; the text shrinks on every round, so the loop ends.
    // What remains, such as " 3", is trimmed and must be a number.
    for (std::size_t at = text.find("Player"); at != std::string::npos; at = text.find("Player")) text.erase(at, 6);
    return ParseInt32(Trim(text));
}

// Seats and perspectives arrive from other clients; one outside the table is skipped, not stored.
void WarnSkipped(std::string_view what, int number) {
    Log::Warning(Format("[InformationSetManager.Deserialize] Skipped {0} {1}: outside the table", what, number));
}

}  // namespace

// Each perspective gives a section such as "P2:P1=...,P2=...,P3=...,P4=...", where the first
// number is the perspective and the later ones are seats, both counted from 1. All four sections
// are written even when nothing is known, so the text contains "P1:" and "|", the two marks by
// which Deserialize knows the pipe form.
std::string InformationSetManager::Serialize() const {
    std::vector<std::string> sections;
    for (int perspective = 0; perspective < 4; ++perspective) {
        const PossibleCardsBySeat& possible = _possibleCardsPerPlayerPerPlayer[static_cast<std::size_t>(perspective)];
        std::vector<std::string> entries;
        for (int seat = 1; seat <= 4; ++seat) {
            const auto found = possible.find(seat);
            // A seat with no entry is written as "null", so a section has four entries whatever
            // the map holds.
            entries.push_back(Format("P{0}={1}", seat, found != possible.end() ? found->second.Serialize() : "null"));
        }
        sections.push_back(Format("P{0}:", perspective + 1) + kelvo::platform::Join(",", entries));
    }
    // The section is left out when nothing was played; Deserialize clears the list before reading,
    // so a missing section reads back as no played cards.
    if (!_playedCards.empty()) {
        std::vector<std::string> entries;
        for (const auto& [seat, card] : _playedCards) entries.push_back(Format("P{0}={1}", seat, card.CardName()));
        sections.push_back(std::string(kPlayedCardsKey) + kelvo::platform::Join(",", entries));
    }
    const std::string constraints = _constraints.Serialize();
    if (!constraints.empty()) sections.push_back(std::string(kConstraintsKey) + constraints);
    return kelvo::platform::Join("|", sections);
}

void InformationSetManager::Deserialize(std::string_view text) {
    // Read into a copy: a text that fails half-way must not leave the set half reset and half filled.
    InformationSetManager next(*this);
    for (int perspective = 0; perspective < 4; ++perspective) {
        PossibleCardsBySeat& possible = next._possibleCardsPerPlayerPerPlayer[static_cast<std::size_t>(perspective)];
        CardProbabilitiesBySeat& probabilities =
            next._cardProbabilitiesPerPlayerPerPlayer[static_cast<std::size_t>(perspective)];
        possible.clear();
        probabilities.clear();
        // Every perspective starts with an empty deck and an empty probability map for each seat,
        // so seats the text does not mention still have entries.
        for (int seat = 1; seat <= 4; ++seat) {
            possible.emplace(seat, Deck{});
            probabilities.emplace(seat, CardProbabilityMap{});
        }
    }
    next._playedCards.clear();
    // An empty text is valid and leaves no possible or played cards. It returns before the
    // recalculation.
    if (text.empty()) {
        *this = std::move(next);
        return;
    }

    // Takes the perspective from 0 and the seat from 1. It overwrites, so when a text names the
    // same seat twice in one perspective, the later deck stays.
    auto setPossible = [&next](int perspective, int seat, Deck deck) {
        next._possibleCardsPerPlayerPerPlayer[static_cast<std::size_t>(perspective)][seat] = std::move(deck);
    };

    // Both marks are required; a text with only one of them is read as the line form.
    const bool pipeForm = text.find("P1:") != std::string_view::npos && text.find('|') != std::string_view::npos;
    if (pipeForm) {
        for (const std::string& item : Split(text, '|', false)) {
            const std::string_view view(item);
            // Must be tested before the perspective branch: "PlayedCards:" also begins with "P"
            // and has a colon, and would there be parsed as a perspective number.
            if (StartsWith(view, kPlayedCardsKey)) {
                for (const std::string& piece : Split(view.substr(kPlayedCardsKey.size()), ',')) {
                    const std::vector<std::string> parts = Split(piece, '=');
                    if (parts.size() != 2) continue;
                    // A seat that is no number raises and abandons the whole load with the set
                    // unchanged, whereas a number outside 1 to 4 costs only this one entry.
                    const int seat = SeatAfterFirstCharacter(parts[0]);
                    const Card card = Card::Deserialize(parts[1]);
                    if (!IsSeat(seat)) {
                        WarnSkipped("played card of seat", seat);
                        continue;
                    }
                    // Appended in the order of the text, which is the order Serialize wrote them
                    // in.
                    next._playedCards.emplace_back(seat, card);
                }
            } else if (StartsWith(view, "P") && view.find(':') != std::string_view::npos) {
                const std::size_t colon = view.find(':');
                // The digits between "P" and the first colon: in "P2:P1=..." the colon is at 2, so
                // one character, "2", is read and index 1 is filled.
                const int perspective = ParseInt32(view.substr(1, colon - 1));
                const std::string_view rest = view.substr(colon + 1);
                if (perspective < 1 || perspective > 4 || rest.empty()) continue;
                for (const std::string& piece : Split(rest, ',')) {
                    const std::vector<std::string> parts = Split(piece, '=');
                    if (parts.size() != 2) continue;
                    const int seat = SeatAfterFirstCharacter(parts[0]);
                    Deck deck = Deck::Deserialize(parts[1]);
                    if (!IsSeat(seat)) {
                        WarnSkipped("possible cards of seat", seat);
                        continue;
                    }
                    setPossible(perspective - 1, seat, std::move(deck));
                }
            } else if (StartsWith(view, kConstraintsKey)) {
                next._constraints.Deserialize(view.substr(kConstraintsKey.size()));
            }
        }
    } else {
        enum class Block { None, Possible, Played };
        // The line form has no section marks on its rows, so the last header seen decides how a
        // row is read. Rows before the first header are ignored.
        Block block = Block::None;
        int perspective = -1;  // none until a perspective line
        for (const std::string& line : Split(text, '\n')) {
            const std::string_view view(line);
            if (StartsWith(view, kPossibleBlockKey)) {
                block = Block::Possible;
                perspective = -1;
            } else if (StartsWith(view, kPerspectiveKey)) {
                // Reads just the one character after the key and turns it into an index:
                // "PerspectivePlayer3" gives 2.
                const int number = ParseInt32(Trim(view.substr(kPerspectiveKey.size(), 1))) - 1;
                if (number < 0 || number > 3) {
                    WarnSkipped("perspective", number);
                    // With -1 the rows below this header match no branch and are dropped, instead
                    // of landing in the previous perspective.
                    perspective = -1;
                } else {
                    perspective = number;
                }
            } else if (StartsWith(view, kPlayedCardsKey)) {
                // Ends the possible block as well, since rows are now read as seat and card.
                block = Block::Played;
            } else if (block == Block::Possible && perspective >= 0) {
                const std::size_t colon = view.find(':');
                if (colon == std::string_view::npos) continue;
                const int seat = SeatOfLineLabel(view.substr(0, colon));
                Deck deck = Deck::Deserialize(Trim(view.substr(colon + 1)));
                if (!IsSeat(seat)) {
                    WarnSkipped("possible cards of seat", seat);
                    continue;
                }
                setPossible(perspective, seat, std::move(deck));
            } else if (block == Block::Played) {
                const std::vector<std::string> parts = Split(view, ':');
                if (parts.size() != 2) continue;
                const int seat = SeatOfLineLabel(parts[0]);
                const Card card = Card::Deserialize(Trim(parts[1]));
                if (!IsSeat(seat)) {
                    WarnSkipped("played card of seat", seat);
                    continue;
                }
                next._playedCards.emplace_back(seat, card);
            }
        }
    }

    // The probabilities were cleared above and are rebuilt only now, when the possible and played
    // cards are complete. It works on the copy, so an exception here too leaves the set as it was.
    next.RecalculateEveryPerspective();
    *this = std::move(next);
}

}  // namespace MCTS2_Standalone::InformationSet
