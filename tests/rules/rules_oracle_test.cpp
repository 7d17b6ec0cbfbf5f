// The rules oracle: seeded random positions played card by card, in lockstep, through the three places that
// hold the trick rules (the match controller, the bots' GameState and the compact deal the search plays on).
// At every position the three must list the same legal cards and agree on whether and what the seat may
// sing; after every trick they must name the same winner and hold the same points; at the end of a deal
// they must agree on who made the contract. Like perft for a chess engine, it finds a rule that one copy
// changed and the others did not.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bot/model/compact_card.h"
#include "bot/model/compact_deal.h"
#include "bot/model/game_context.h"
#include "bot/model/game_state.h"
#include "match/card_play_fixture.h"
#include "platform/core/random.h"

namespace kelvo_rules_tests {
namespace {

using kelvo_game_logic::GameData;
using kelvo_game_logic::NetworkKelvo;
using mcts_kelvo_core::CompactCard;
using mcts_kelvo_core::GameState;
using BotCard = mcts_kelvo_core::Card;
using BotDeck = mcts_kelvo_core::Deck;
using MatchDeck = kelvo_game_logic::Deck;

constexpr int kDeals = 64;     // 40 positions each
constexpr int kTricks = 800;   // 4 positions each, from hands of one to ten cards
constexpr std::array<char, 4> kTrumps{'O', 'C', 'E', 'B'};
constexpr std::array<int, 8> kContracts{70, 80, 90, 100, 110, 120, 150, 230};

std::vector<std::string> NamesOf(const BotDeck& deck) {
    std::vector<std::string> names;
    for (const BotCard& card : deck) names.push_back(card.CardName());
    return names;
}

std::vector<std::string> NamesOf(const MatchDeck& deck) {
    std::vector<std::string> names;
    for (const auto& card : deck) names.push_back(card.CardName());
    return names;
}

std::vector<std::string> NamesOf(const uint8_t* cards, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(CompactCard::ToCard(cards[i]).CardName());
    return names;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// The situations a position can put the seat to play in; the oracle must reach each of them often.
enum class Situation { Leads, Follows, FollowsATrumpedTrick, Trumps, OverTrumps, UnderTrumps, Discards, Count };

Situation Classify(const BotDeck& hand, const std::vector<BotCard>& trick, char trump) {
    if (trick.empty()) return Situation::Leads;
    const char led = trick[0].CardColor();
    const auto holds = [&hand](char suit) {
        return std::any_of(hand.begin(), hand.end(), [suit](const BotCard& c) { return c.CardColor() == suit; });
    };
    const BotCard* best = &trick[0];
    for (const BotCard& card : trick) {
        if (GameState::CompareCards(card, *best, trump, led) > 0) best = &card;
    }
    const bool trumped = led != trump && best->CardColor() == trump;
    if (holds(led)) return trumped ? Situation::FollowsATrumpedTrick : Situation::Follows;
    if (!holds(trump)) return Situation::Discards;
    if (!trumped) return Situation::Trumps;
    const bool canOverTrump = std::any_of(hand.begin(), hand.end(), [&](const BotCard& c) {
        return GameState::CompareCards(c, *best, trump, led) > 0;
    });
    return canOverTrump ? Situation::OverTrumps : Situation::UnderTrumps;
}

struct Coverage {
    std::array<int, static_cast<size_t>(Situation::Count)> situations{};
    std::array<std::array<int, 4>, 4> leads{};  // tricks by trump and leading seat
    int positions = 0;
    int refusals = 0;
    int sings = 0;
};

class RulesOracleTest : public kelvo_game_logic::testing::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        GameState::ResetProcessState();
    }
    void TearDown() override {
        GameState::ResetProcessState();
        PlayTest::TearDown();
    }

    // One position held by the three implementations at once: hands[seat] for seats 0 to 3 (the match
    // counts them from 1), the trump, the contract with its engaged seat, and the seat that leads.
    void Start(const std::vector<std::vector<BotCard>>& hands, char trump, int contract, int engaged, int first) {
        trump_ = trump;
        contract_ = contract;
        auto context = std::make_shared<mcts_kelvo_core::GameContext>();
        context->PartFire = trump;
        context->PartValue = contract;
        context->EngagedPlayer = engaged;
        state_ = std::make_unique<GameState>(context);
        std::array<MatchDeck, 4> matchHands;
        for (size_t seat = 0; seat < 4; ++seat) {
            for (const BotCard& card : hands[seat]) {
                state_->PlayerDecks[seat]->AddCard(card);
                matchHands[seat].AddCard(kelvo_game_logic::Card::Deserialize(card.CardName()));
            }
        }
        state_->CurrentPlayer = first;
        state_->TrickStartPlayer = first;

        // The compact deal is made once and then plays on by its own rules.
        deal_ = kelvo_ai::CompactDeal{};
        ASSERT_TRUE(kelvo_ai::CompactDeal::TryCreate(*state_, deal_, rules_));

        // A fresh match state (no sung suits, no score sheet), every seat held by a human at this device so
        // that the match waits for each card.
        match_.reset();
        GameData::ResetContext();
        match_ = LocalTable();
        match_->SetTrickEndDelayMs(0);
        LayOut(matchHands, trump, contract, engaged + 1, first + 1);
        GameData::PlayerAssignments().clear();
        for (int seat = 1; seat <= 4; ++seat) {
            kelvo_game_logic::PlayerAssignment record;
            record.LogicalPlayerId = seat;
            GameData::PlayerAssignments().push_back(record);
        }
    }

