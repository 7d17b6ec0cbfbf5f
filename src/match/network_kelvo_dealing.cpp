// Opening a match and each of its deals: the first seat of the match, the saved seating, the shuffle and the
// deal in packets of five, gathering the cards back, and counting finished deals.
#include "game_model/game_data.h"
#include "game_model/game_phase.h"
#include "game_model/room_seating_logic.h"
#include "match/network_kelvo.h"
#include "telemetry/game_history_recorder.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/random.h"

namespace kelvo_game_logic {

using kelvo::platform::Format;

namespace {

constexpr int kDeckSize = 40;
constexpr size_t kPacketSize = 5;

int NextSeat(int seat) { return seat % 4 + 1; }

}  // namespace

void NetworkKelvo::InitializeNewGame() {
    Log("InitializeNewGame()");
    isWaitingForAction_ = true;
    if (!IsMasterPlayer()) return;

    currentSessionId = kelvo::platform::Guid::NewGuid();
    if (historyRecorder) historyRecorder->BeginNewSession();

    if (!GameData::FullCardDeck()) InitializeGameDeck();
    // A first seat kept from the previous match continues its rotation; only a fresh table draws one.
    if (!GameData::PartFirstPlayer()) GameData::PartFirstPlayer() = kelvo::platform::NewRandom().Next(4) + 1;

    GameData::PlayedDeck() = Deck();
    GameData::LastPlayedDeck() = Deck();
    SetCurrentPlayer(GameData::PartFirstPlayer(), "NewGameStart");
    GameData::PlayerEngagement() = std::vector<std::optional<std::string>>(4);
    GameData::PlayerEngagementHistory() = std::vector<std::vector<std::string>>(4);
    GameData::GamePhase() = GamePhases::NewRound;
    PublishStateChange("InitializeNewGame");

    EnqueueMatchStartedEvent();
    ResetRoundTracking();
    DispatchStateEvents("InitializeNewGame");

    isWaitingForAction_ = false;
    Log("InitializeNewGame complete - advancing to StartNewRound");
    AdvanceGamePhase();
}

void NetworkKelvo::InitializeGameDeck() {
    Log("InitializeGameDeck()");
    GameData::FullCardDeck() = Deck::CreateNewDeck();
    GameData::FullCardDeck()->Shuffle();
}

void NetworkKelvo::StartNewRound() {
    // The seating at the match's first deal decides later whether a paused match may resume.
    auto& original = GameData::OriginalPlayerAssignments();
    if (original.empty()) {
        original = RoomSeatingLogic::DeepCopyAssignments(&GameData::PlayerAssignments());
        Log(Format("[StartNewRound] Snapshotted {0} original assignments for resume validation", original.size()));
    }

    const bool master = IsMasterPlayer();
    if (master && RoomSeatingLogic::CountPendingPlayers(GameData::PlayerAssignments()) > 0) {
        // A late joiner takes its seat at a deal boundary: nothing is dealt until the match resumes.
        Log("[StartNewRound] Pending players exist - pausing game before new deal");
        PauseGame("PendingPlayerAwaitingDeal");
        return;
    }

    if (!GameData::FullCardDeck() || GameData::FullCardDeck()->Count() != kDeckSize) CollectCards();
    GameData::FullCardDeck()->Shuffle();
    if (master) ResetRoundTracking();
    GameData::ResetPartState();
    BotFront().ClearEngagementBuffer();

    DistributeCards();
    GameData::GamePhase() = GamePhases::Bidding;
    BotFront().InitializeBotData(*GameData::PlayerDecks());

    // The deal went out from the seat after the old first seat, which now bids first and leads.
    if (auto& first = GameData::PartFirstPlayer()) first = NextSeat(*first);
    SetCurrentPlayer(GameData::PartFirstPlayer(), "Phase2Reset");

    QueueTableCall([](IGameManager& table) { table.ResetIndicatorsForNewPart(); });
    if (!isLocalMode() && master) SendResetIndicatorsToPlayers();

    GameData::PartFire().reset();
    GameData::PartValue().reset();
    GameData::PartScore().reset();

    ClearMessagesUI();
    if (!isLocalMode()) SendClearMessagesToPlayers();

    PublishStateChange("StartNewRound");
    if (master) {
        EnqueueRoundStartedEvent();
        DispatchStateEvents("StartNewRound");
    }
    SendBotData();

    Log("StartNewRound complete - advancing to EngagementPhase");
    AdvanceGamePhase();
}

void NetworkKelvo::DistributeCards() {
    Log("DistributeCards()");
    const std::optional<int> first = GameData::PartFirstPlayer();
    if (!first) throw kelvo::platform::InvalidOperationException("PartFirstPlayer must have a valid value.");

    std::vector<Deck> hands(4);
    const std::vector<Card> deck = GameData::FullCardDeck() ? GameData::FullCardDeck()->GetCards() : std::vector<Card>();
    size_t next = 0;
    int seat = NextSeat(*first);
    while (next < deck.size()) {
        for (int turn = 0; turn < 4; ++turn) {
            Deck& hand = hands[static_cast<size_t>(seat - 1)];
            for (size_t taken = 0; taken < kPacketSize && next < deck.size(); ++taken) hand.AddCard(deck[next++]);
            seat = NextSeat(seat);
        }
    }
    for (Deck& hand : hands) hand.Sort(false);

    GameData::PlayerDecks() = std::move(hands);
    GameData::FullCardDeck().reset();
    if (IsMasterPlayer()) EnqueueCardsDealtEvent();
}

void NetworkKelvo::CollectCards() {
    auto& deck = GameData::FullCardDeck();
    if (!deck) deck = Deck();
    if (const auto& piles = GameData::TeamsDecks()) {
        for (const Deck& pile : *piles) deck->AddCards(pile);
    }
    deck->AddCards(GameData::PlayedDeck());
    if (const auto& hands = GameData::PlayerDecks()) {
        for (const Deck& hand : *hands) deck->AddCards(hand);
    }

    // The cards move: a trick left holding them would put them in play twice at the next deal.
    GameData::PlayedDeck() = Deck();
    GameData::PlayerDecks().reset();
    GameData::TeamsDecks().reset();
    GameData::PartFire().reset();
    GameData::PartValue().reset();
    GameData::PartScore().reset();
    GameData::LastPlayedDeck() = Deck();
}

void NetworkKelvo::OnDealCompleted() {
    ++GameData::CurrentDealNumber();
    Log(Format("[OnDealCompleted] Deal #{0} completed", GameData::CurrentDealNumber()));
    PublishStateChange("OnDealCompleted");
}

}  // namespace kelvo_game_logic
