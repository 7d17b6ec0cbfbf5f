// Fuzzes the card names and the "-"-joined deck text with arbitrary text, as other clients could send them.
// A card name reads as a card or raises the card's argument or format error; a deck text always reads,
// leaving out what is no card; whatever reads writes a text that reads back to the very same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "game_model/card.h"
#include "game_model/deck.h"
#include "platform/core/errors.h"
#include "platform/core/parse.h"
#include "fuzz/text_fuzz_target.h"

using kelvo_game_logic::Card;
using kelvo_game_logic::Deck;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = kelvo::fuzzing::InputText(data, size);
    try {
        const Card card = Card::Deserialize(text);
        if (Card::Deserialize(card.CardName()) != card) std::abort();
        if (Card::SuitIndex(card.CardColor()) < 0) std::abort();
    } catch (const kelvo::platform::ArgumentException&) {
    } catch (const kelvo::platform::FormatException&) {
    }

    const Deck deck = Deck::Deserialize(text);
    const std::string written = deck.Serialize();
    if (!(Deck::Deserialize(written) == deck)) std::abort();
    if (deck.Count() > text.size()) std::abort();

    try {
        const Deck named = Deck::FromCardNames(kelvo::platform::Split(text, ','));
        if (!(Deck::Deserialize(named.Serialize()) == named)) std::abort();
    } catch (const kelvo::platform::ArgumentException&) {
        // A number that is no card value or a letter that is no suit.
    }
    return 0;
}