    // Compares the seat's sing and legal cards in the three, then plays a seeded choice on all of them and,
    // after a fourth card, compares the trick's winner and the points.
    void Step(kelvo::platform::IRandom& random, Coverage& coverage) {
        GameState& state = *state_;
        const int seat = state.CurrentPlayer;
        ASSERT_EQ(GameData::CurrentPlayer(), seat + 1);
        ASSERT_EQ(deal_.CurrentPlayer, seat);
        const BotDeck& hand = *state.PlayerDecks[static_cast<size_t>(seat)];
        const std::vector<BotCard> trick = state.PlayedCards->GetCards();
        SCOPED_TRACE("seat " + std::to_string(seat) + ", trick " + state.PlayedCards->Serialize() + ", hand " +
                     hand.Serialize());
        if (trick.empty()) ++coverage.leads[static_cast<size_t>(BotCard::SuitIndex(trump_))][static_cast<size_t>(seat)];
        ++coverage.situations[static_cast<size_t>(Classify(hand, trick, trump_))];
        ++coverage.positions;

        // Singing: the same window and the same suits, then the same draw in the bots' two models.
        std::vector<char> botSuits;
        if (state.IsSingingWindowForEngagingTeam()) {
            for (const auto& option : state.GetSingingOptionsForEngagingTeam()) botSuits.push_back(option.first);
        }
        ASSERT_EQ(match_->CanPlayerSing(seat + 1), !botSuits.empty());
        if (!botSuits.empty()) {
            ASSERT_EQ(NetworkKelvo::GetPossibleSingingColors(HandOf(seat + 1)), botSuits);
            ASSERT_TRUE(deal_.SingingWindowOpen(rules_));
            const uint64_t seed = random.NextUInt64();
            kelvo::platform::Random botDraw(seed);
            kelvo::platform::Random compactDraw(seed);
            const auto [points, suit] = state.ApplySingingIfAvailable(botDraw);
            int compactSuit = -1;
            ASSERT_EQ(deal_.ApplySingingIfAvailable(rules_, compactDraw, compactSuit), points);
            ASSERT_EQ(compactSuit, CompactCard::SuitOf(*suit));
            match_->ProcessSingRequest(seat + 1, "11" + std::string(1, *suit));
            ASSERT_EQ(GameData::PartScore(), (std::vector<int>{state.PartScore[0], state.PartScore[1]}));
            ++coverage.sings;
        }

        // The compact deal keeps the public model's hand order, so both list the moves alike.
        ASSERT_EQ(NamesOf(deal_.Hand[seat], deal_.HandCount[seat]), NamesOf(hand));
        const BotDeck botMoves = GameState::GetPossibleMoves(hand, trick, trump_);
        uint8_t compactMoves[kelvo_ai::CompactDeal::MaxHand];
        const int compactCount = deal_.LegalMoves(rules_, compactMoves);
        ASSERT_EQ(NamesOf(compactMoves, compactCount), NamesOf(botMoves));

        // The match keeps its own hand order (a played card leaves no gap): the same cards, in that order.
        const std::vector<std::string> matchMoves = NamesOf(NetworkKelvo::PossibleMoves());
        ASSERT_EQ(Sorted(matchMoves), Sorted(NamesOf(botMoves)));
        std::vector<std::string> inHandOrder;
        for (const std::string& name : NamesOf(HandOf(seat + 1))) {
            if (std::find(matchMoves.begin(), matchMoves.end(), name) != matchMoves.end()) inHandOrder.push_back(name);
        }
        ASSERT_EQ(matchMoves, inHandOrder);

        // A held card the bots may not play, the match refuses too.
        for (const BotCard& card : hand) {
            if (botMoves.Contains(card)) continue;
            match_->ProcessPlayerMove(card.CardName(), seat + 1);
            ASSERT_EQ(HandOf(seat + 1).Count(), static_cast<size_t>(hand.Count())) << card.CardName();
            ++coverage.refusals;
            break;
        }

        // A lead is mostly not a trump, so that tricks are often trumped and over-trumped.
        std::vector<BotCard> choices = botMoves.GetCards();
        if (trick.empty() && random.Next(4) != 0) {
            std::vector<BotCard> plain;
            std::copy_if(choices.begin(), choices.end(), std::back_inserter(plain),
                         [this](const BotCard& card) { return card.CardColor() != trump_; });
            if (!plain.empty()) choices = plain;
        }
        const BotCard chosen = choices[static_cast<size_t>(random.Next(static_cast<int>(choices.size())))];
        state.ApplyMove(chosen);
        deal_.PlayMove(rules_, CompactCard::IndexOf(chosen));
        match_->ProcessPlayerMove(chosen.CardName(), seat + 1);
        if (state.PlayedCards->Count() < 4) {
            state.AdvanceCurrentPlayer();
            return;
        }

        // The match resolves the trick at its next step (no pause here), then waits for the winner to lead.
        match_->AdvanceGamePhase();
        const int winner = *state.LastTrickWinner;
        EXPECT_EQ(deal_.LastTrickWinner, winner);
        EXPECT_EQ(GameData::CurrentPlayer(), winner + 1);
        EXPECT_EQ(GameData::PartScore(), (std::vector<int>{state.PartScore[0], state.PartScore[1]}));
        EXPECT_EQ(deal_.PartScore[0], state.PartScore[0]);
        EXPECT_EQ(deal_.PartScore[1], state.PartScore[1]);
        EXPECT_EQ(GameData::PlayedDeck().Count(), 0u);
        // The bots' model leaves the finished trick to its users, as the search does.
        state.PlayedCards->Clear();
        state.HasSungThisTurn = false;
        state.CurrentPlayer = winner;
        state.TrickStartPlayer = winner;
    }

