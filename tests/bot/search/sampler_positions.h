// Positions for the sampler tests: the end game and the trump-bias deal of the sampler's self-checks, and
// positions reached by seeded legal play with the information set fed the way the match feeds it (the dealt
// hands, some bidding constraints, true or not since they are soft, every sing and every card played).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "bot/bot_fixture.h"
#include "bot/model/game_state.h"
#include "bot/search/hand_determinizer.h"
#include "bot/information_set_fixture.h"
#include "game_model/game_data.h"
#include "platform/core/random.h"

namespace kelvo_bot_tests {

// A base state, the information set the sampler reads, and the deciding seat.
struct SamplerScenario {
    std::unique_ptr<GameState> State;
    InformationSetManager Info;
    int Perspective = 0;
};

struct PlayedPosition : SamplerScenario {
    std::vector<GameDeck> TrueHands;  // by seat index, at the position
};

// The sampler's uniform deals of a scenario seen from its deciding seat, on whichever path the sampler is set to.
inline MCTS2_Standalone::Core::ISMCTS::DeterminizationGenerationResult UniformDeals(
    MCTS2_Standalone::Core::ISMCTS::HandDeterminizer& sampler, const SamplerScenario& scenario, int count,
    std::optional<int> multiplier = std::nullopt) {
    return sampler.GenerateUniqueDeterminizations(*scenario.State, scenario.Info, scenario.Perspective, count, multiplier,
                                                  MCTS2_Standalone::Core::ISMCTS::SamplingStrategy::Uniform, false,
                                                  nullptr);
}

// Deals with RandomDeal(seed), sets the match's trump and engaged seat, then plays `moves` random legal cards.
inline PlayedPosition MakePlayedPosition(uint64_t seed, int moves) {
    PlayedPosition position;
    position.State = RandomDeal(seed);
    GameState& state = *position.State;
    kelvo::platform::Random random(seed * 7919 + 17);

    auto& data = kelvo_game_logic::GameData::Current();
    data.PartFire = state.PartFire();
    data.EngagedPlayer = state.EngagedPlayer() >= 0 ? std::optional<int>(state.EngagedPlayer() + 1) : std::nullopt;
    data.GamePhase = 3;

    std::vector<GameDeck> hands;
    for (int seat = 0; seat < 4; ++seat) hands.push_back(ToGame(*state.PlayerDecks[static_cast<std::size_t>(seat)]));
    position.Info.Initialize(hands);

    for (int seat = 1; seat <= 4; ++seat) {
        const GameDeck& hand = hands[static_cast<std::size_t>(seat - 1)];
        bool hasAce = false;
        for (const GameCard& card : hand) hasAce = hasAce || card.CardValue() == 1;
        const int roll = random.Next(4);
        if (roll == 0 && hasAce) position.Info.UpdateAfterAsDeclaration(seat, seat);
        if (roll == 1) position.Info.UpdateAfterFirstPass(seat, seat);  // may well be false
        if (seat - 1 == state.EngagedPlayer()) position.Info.UpdateAfterBid(seat, 100 + seat);
    }

    RandomMoveObserver observer;
    observer.Sung = [&position](int seat, char suit) { position.Info.UpdateAfterSing(seat + 1, suit); };
    observer.Played = [&position](int seat, const Card& card, const GameState& after) {
        position.Info.UpdateAfterCardPlayed(seat + 1, ToGame(card), ToGame(*after.PlayedCards).GetCards(),
                                            after.PartFire());
    };
    PlayRandomMoves(state, moves, random, observer);
    position.Perspective = state.CurrentPlayer;
    for (int seat = 0; seat < 4; ++seat) position.TrueHands.push_back(ToGame(*state.PlayerDecks[static_cast<std::size_t>(seat)]));
    return position;
}

// Trump Bastos, engaged seat 1, seat 1 to play, contract 80, scores 19 and 74. Seen from seat 1 (bot
// numbering), seat 0 may hold 3C 4C 11C 12C 3E and seats 2 and 3 those five and 4B.
inline SamplerScenario MakeEndgame() {
    SamplerScenario scenario;
    DealSpec spec;
    spec.Hands = {"11C 3C", "2E 2B", "4C 3E", "12C 4B"};
    spec.Trump = 'B';
    spec.Contract = 80;
    spec.Engaged = 1;
    spec.Current = 1;
    spec.TrickStart = 1;
    spec.Scores = {19, 74};
    scenario.State = MakeState(spec);
    auto& data = kelvo_game_logic::GameData::Current();
    data.PartFire = 'B';
    data.EngagedPlayer = 2;
    data.GamePhase = 3;
    scenario.Info.Initialize({GDeck("11C 3C"), GDeck("2E 2B"), GDeck("4C 3E"), GDeck("12C 4B")});
    scenario.Info.SetPossibleCardsForPlayer(1, 1, GDeck("3C 4C 11C 12C 3E"));
    scenario.Info.SetPossibleCardsForPlayer(1, 3, GDeck("3C 4C 11C 12C 3E 4B"));
    scenario.Info.SetPossibleCardsForPlayer(1, 4, GDeck("3C 4C 11C 12C 3E 4B"));
    scenario.Perspective = 1;
    return scenario;
}

// Trump Espadas, seat 0 engaged, seat 3 to play; each seat eight cards of one suit (1 3 12 10 7 6 5 4):
// seat 0 Espadas, 1 Oros, 2 Copas, 3 Bastos. Seen from seat 3, seats 0 to 2 may hold any of the 24 others.
inline SamplerScenario MakeTrumpBiasDeal() {
    SamplerScenario scenario;
    const char* values[] = {"1", "3", "12", "10", "7", "6", "5", "4"};
    std::vector<std::string> hands;
    for (char suit : {'E', 'O', 'C', 'B'}) {
        std::string hand;
        for (const char* value : values) hand += std::string(value) + suit + " ";
        hands.push_back(hand);
    }
    DealSpec spec;
    spec.Hands = hands;
    spec.Trump = 'E';
    spec.Contract = 80;
    spec.Engaged = 0;
    spec.Current = 3;
    spec.TrickStart = 3;
    scenario.State = MakeState(spec);
    auto& data = kelvo_game_logic::GameData::Current();
    data.PartFire = 'E';
    data.EngagedPlayer = 1;
    data.GamePhase = 3;
    scenario.Info.Initialize({GDeck(hands[0]), GDeck(hands[1]), GDeck(hands[2]), GDeck(hands[3])});
    const GameDeck others = GDeck(hands[0] + hands[1] + hands[2]);
    for (int seat = 1; seat <= 3; ++seat) scenario.Info.SetPossibleCardsForPlayer(3, seat, others);
    scenario.Info.SetPossibleCardsForPlayer(3, 4, GDeck(hands[3]));
    scenario.Info.RecalculateProbabilities(3, {8, 8, 8, 8});
    scenario.Perspective = 3;
    return scenario;
}

}  // namespace kelvo_bot_tests
