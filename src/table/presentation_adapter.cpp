// Each subscribed gameplay event as the table commands it becomes.
#include "table/presentation_adapter.h"

#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/log.h"

namespace kelvo_ui::GameTable {

using namespace Commands;
namespace Events = kelvo_game_logic::Infrastructure::Events;
using kelvo::platform::Format;
using kelvo::platform::Log;

namespace {

// Suits travel in the events as UTF-16 letters; the table keeps them as their ASCII letter.
char Suit(char16_t letter) { return static_cast<char>(letter); }

// Keeps an absent suit absent, so a command can tell no suit from a suit; u'O' comes back as 'O'.
// The inner call receives a plain char16_t and so picks the other overload rather than this one
// again.
std::optional<char> Suit(const std::optional<char16_t>& letter) {
    if (!letter) return std::nullopt;
    return Suit(*letter);
}

// Turns the event's cards into the table's views one for one and in the same order. A card without
// an id stays in the list with an empty id, so three cards in the event are three views, and a
// position means the same on both sides.
ReadOnlyList<TrickCardView> TrickViews(const std::vector<Events::TrickCardSnapshot>& cards) {
    std::vector<TrickCardView> views;
    views.reserve(cards.size());
    for (const auto& card : cards) views.push_back({card.PlayerId(), card.CardId().value_or("")});
    return MakeList(std::move(views));
}

}  // namespace

PresentationAdapter::PresentationAdapter(std::shared_ptr<Events::IGameEventBus> eventBus,
                                         std::optional<std::string> scope)
    : eventBus_(std::move(eventBus)), scope_(std::move(scope)) {
    // The test must read the member: the parameter was moved from in the initializer list and is
    // empty by now, even when the caller passed a bus.
    if (!eventBus_) throw kelvo::platform::ArgumentNullException("eventBus");
}

PresentationAdapter::~PresentationAdapter() = default;

// TEvent is deduced from the handler's parameter, so the handler passed in is all that decides
// which event kind is subscribed.
template <class TEvent>
void PresentationAdapter::Subscribe(void (PresentationAdapter::*handler)(const TEvent&)) {
    // The callback holds a bare pointer to this adapter, so the adapter must outlive its
    // subscriptions. The returned handle is kept because Dispose needs it to end the subscription.
    subscriptions_.push_back(eventBus_->Subscribe<TEvent>([this, handler](TEvent e) { (this->*handler)(e); }, scope_));
}

// Nothing here checks for an earlier call: a second one would append fourteen more subscriptions
// to the list. A new event kind needs its handler added here, or the handler is never reached.
void PresentationAdapter::Initialize() {
    Subscribe(&PresentationAdapter::OnRoundStarted);
    Subscribe(&PresentationAdapter::OnEngagementDeclared);
    Subscribe(&PresentationAdapter::OnEngagementResolved);
    Subscribe(&PresentationAdapter::OnTrumpChosen);
    Subscribe(&PresentationAdapter::OnCardsDealt);
    Subscribe(&PresentationAdapter::OnCardPlayed);
    Subscribe(&PresentationAdapter::OnTrickWon);
    Subscribe(&PresentationAdapter::OnRoundScoreUpdated);
    Subscribe(&PresentationAdapter::OnRoundEnded);
    Subscribe(&PresentationAdapter::OnPlayerAssignmentsChanged);
    Subscribe(&PresentationAdapter::OnSingDeclared);
    Subscribe(&PresentationAdapter::OnMatchStarted);
    Subscribe(&PresentationAdapter::OnActivePlayerChanged);
    Subscribe(&PresentationAdapter::OnScoreSummaryUpdated);
}

// Each handle is disposed before the list lets go of it. The emptied list makes a second call do
// nothing and brings SubscriptionCount back to zero.
void PresentationAdapter::Dispose() {
    for (auto& subscription : subscriptions_) subscription->Dispose();
    subscriptions_.clear();
}

void PresentationAdapter::Emit(const CommandPtr& command) { CommandGenerated.Raise(command); }

// Called anew for each command. Two commands made from one event therefore share its event id and
// state sequence, while their creation times are read separately and may differ. A handler passes
// nullopt as the move id where it ties the command to no move.
CommandMetadata PresentationAdapter::CreateMetadata(int64_t eventId, int64_t stateSequence,
                                                    std::optional<int64_t> moveId) const {
    CommandMetadata metadata;
    metadata.EventId = eventId;
    metadata.StateSequence = stateSequence;
    metadata.MoveId = moveId;
    metadata.CreatedAtUtc = kelvo::platform::Clock::UtcNow();
    metadata.Scope = scope_;
    return metadata;
}

bool PresentationAdapter::IsEcho(PredictionActionType type, const std::string& key, const std::string& skippedLine) {
    // The manager is tested first, as it may be null. The lookup takes the kind of move as well as
    // the key, so a pending prediction of another kind does not count as an echo.
    if (!optimisticUpdateManager_ || !optimisticUpdateManager_->HasPendingPrediction(type, key)) return false;
    Log::Info(skippedLine);
    // Confirming goes by the key alone, so it must be the very key the lookup used. A true result
    // obliges the handler to return without raising its commands, since the table already shows
    // the move.
    optimisticUpdateManager_->MarkConfirmed(key);
    return true;
}

void PresentationAdapter::OnMatchStarted(const Events::MatchStartedEvent& e) {
    Emit(std::make_shared<TableClearedCommand>(CreateMetadata(e.EventId(), e.StateSequence(), std::nullopt)));
}

void PresentationAdapter::OnRoundStarted(const Events::RoundStartedEvent& e) {
    // The round's data goes out first and the clearing of the table second, both with the same
    // event id and state sequence.
    Emit(std::make_shared<RoundStartedCommand>(CreateMetadata(e.EventId(), e.StateSequence(), std::nullopt),
                                               e.PartNumber(), e.PartFirstPlayer(), e.PartValue(), Suit(e.PartFire())));
    Emit(std::make_shared<TableClearedCommand>(CreateMetadata(e.EventId(), e.StateSequence(), std::nullopt)));
}

void PresentationAdapter::OnEngagementDeclared(const Events::EngagementDeclaredEvent& e) {
    // The key joins the seat and the decision, so a bid by another seat, or another decision by
    // the same seat, gives no match and is raised as usual.
    const std::string key = OptimisticUpdateManager::EngagementKey(e.PlayerId(), e.Decision());
    if (IsEcho(PredictionActionType::Engagement, key,
               Format("[Optimistic] Skipping EngagementDeclared for P{0} ({1}) - already applied optimistically",
                      e.PlayerId(), e.Decision()))) {
        return;
    }
    Emit(std::make_shared<EngagementDecisionRecordedCommand>(CreateMetadata(e.EventId(), e.StateSequence(), e.MoveId()),
                                                             EngagementEntryView{e.PlayerId(), e.Decision()},
                                                             e.CurrentHighestBid(), e.BiddingOrderIndex()));
}

// Has no echo check: the result of the bidding is raised whoever made the last bid. The trail
// keeps the event's order.
void PresentationAdapter::OnEngagementResolved(const Events::EngagementResolvedEvent& e) {
    std::vector<EngagementEntryView> trail;
    trail.reserve(e.Trail().size());
    for (const auto& entry : e.Trail()) trail.push_back({entry.PlayerId(), entry.Decision()});
    Emit(std::make_shared<EngagementResolvedCommand>(CreateMetadata(e.EventId(), e.StateSequence(), std::nullopt),
                                                     e.EngagedPlayerId(), e.PartValue(), MakeList(std::move(trail))));
}

void PresentationAdapter::OnTrumpChosen(const Events::TrumpChosenEvent& e) {
    // Converted once up front, so the prediction key, the log line and the command all use the
    // same ASCII letter.
    const char trump = Suit(e.TrumpColor());
    if (IsEcho(PredictionActionType::TrumpSelection, OptimisticUpdateManager::TrumpKey(e.PlayerId(), trump),
               Format("[Optimistic] Skipping TrumpChosen for P{0} ({1}) - already applied optimistically", e.PlayerId(),
                      trump))) {
        return;
    }
    // Carries no scores: an empty list, zero sung points and a false flag go with the change to
    // part totals. It precedes the trump command, and an echo skips both.
    Emit(std::make_shared<ScoreboardUpdatedCommand>(CreateMetadata(e.EventId(), e.StateSequence(), e.MoveId()),
                                                    MakeList<int32_t>({}), 0, false, ScoreDisplayMode::PartTotals));
    Emit(std::make_shared<TrumpChosenCommand>(CreateMetadata(e.EventId(), e.StateSequence(), e.MoveId()), e.PlayerId(),
                                              trump));
}

void PresentationAdapter::OnCardsDealt(const Events::CardsDealtEvent& e) {
    std::vector<PlayerHandView> hands;
    hands.reserve(e.Hands().size());
    // One view per hand in the event's order, each with its own list of card ids.
    for (const auto& hand : e.Hands()) hands.push_back({hand.PlayerId(), MakeList(hand.CardIds())});
    Emit(std::make_shared<InitializeHandsCommand>(CreateMetadata(e.EventId(), e.StateSequence(), e.MoveId()),
                                                  MakeList(std::move(hands))));
    // Again a scoreboard command without scores, this time asking for match totals; the choice of
    // trump later asks for part totals.
    Emit(std::make_shared<ScoreboardUpdatedCommand>(CreateMetadata(e.EventId(), e.StateSequence(), e.MoveId()),
                                                    MakeList<int32_t>({}), 0, false, ScoreDisplayMode::MatchTotals));
}

void PresentationAdapter::OnCardPlayed(const Events::CardPlayedEvent& e) {
    // An absent id becomes an empty string, which then serves as prediction key, log text and
    // command data alike.
    const std::string cardId = e.CardId().value_or("");
    // Unlike the bid, trump and sing keys, this one leaves out the seat: the card id is enough,
    // because the table's 40 cards all have different names.
    if (IsEcho(PredictionActionType::CardPlay, cardId,
               "[Optimistic] Skipping CardPlayed for " + cardId + " - already applied optimistically")) {
        return;
    }
    Log::Info(Format("[PresentationAdapter] OnCardPlayed: Player {0} played '{1}', TrickIndex={2}, CardsInTrick={3}",
                     e.PlayerId(), cardId, e.TrickIndex(), static_cast<int64_t>(e.CardsInTrick().size())));
    // The card is placed in the trick before the next command removes it from the hand. The first
    // carries the trick so far, the second the number of cards left in the hand.
    Emit(std::make_shared<TrickCardPlacedCommand>(CreateMetadata(e.EventId(), e.StateSequence(), e.MoveId()),
                                                  e.PlayerId(), cardId, e.TrickIndex(), TrickViews(e.CardsInTrick())));
    Emit(std::make_shared<UpdateHandCardCommand>(CreateMetadata(e.EventId(), e.StateSequence(), e.MoveId()),
                                                 e.PlayerId(), cardId, HandUpdateAction::Remove, std::nullopt,
                                                 e.RemainingHandCount()));
}

void PresentationAdapter::OnTrickWon(const Events::TrickWonEvent& e) {
    Emit(std::make_shared<TrickCollectedCommand>(CreateMetadata(e.EventId(), e.StateSequence(), e.MoveId()),
                                                 e.WinnerPlayerId(), e.TrickIndex(), TrickViews(e.Cards()),
                                                 e.TrickPoints()));
}

void PresentationAdapter::OnRoundScoreUpdated(const Events::RoundScoreUpdatedEvent& e) {
    // Unlike the two scoreboard commands sent at the deal and the trump choice, this one carries
    // the event's real scores and sung points.
    Emit(std::make_shared<ScoreboardUpdatedCommand>(CreateMetadata(e.EventId(), e.StateSequence(), std::nullopt),
                                                    e.SharedPartScore(), e.TotalSungPoints(), e.HasSungThisTurn(),
                                                    ScoreDisplayMode::PartTotals));
}

void PresentationAdapter::OnRoundEnded(const Events::RoundEndedEvent& e) {
    Emit(std::make_shared<RoundEndedSummaryCommand>(CreateMetadata(e.EventId(), e.StateSequence(), std::nullopt),
                                                    e.WinnerTeamId(), e.SharedPartScore(), e.SharedMatchScoreSheet()));
}

void PresentationAdapter::OnPlayerAssignmentsChanged(const Events::PlayerAssignmentsChangedEvent& e) {
    std::vector<PlayerAssignmentView> seats;
    seats.reserve(e.Assignments().size());
    for (const auto& seat : e.Assignments()) {
        // Each seat is passed on in full, bots included, and the command holds all the seats of
        // the event rather than just the changed ones.
        seats.emplace_back(seat.LogicalPlayerId(), seat.ActorNumber(), seat.IsBot(), seat.UserId(), seat.DisplayName());
    }
    Emit(std::make_shared<PlayerAssignmentsUpdatedCommand>(CreateMetadata(e.EventId(), e.StateSequence(), std::nullopt),
                                                           MakeList(std::move(seats)), e.Reason()));
}

void PresentationAdapter::OnSingDeclared(const Events::SingDeclaredEvent& e) {
    const char suit = Suit(e.SingColor());
    // The key needs the suit beside the seat, so a sing by the same player in another suit is not
    // taken for the echo. For an echo, the awarded points and the sung total are not raised from
    // here.
    if (IsEcho(PredictionActionType::Sing, OptimisticUpdateManager::SingKey(e.PlayerId(), suit),
               Format("[Optimistic] Skipping SingDeclared for P{0} ({1}) - already applied optimistically",
                      e.PlayerId(), suit))) {
        return;
    }
    Emit(std::make_shared<SingDeclaredCommand>(CreateMetadata(e.EventId(), e.StateSequence(), e.MoveId()), e.PlayerId(),
                                               suit, e.PointsAwarded(), e.TotalSungPoints()));
}

// Not matched against predictions, so a turn change is raised for the local player's seat like any
// other.
void PresentationAdapter::OnActivePlayerChanged(const Events::ActivePlayerChangedEvent& e) {
    Emit(std::make_shared<ActivePlayerChangedCommand>(CreateMetadata(e.EventId(), e.StateSequence(), std::nullopt),
                                                      e.PlayerId(), e.Reason()));
}

void PresentationAdapter::OnScoreSummaryUpdated(const Events::ScoreSummaryUpdatedEvent& e) {
    Emit(std::make_shared<ScoreSummaryUpdatedCommand>(CreateMetadata(e.EventId(), e.StateSequence(), std::nullopt),
                                                      e.SharedMatchScores()));
}

}  // namespace kelvo_ui::GameTable