    // After the last trick: all three are done and the contract went to the same side.
    void CheckDealEnd() {
        ASSERT_TRUE(state_->IsGameOver());
        ASSERT_TRUE(deal_.IsTerminal());
        EXPECT_EQ(state_->PartScore[0] + state_->PartScore[1], 130 + state_->TotalSungPoints);
        std::vector<int> row(2, 0);
        row[static_cast<size_t>(state_->GetWinningTeam())] = contract_;
        ASSERT_TRUE(GameData::MatchScoreSheet());
        EXPECT_EQ(GameData::MatchScoreSheet()->back(), row);
    }

    static std::vector<BotCard> Shuffled(kelvo::platform::IRandom& random) {
        std::vector<BotCard> cards = BotDeck::CreateNewDeck().GetCards();
        for (int i = static_cast<int>(cards.size()) - 1; i > 0; --i) {
            std::swap(cards[static_cast<size_t>(i)], cards[static_cast<size_t>(random.Next(i + 1))]);
        }
        return cards;
    }

    // The first 4 * size cards, size to a seat.
    static std::vector<std::vector<BotCard>> Hands(const std::vector<BotCard>& cards, int size) {
        std::vector<std::vector<BotCard>> hands(4);
        for (size_t i = 0; i < 4 * static_cast<size_t>(size); ++i) hands[i / static_cast<size_t>(size)].push_back(cards[i]);
        return hands;
    }

    static int Contract(kelvo::platform::IRandom& random) {
        return kContracts[static_cast<size_t>(random.Next(static_cast<int>(kContracts.size())))];
    }

    char trump_ = 'O';
    int contract_ = 0;
    std::unique_ptr<GameState> state_;
    kelvo_ai::CompactDeal deal_{};
    kelvo_ai::CompactRules rules_;
    std::unique_ptr<kelvo_game_logic::testing::PlayTable> match_;
};

TEST_F(RulesOracleTest, ThreeRuleImplementationsAgreeOnSeededPositions) {
    Coverage coverage;

    // Whole deals: ten tricks with singing, the last trick's ten and the contract.
    for (int index = 0; index < kDeals; ++index) {
        SCOPED_TRACE("deal " + std::to_string(index));
        kelvo::platform::Random random(0xDEA10000u + static_cast<uint64_t>(index));
        const std::vector<BotCard> cards = Shuffled(random);
        const int contract = Contract(random);
        const int engaged = random.Next(4);
        Start(Hands(cards, 10), kTrumps[static_cast<size_t>(index % 4)], contract, engaged, random.Next(4));
        for (int move = 0; move < 40 && !HasFailure(); ++move) Step(random, coverage);
        if (HasFailure()) return;
        CheckDealEnd();
        if (HasFailure()) return;
    }

    // Single tricks from short hands, where voids and over-trumps are common.
    for (int index = 0; index < kTricks; ++index) {
        SCOPED_TRACE("trick " + std::to_string(index));
        kelvo::platform::Random random(0x7B1C0000u + static_cast<uint64_t>(index));
        const std::vector<BotCard> cards = Shuffled(random);
        const int size = 1 + random.Next(1 + random.Next(10));  // mostly short
        const int contract = Contract(random);
        const int engaged = random.Next(4);
        Start(Hands(cards, size), kTrumps[static_cast<size_t>(index % 4)], contract, engaged, random.Next(4));
        for (int move = 0; move < 4 && !HasFailure(); ++move) Step(random, coverage);
        if (HasFailure()) return;
    }

    // The positions reached every case the oracle is there for.
    EXPECT_EQ(coverage.positions, kDeals * 40 + kTricks * 4);
    for (size_t situation = 0; situation < coverage.situations.size(); ++situation) {
        EXPECT_GE(coverage.situations[situation], 50) << "situation " << situation;
    }
    for (const auto& byLeader : coverage.leads) {
        for (int tricks : byLeader) EXPECT_GE(tricks, 30);
    }
    EXPECT_GE(coverage.refusals, coverage.positions / 4);
    EXPECT_GE(coverage.sings, 10);
}

}  // namespace
}  // namespace kelvo_rules_tests
