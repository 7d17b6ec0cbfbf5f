// Copy-on-write copies and the two pools: what a copy shares, when decks are recycled, the caps, and that
// no order of returns (or no return at all) lets two states write one deck.
#include <gtest/gtest.h>

#include <thread>

#include "bot/model/game_state.h"
#include "bot/uct/simple_mcts_engine_v2.h"
#include "bot/bot_fixture.h"

namespace kelvo_bot_tests {
namespace {

// Checks that copies of a game state share decks with their source until they change them, and
// that decks and states return to the pools without anyone still using them. A clone borrows the
// source's decks, a move replaces the touched ones with copies of its own, and giving the clone
// back frees just those. Tests compare pointers to see sharing and card names to see that the
// contents stayed intact. The pool counts are process-wide, so exact numbers depend on what was
// returned before.
class GameStatePoolTest : public BotTest {
protected:
    // The tests that play from this deal rely on seat 0 being the one to move, since its O cards
    // are played first.
    std::unique_ptr<GameState> Deal() {
        DealSpec spec;
        spec.Hands = {"1O 2O 3O", "1C 2C 3C", "1E 2E 3E", "1B 2B 3B"};
        spec.Trump = 'O';
        return MakeState(spec);
    }
};

TEST_F(GameStatePoolTest, CloneBorrowsAndPlayingOnItLeavesTheSourceAlone) {
    auto source = Deal();
    PooledGameState copy = source->Clone();
    EXPECT_EQ(copy->Context, source->Context);
    for (int seat = 0; seat < 4; ++seat) {
        // Compares the pointers, not the cards: equal contents in a separate deck would fail here.
        EXPECT_EQ(copy->PlayerDecks[static_cast<std::size_t>(seat)], source->PlayerDecks[static_cast<std::size_t>(seat)]);
        EXPECT_TRUE(copy->IsPlayerDeckShared(seat));
    }
    EXPECT_TRUE(copy->IsPlayedCardsShared());

    // One move touches two decks, the mover's hand and the trick, so exactly these stop being
    // shared.
    copy->ApplyMove(Card(1, 'O'));
    EXPECT_FALSE(copy->IsPlayerDeckShared(0));
    EXPECT_FALSE(copy->IsPlayedCardsShared());
    EXPECT_TRUE(copy->IsPlayerDeckShared(1));
    EXPECT_EQ(Names(*copy->PlayerDecks[0]), "3O 2O");
    EXPECT_EQ(Names(*source->PlayerDecks[0]), "1O 2O 3O");
    EXPECT_EQ(source->PlayedCards->Count(), 0);

    // Measured right before the return, because the check is about the growth and not the total.
    const int decksBefore = GameState::DeckPoolCount();
    GameState::ReturnToPool(std::move(copy));
    EXPECT_EQ(GameState::DeckPoolCount(), decksBefore + 2);  // the copy's own hand and trick, nothing of the source's
    EXPECT_EQ(Names(*source->PlayerDecks[0]), "1O 2O 3O");
    EXPECT_EQ(Names(*source->PlayerDecks[1]), "1C 2C 3C");
}

TEST_F(GameStatePoolTest, CloneOfAFullTrickStartsAnEmptyOne) {
    DealSpec spec;
    spec.Hands = {"4O", "4C", "4E", "4B"};
    spec.Trick = "5O 5C 5E 5B";
    spec.Current = 2;
    spec.LastWinner = 2;
    auto state = MakeState(spec);
    // Set on the source to show that a clone made after a full trick also clears it, as the flag
    // belongs to the finished trick.
    state->HasSungThisTurn = true;
    PooledGameState copy = state->Clone();
    EXPECT_EQ(copy->PlayedCards->Count(), 0);
    // The empty trick is the clone's own deck, so adding a card to it cannot reach the source.
    EXPECT_FALSE(copy->IsPlayedCardsShared());
    EXPECT_EQ(copy->CurrentPlayer, 2);
    EXPECT_EQ(copy->LastTrickWinner, 2);
    EXPECT_FALSE(copy->HasSungThisTurn);
    EXPECT_EQ(state->PlayedCards->Count(), 4);
}

TEST_F(GameStatePoolTest, ReturningTheSourceFirstNeverRecyclesADeckACopyStillHolds) {
    auto root = Deal();
    PooledGameState iteration = root->Clone();
    iteration->ApplyMove(Card(2, 'O'));  // the iteration copy owns hand 0 and the trick now
    // This clone borrows hand 0 and the trick from the iteration copy, not from the root.
    PooledGameState playout = iteration->Clone();

    GameState::ReturnToPool(std::move(iteration));  // out of order: its decks are still borrowed
    PooledGameState other = root->Clone();           // takes decks from the pool
    other->ApplyMove(Card(1, 'O'));
    // Code that writes to a hand directly must call this first, or the card would land in a deck
    // that the root shares.
    other->EnsurePlayerDeckNotShared(1);
    other->PlayerDecks[1]->AddCard(Card(7, 'B'));

    // Had the returned decks been recycled, the moves on the other copy would have overwritten
    // these cards.
    EXPECT_EQ(Names(*playout->PlayerDecks[0]), "1O 3O");
    EXPECT_EQ(Names(*playout->PlayedCards), "2O");
    // ApplyMove leaves the turn alone, so the next seat is set by hand.
    playout->CurrentPlayer = 1;
    playout->ApplyMove(Card(3, 'C'));
    EXPECT_EQ(Names(*playout->PlayedCards), "2O 3C");
}

TEST_F(GameStatePoolTest, ALentHandIsCopiedBeforeChangeAndNeverPooled) {
    auto root = Deal();
    auto lent = std::make_shared<Deck>(DeckOf("7O 6O"));
    {
        PooledGameState copy = root->Clone();
        // Puts in a hand from outside the pool, the way a caller may lend one to a copy.
        copy->PlayerDecks[0] = lent;
        copy->ApplyMove(Card(6, 'O'));
        EXPECT_EQ(Names(*copy->PlayerDecks[0]), "7O");
        EXPECT_EQ(Names(*lent), "7O 6O");
    }
    // Leaving the block destroyed the copy and returned it to the pool. A deck kept there would
    // raise the count to 2.
    EXPECT_EQ(lent.use_count(), 1);  // only the lender holds it: the pool did not take it
    EXPECT_EQ(Names(*lent), "7O 6O");
}

TEST_F(GameStatePoolTest, ReturnedStatesAreResetAndReusedLastInFirstOut) {
    auto root = Deal();
    root->PartScore = {30, 40};
    root->LastTrickWinner = 1;
    PooledGameState a = root->Clone();
    PooledGameState b = root->Clone();
    // Noted before the states are moved away, and later compared as addresses to recognise the
    // objects.
    GameState* first = a.get();
    GameState* second = b.get();
    GameState::ReturnToPool(std::move(a));
    GameState::ReturnToPool(std::move(b));
    EXPECT_EQ(GameState::StatePoolCount(), 2);

    PooledGameState rented = GameState::RentForClone(root->Context);
    EXPECT_EQ(rented.get(), second);
    EXPECT_EQ(rented->Context, root->Context);
    // Fields of the previous user must be gone after renting, or the next clone would start with
    // old scores or decks.
    EXPECT_FALSE(rented->LastTrickWinner.has_value());
    EXPECT_EQ(rented->PartScore, (std::array<int, 2>{0, 0}));
    EXPECT_FALSE(rented->PlayedCards);
    for (const DeckPtr& hand : rented->PlayerDecks) EXPECT_FALSE(hand);
    rented->CopyFrom(*root);
    EXPECT_EQ(rented->PartScore, (std::array<int, 2>{30, 40}));
    // The second state is still held at this point, so the pool can hand out just the first.
    EXPECT_EQ(GameState::RentForClone(root->Context).get(), first);
}

TEST_F(GameStatePoolTest, PoolsKeepAtMostTheirCaps) {
    std::vector<DeckPtr> decks;
    // One more than the cap, so that the surplus deck has to be dropped.
    for (int i = 0; i < GameState::MAX_POOL_SIZE + 1; ++i) decks.push_back(std::make_shared<Deck>());
    GameState::ReturnDecksToPool(std::move(decks));
    EXPECT_EQ(GameState::DeckPoolCount(), GameState::MAX_POOL_SIZE);

    auto context = std::make_shared<GameContext>();
    std::vector<PooledGameState> states;
    for (int i = 0; i < GameState::STATE_POOL_MAX + 1; ++i) {
        states.push_back(PooledGameState(new GameState(context, true)));
    }
    // Destroying the handles returns the states to the pool, which lets go of the one above the
    // cap.
    states.clear();
    EXPECT_EQ(GameState::StatePoolCount(), GameState::STATE_POOL_MAX);

    // A deck that is returned is emptied first.
    GameState::ResetProcessState();
    auto deck = std::make_shared<Deck>(DeckOf("1O"));
    GameState::ReturnDeckToPool(deck);  // still held here: not taken
    EXPECT_EQ(GameState::DeckPoolCount(), 0);
    // Moving the pointer in leaves a single holder, which is the condition for the pool to take
    // the deck.
    GameState::ReturnDeckToPool(std::move(deck));
    EXPECT_EQ(GameState::DeckPoolCount(), 1);
    EXPECT_EQ(GameState::GetPooledDeck()->Count(), 0);
}

TEST_F(GameStatePoolTest, ASecondReturnOfOneStateIsCaught) {
    auto root = Deal();
    // Gives up ownership so that two handles can be made for one object, which is what a double
    // return amounts to.
    GameState* raw = root->Clone().release();
    GameState::ReturnToPool(PooledGameState(raw));
    // The test must stop if the pool did not keep the state, because the raw pointer would then
    // refer to freed memory.
    ASSERT_EQ(GameState::StatePoolCount(), 1);
#ifdef NDEBUG
    // With NDEBUG the second return is refused and logged; other builds end the process, which the
    // death test below expects.
    GameState::ReturnToPool(PooledGameState(raw));
    EXPECT_EQ(GameState::StatePoolCount(), 1);
    EXPECT_TRUE(log.Contains("returned to the pool twice"));
#else
    EXPECT_DEATH(GameState::ReturnToPool(PooledGameState(raw)), "twice");
#endif
}

TEST_F(GameStatePoolTest, CopiesOfOneStatePlayOnSeveralThreadsAtOnce) {
    auto root = RandomDeal(7);
    const std::string before = root->ToString();
    std::vector<std::string> hands;
    // The text form of a state shows how many cards a hand has but not which, so the names are
    // kept separately.
    for (const DeckPtr& hand : root->PlayerDecks) hands.push_back(Names(*hand));

    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes it, while the root is
        // shared by reference and has to outlive the threads.
        workers.emplace_back([&root, t] {
            // Each thread owns its generator, seeded from 100 to 103, so the threads share no
            // random state.
            kelvo::platform::Random random(static_cast<uint64_t>(100 + t));
            for (int game = 0; game < 200; ++game) {
                PooledGameState copy = root->Clone();
                PlayRandomMoves(*copy, 40, random);
            }
        });
    }
    // The root may be compared and destroyed after this point, since no worker refers to it any
    // longer.
    for (std::thread& worker : workers) worker.join();

    EXPECT_EQ(root->ToString(), before);
    for (std::size_t seat = 0; seat < 4; ++seat) EXPECT_EQ(Names(*root->PlayerDecks[seat]), hands[seat]);
}

}  // namespace
}  // namespace kelvo_bot_tests
