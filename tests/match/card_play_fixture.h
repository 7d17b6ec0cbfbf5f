// Common ground of the card play, singing and round scoring tests: a controller whose steps before card play
// (new game, deal, bidding) are only recorded, so that a test lays a deal out in GameData itself, and the
// helpers that lay it out.
#pragma once

#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "presentation/messages/message_provider.h"
#include "presentation/settings/player_settings.h"
#include "match/match_fixture.h"

namespace kelvo_game_logic::testing {

class PlayTable : public NetworkKelvo {
public:
    using NetworkKelvo::NetworkKelvo;

    void InitializeNewGame() override { steps.push_back("InitializeNewGame"); }
    void StartNewRound() override { steps.push_back("StartNewRound"); }
    void EngagementPhase() override { steps.push_back("EngagementPhase"); }

    std::vector<std::string> steps;

    using NetworkKelvo::Trick;
};

// The order in which the events of card play, singing and scoring reach a bus, with their sequences.
class Journal {
public:
    explicit Journal(Events::IGameEventBus& bus) {
        Add<Events::CardPlayedEvent>(bus, "CardPlayed");
        Add<Events::ActivePlayerChangedEvent>(bus, "ActivePlayerChanged");
        Add<Events::RoundScoreUpdatedEvent>(bus, "RoundScoreUpdated");
        Add<Events::TrickWonEvent>(bus, "TrickWon");
        Add<Events::RoundEndedEvent>(bus, "RoundEnded");
        Add<Events::SingDeclaredEvent>(bus, "SingDeclared");
        Add<Events::ScoreSummaryUpdatedEvent>(bus, "ScoreSummaryUpdated");
        Add<Events::MatchEndedEvent>(bus, "MatchEnded");
    }
    ~Journal() {
        for (auto& subscription : subscriptions_) subscription->Dispose();
    }
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    std::vector<std::string> names;
    std::vector<int64_t> sequences;

private:
    template <class TEvent>
    void Add(Events::IGameEventBus& bus, std::string name) {
        subscriptions_.push_back(bus.Subscribe<TEvent>([this, name](TEvent e) {
            names.push_back(name);
            sequences.push_back(e.StateSequence());
        }));
    }
    std::vector<std::unique_ptr<kelvo::platform::IDisposable>> subscriptions_;
};

inline Deck Cards(std::initializer_list<const char*> names) {
    Deck deck;
    for (const char* name : names) deck.AddCard(Card::Deserialize(name));
    return deck;
}

inline std::vector<std::string> Names(const Deck& deck) {
    std::vector<std::string> names;
    for (const Card& card : deck) names.push_back(card.CardName());
    return names;
}

class PlayTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        // Past the first publication, as every drain of a running match is: the history refuses sequence 0.
        GameData::StateSequence() = 1;
    }

    std::unique_ptr<PlayTable> LocalTable(IGameManager* table = nullptr) {
        return std::make_unique<PlayTable>(true, 1, table, nullptr);
    }

    std::unique_ptr<PlayTable> OnlineTable(kelvo::platform::IRoomsClient* client, IGameManager* table = nullptr) {
        kelvo::platform::RoomsClientLocator::SetCurrent(client);
        auto match = std::make_unique<PlayTable>(false, 0, table, nullptr);
        match->SetLocalPauseState(false);
        return match;
    }

    // A deal in card play: the hands, trump, contract and engaged seat, with the given seat to play, an
    // empty trick, empty piles and no points yet. The deal's first seat is the seat to play.
    static void LayOut(const std::array<Deck, 4>& hands, char trump, int contract, int engaged, int current) {
        GameData::PlayerDecks() = std::vector<Deck>(hands.begin(), hands.end());
        GameData::PartFire() = trump;
        GameData::PartValue() = contract;
        GameData::EngagedPlayer() = engaged;
        GameData::PartFirstPlayer() = current;
        GameData::CurrentPlayer() = current;
        GameData::GamePhase() = 3;
        GameData::PartScore() = std::vector<int>{0, 0};
        GameData::TeamsDecks() = std::vector<Deck>(2);
        GameData::PlayedDeck() = Deck();
    }

    // Cards already on the table, as the tracking would have them, led by the given seat.
    static void OnTable(PlayTable& match, int leader, std::initializer_list<const char*> names) {
        GameData::PlayedDeck() = Cards(names);
        match.Trick().currentTrickCards.clear();
        int seat = leader;
        for (const char* name : names) {
            match.Trick().currentTrickCards.emplace_back(seat, std::string(name));
            seat = seat % 4 + 1;
        }
        match.Trick().currentTrickLeader = leader;
        match.Trick().currentTrickLeadingSuit = GameData::PlayedDeck()[0].CardColor();
    }

    static Deck& HandOf(int seat) { return (*GameData::PlayerDecks())[static_cast<size_t>(seat - 1)]; }
};

}  // namespace kelvo_game_logic::testing
