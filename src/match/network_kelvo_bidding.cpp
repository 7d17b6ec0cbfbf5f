// The bidding of a deal: the order of speaking, the highest standing contract with its pushes, the bids
// offered to the seat whose turn it is, recording a bid, and the phase step that asks, forces a last word,
// awards the contract or deals again when nobody buys.
#include <algorithm>

#include "game_model/game_data.h"
#include "game_model/game_phase.h"
#include "match/match_rules.h"
#include "match/network_kelvo.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/parse.h"

namespace kelvo_game_logic {

using kelvo::platform::EqualsIgnoreCase;
using kelvo::platform::Format;
using kelvo::platform::StartsWith;

namespace {

// Purchases run from 70 to 210 in steps of 10, fifteen in all. The upper bound limits only what
// can be bought: a push may carry the standing contract past it, as 200 with "+30" gives 230.
constexpr int kLowestContract = 70;
constexpr int kHighestContract = 210;
constexpr int kContractStep = 10;
// "Pass" and "As" both take a seat out of the bidding. The blank at the end of "Buy " belongs to
// the prefix, since its length marks where the amount begins.
const std::string kPass = "Pass";
const std::string kAs = "As";
const std::string kBuy = "Buy ";

// Seats are numbered from 1 and wrap round, so 4 is followed by 1.
int NextSeat(int seat) { return seat % 4 + 1; }
// Partners sit two apart: 1 with 3, 2 with 4. For seat 4, (4 + 1) % 4 + 1 gives 2.
int PartnerOf(int seat) { return (seat + 1) % 4 + 1; }
bool SameTeam(int a, int b) { return (a - 1) % 2 == (b - 1) % 2; }

// The latest bid of a seat; none when the seat has not spoken or there are no bids.
std::optional<std::string> LatestBid(int seat) {
    // The checks here cover a missing table and a seat out of range, so the loops over the four
    // seats call this without checks of their own.
    const auto& bids = GameData::PlayerEngagement();
    if (!bids || seat < 1 || static_cast<size_t>(seat) > bids->size()) return std::nullopt;
    return (*bids)[static_cast<size_t>(seat - 1)];
}

// An empty text counts as silence just like an absent one.
bool HasNotSpoken(const std::optional<std::string>& bid) { return !bid || bid->empty(); }

// A seat that has not spoken has not left, so the search for the next speaker still finds it.
bool HasLeftBidding(const std::optional<std::string>& bid) {
    return bid && (EqualsIgnoreCase(*bid, kPass) || EqualsIgnoreCase(*bid, kAs));
}

// The amount N of "Buy N" as written; none for any other text or an amount that does not read.
std::optional<int> BuyAmount(const std::optional<std::string>& bid) {
    // The prefix must match exactly, capital and blank included: "Buy 80" gives 80, "buy 80" gives
    // none.
    if (!bid || !StartsWith(*bid, kBuy)) return std::nullopt;
    return kelvo::platform::TryParseInt32(std::string_view(*bid).substr(kBuy.size()));
}

// The same, with blanks trimmed and the word in any letter case, as the highest bid reads purchases.
std::optional<int> LenientBuyAmount(std::string_view bid) {
    // " buy 80 " is trimmed and gives 80. A bare "Buy " loses its blank, becomes shorter than the
    // prefix and gives none.
    const std::string_view trimmed = kelvo::platform::TrimView(bid);
    if (trimmed.size() < kBuy.size() || !EqualsIgnoreCase(trimmed.substr(0, kBuy.size()), kBuy)) return std::nullopt;
    return kelvo::platform::TryParseInt32(trimmed.substr(kBuy.size()));
}

// Looks only at the leading plus sign; whether the amount reads is left to PushAmount.
bool IsPush(const std::optional<std::string>& bid) { return bid && StartsWith(*bid, "+"); }

std::optional<int> PushAmount(const std::optional<std::string>& bid) {
    if (!IsPush(bid)) return std::nullopt;
    return kelvo::platform::TryParseInt32(std::string_view(*bid).substr(1));
}

// The seat at a position (1 to 4) of the bidding order that starts at the given first seat.
int SeatAtPosition(int firstSeat, int position) { return ((firstSeat - 1 + position - 1) % 4 + 4) % 4 + 1; }

// The bidding order has no meaning without a first seat, so this throws rather than pick one.
int RequireFirstSeat() {
    const std::optional<int> first = GameData::PartFirstPlayer();
    if (!first) throw kelvo::platform::InvalidOperationException("PartFirstPlayer must have a valid value.");
    return *first;
}

// A card of value 1 is what allows the "As" offer; missing hands count as holding none.
bool HoldsAce(int seat) {
    const auto& hands = GameData::PlayerDecks();
    if (!hands || seat < 1 || static_cast<size_t>(seat) > hands->size()) return false;
    for (const Card& card : (*hands)[static_cast<size_t>(seat - 1)]) {
        if (card.CardValue() == 1) return true;
    }
    return false;
}

// The pointer leads into the shared assignment list, so it must not be kept across a change to
// that list. Null means that no record carries this seat number.
const PlayerAssignment* RecordOfSeat(int seat) {
    for (const PlayerAssignment& record : GameData::PlayerAssignments()) {
        if (record.LogicalPlayerId == seat) return &record;
    }
    return nullptr;
}

// A start above 210 adds nothing, and that is how a buyer pushed too high ends up without offers.
void AddBuyOffers(std::vector<std::string>& offers, int from) {
    for (int amount = from; amount <= kHighestContract; amount += kContractStep) {
        offers.push_back(kBuy + std::to_string(amount));
    }
}

void AddPushOffers(std::vector<std::string>& offers) {
    offers.insert(offers.end(), {"+10", "+20", "+30"});
}

}  // namespace

// Turns the order round into a table indexed by seat. With first seat 3 the result is {3, 4, 1,
// 2}: seat 1 speaks third and seat 3 first.
std::array<int, 4> MatchRules::DetermineEngagementSequence() {
    const int first = RequireFirstSeat();
    std::array<int, 4> positions{};
    for (int position = 1; position <= 4; ++position) {
        positions[static_cast<size_t>(SeatAtPosition(first, position) - 1)] = position;
    }
    return positions;
}

// The result runs from 1 to 4. A seat outside that range makes at() throw instead of reading past
// the table.
int MatchRules::GetBiddingOrderIndex(int seat) {
    return DetermineEngagementSequence().at(static_cast<size_t>(seat - 1));
}

// Returns the contract and the buying seat, or {0, -1} when no purchase reads. The contract is the
// highest of the latest purchases plus the push of the buyer's team, unless the buyer has raised
// since his first purchase.
std::array<int, 2> MatchRules::GetHighestBid() {
    const int first = RequireFirstSeat();
    int best = 0;
    int buyer = -1;
    // A later equal purchase wins the tie.
    for (int position = 1; position <= 4; ++position) {
        const int seat = SeatAtPosition(first, position);
        const std::optional<std::string> bid = LatestBid(seat);
        if (!bid) continue;
        const std::optional<int> amount = LenientBuyAmount(*bid);
        if (amount && *amount >= best) {
            best = *amount;
            buyer = seat;
        }
    }
    if (buyer == -1) return {0, -1};

    int pushes = 0;
    for (int seat = 1; seat <= 4; ++seat) {
        if (!SameTeam(seat, buyer)) continue;
        // Each push is stored with one extra step, which the last return takes off again. A
        // partner's "+20" adds 30 here.
        if (const std::optional<int> push = PushAmount(LatestBid(seat))) pushes += *push + kContractStep;
    }
    if (pushes == 0) return {best, buyer};

    // A buyer who raised after the push already carries it in his bid.
    const auto& histories = GameData::PlayerEngagementHistory();
    // The history is needed because the table of latest bids holds one bid per seat and cannot
    // show a raise.
    if (histories && static_cast<size_t>(buyer) <= histories->size()) {
        std::optional<int> firstBuy;
        std::optional<int> lastBuy;
        for (const std::string& entry : (*histories)[static_cast<size_t>(buyer - 1)]) {
            const std::optional<int> amount = LenientBuyAmount(entry);
            if (!amount) continue;
            if (!firstBuy) firstBuy = amount;
            lastBuy = amount;
        }
        // With "Buy 80" and later "Buy 100" in the history and "+10" from the partner, the
        // contract is 100, not 110. lastBuy is set whenever firstBuy is, so reading it here is
        // valid.
        if (firstBuy && *lastBuy > *firstBuy) return {best, buyer};
    }
    // "Buy 100" with the partner's "+20" gives 100 + 30 - 10 = 120.
    return {best + pushes - kContractStep, buyer};
}

// Works for the current player in GameData, so the turn must be set before the call. An empty list
// means the seat has nothing to say, and EngagementPhase relies on that to skip a seat or to close
// the bidding.
std::vector<std::string> MatchRules::PossibleEngagementMoves() {
    std::vector<std::string> offers;
    const std::optional<int> current = GameData::CurrentPlayer();
    if (!current) return offers;
    const int c = *current;
    const std::optional<std::string> mine = LatestBid(c);
    if (mine && (*mine == kPass || *mine == kAs)) return offers;

    const int first = RequireFirstSeat();
    std::optional<int> buyer;
    int buyerAmount = 0;
    for (int position = 1; position <= 4; ++position) {
        const int seat = SeatAtPosition(first, position);
        const std::optional<int> amount = BuyAmount(LatestBid(seat));
        // On equal amounts the later speaker becomes the buyer, the same rule as in GetHighestBid.
        if (amount && (!buyer || *amount >= buyerAmount)) {
            buyer = seat;
            buyerAmount = *amount;
        }
    }

    int pushes = 0;
    std::optional<int> pusher;
    if (buyer) {
        for (int seat = 1; seat <= 4; ++seat) {
            if (!SameTeam(seat, *buyer)) continue;
            // The buyer's own latest bid is a purchase, so a push found here is his partner's.
            if (const std::optional<int> push = PushAmount(LatestBid(seat))) {
                pushes += *push + kContractStep;
                pusher = seat;
            }
        }
    }

    int silent = 0;
    for (int seat = 1; seat <= 4; ++seat) silent += HasNotSpoken(LatestBid(seat)) ? 1 : 0;
    // The fourth seat to speak after three seats left the bidding may not open at the lowest contract.
    const bool lastSilent = silent == 1 && HasNotSpoken(mine);
    const int highest = GetHighestBid()[0];
    // With no purchase yet, highest is 0 and the offers open at 70, or at 80 for the last silent
    // seat. With a contract of 100 they open at 110.
    const int openFrom = [&] {
        const int from = std::max(kLowestContract, highest + kContractStep);
        return from == kLowestContract && lastSilent ? kLowestContract + kContractStep : from;
    }();
    // Only the buyer's team may push. Before a push the buyer himself is barred, and once one
    // stands the pusher is, so nobody pushes his own bid or pushes twice in a row.
    const bool noPush = !buyer || !SameTeam(c, *buyer) || (pushes > 0 ? pusher == c : buyer == c);

    // The silence test must come first, since an absent bid cannot be compared with a text. "As"
    // is offered in this branch alone, so it is lost once a seat has bought or pushed.
    if (HasNotSpoken(mine) || *mine == "-1") {
        offers.push_back(kPass);
        if (HoldsAce(c)) offers.push_back(kAs);
        AddBuyOffers(offers, openFrom);
        if (!noPush) AddPushOffers(offers);
    } else if (BuyAmount(mine)) {
        // A buyer whose partner pushed him must raise above the pushed contract.
        const bool mustRaise = buyer == c && pushes > 0 && pusher != c;
        if (mustRaise) {
            // No pass is offered here. After "Buy 100" and "+20" the contract is 120 and the
            // offers start at 130; from a contract of 210 upwards the list stays empty.
            AddBuyOffers(offers, highest + kContractStep);
        } else {
            offers.push_back(kPass);
            AddBuyOffers(offers, openFrom);
            if (!noPush) AddPushOffers(offers);
        }
    } else if (IsPush(mine)) {
        offers.push_back(kPass);
        AddBuyOffers(offers, openFrom);
        if (!noPush) AddPushOffers(offers);
    }
    return offers;
}

// Records the bid, ends the wait, picks the next speaker and publishes. The decision whether the
// bidding is over is left to EngagementPhase.
void NetworkKelvo::ProcessEngagementMove(int seat, const std::string& move) {
    auto& bids = GameData::PlayerEngagement();
    if (!isRunning || disposed || !bids) {
        Log(Format("ProcessEngagementMove: Ignoring move for player {0} - game not running or disposed", seat));
        return;
    }
    if (seat < 1 || static_cast<size_t>(seat) > bids->size()) {
        Log(Format("ProcessEngagementMove: Ignoring move for player {0} - no such seat", seat));
        return;
    }

    (*bids)[static_cast<size_t>(seat - 1)] = move;
    auto& histories = GameData::PlayerEngagementHistory();
    if (histories && static_cast<size_t>(seat) <= histories->size()) {
        std::vector<std::string>& history = (*histories)[static_cast<size_t>(seat - 1)];
        // Once the history ends in "Pass" or "As" it is closed, and later entries for that seat
        // are not added.
        if (history.empty() || !HasLeftBidding(history.back())) history.push_back(move);
    }
    isWaitingForAction_ = false;

    // The turn goes to the next seat still in the bidding; back to the mover means nobody else is.
    int next = NextSeat(seat);
    // Tries the three other seats in turn order; after seat 3 these are 4, 1 and 2. If all three
    // have left, next keeps its starting value, the seat right after the mover.
    for (int step = 1; step < 4; ++step) {
        const int candidate = (seat - 1 + step) % 4 + 1;
        if (!HasLeftBidding(LatestBid(candidate))) {
            next = candidate;
            break;
        }
    }

    if (IsMasterPlayer()) {
        // The bid is already in the table, so the contract sent with the event includes it. This
        // goes out before the turn moves on.
        EnqueueEngagementDeclaredEvent(seat, move, GetHighestBid()[0], GetBiddingOrderIndex(seat));
        DispatchStateEvents("ProcessEngagementMove");
    }
    SetCurrentPlayer(next, "TurnAdvance");
    PublishStateChange("ProcessEngagementMove");
}

// Each call takes one step: while a seat is silent or two purchases stand it asks the current
// player, with no purchase it deals again, and with a single one it awards the contract or forces
// a last word.
void NetworkKelvo::EngagementPhase() {
    Log("EngagementPhase()");
    if (!GameData::PlayerEngagement()) GameData::PlayerEngagement() = std::vector<std::optional<std::string>>(4);
    if (!GameData::PlayerEngagementHistory()) {
        GameData::PlayerEngagementHistory() = std::vector<std::vector<std::string>>(4);
    }

    // The offers are computed for the current player, while the argument selects the record and
    // the seat to move on from. Both must name the same seat.
    const auto ask = [this](std::optional<int> seat) {
        if (PossibleEngagementMoves().empty()) {
            // A seat that has left the bidding is skipped at once: no wait, no publication.
            SetCurrentPlayer(NextSeat(seat.value_or(1)), "NoMovesAdvance");
            return;
        }
        // The wait is set on every machine, but only the master goes on to let a bot bid.
        isWaitingForAction_ = true;
        if (!IsMasterPlayer()) return;
        const PlayerAssignment* record = seat ? RecordOfSeat(*seat) : nullptr;
        if (record && record->IsBot) {
            BotDecideEngagement();
        } else if (!isLocalMode() && (!record || !record->ActorNumber)) {
            // Nobody could send this seat's bid: its bot bids for it.
            Log(Format("No ActorNumber for logical player {0}. Treating as bot.", seat));
            BotDecideEngagement();
        }
    };
    // The cards are gathered and the phase changed before the state is published, so the
    // publication already shows the new round.
    const auto redeal = [this](std::string_view first, std::string_view second) {
        Log(first);
        CollectCards();
        GameData::GamePhase() = GamePhases::NewRound;
        isWaitingForAction_ = false;
        PublishStateChange("EngagementPhase");
        Log(second);
        AdvanceGamePhase();
    };

    const std::optional<int> c = GameData::CurrentPlayer();
    for (int seat = 1; seat <= 4; ++seat) {
        if (HasNotSpoken(LatestBid(seat))) {
            ask(c);
            return;
        }
    }

    // Counts by prefix alone, so a purchase with an unreadable amount is included. That is why a
    // missing buyer is still tested for below.
    int purchases = 0;
    for (int seat = 1; seat <= 4; ++seat) {
        const std::optional<std::string> bid = LatestBid(seat);
        purchases += bid && StartsWith(*bid, kBuy) ? 1 : 0;
    }
    if (purchases == 0) {
        redeal("No bids received. Restarting game from phase 1.", "No bids - advancing to new round");
        return;
    }
    // While two seats hold purchases the auction stays open and the current player is asked again.
    if (purchases >= 2) {
        ask(c);
        return;
    }

    const std::array<int, 2> highestBid = GetHighestBid();
    const int value = highestBid[0];
    const int buyer = highestBid[1];
    if (buyer == -1) {
        redeal("No valid bids received. Restarting game from phase 1.", "No valid bids - advancing to new round");
        return;
    }

    // Buyer, turn and contract value are all stored before the publication. The event is queued
    // before it and dispatched after it, and ChooseFire runs last.
    const auto award = [this, value, buyer] {
        Log(Format("Player {0} wins the bid with {1}.", buyer - 1, value));
        GameData::EngagedPlayer() = buyer;
        SetCurrentPlayer(buyer, "EngagementResolved");
        GameData::PartValue() = value;
        const bool master = IsMasterPlayer();
        if (master) EnqueueEngagementResolvedEvent(buyer, value);
        PublishStateChange("EngagementPhase");
        if (master) DispatchStateEvents("EngagementPhase");
        ChooseFire();
    };
    // The turn is moved first because the offers are read for the current player.
    const auto force = [&](int seat) {
        SetCurrentPlayer(seat, "ForcedEngagement");
        if (PossibleEngagementMoves().empty()) {
            // A push took the contract past the last one that can be bought: the buyer has no answer left
            // and plays the pushed contract.
            Log(Format("Forced player {0} has no bid left to answer {1}. Finalizing engagement.", seat, value));
            award();
            return;
        }
        PublishStateChange("EngagementPhase");
        ask(seat);
    };

    // This is the amount as bought, while value includes a push. "Buy 100" with "+20" gives 100
    // against 120, and the gap shows that the push is unanswered.
    int highestPurchase = 0;
    std::optional<int> firstPusher;
    for (int seat = 1; seat <= 4; ++seat) {
        const std::optional<std::string> bid = LatestBid(seat);
        if (const std::optional<int> amount = BuyAmount(bid)) highestPurchase = std::max(highestPurchase, *amount);
        if (IsPush(bid) && !firstPusher) firstPusher = seat;
    }
    const bool pushed = firstPusher.has_value();

    // A single purchase above 70 with no push standing is final. A lone "Buy 70" falls through,
    // because its buyer must speak again.
    if (value != kLowestContract && highestPurchase >= value && !pushed) {
        award();
        return;
    }

    // The seat that must speak once more.
    int forced = buyer;
    // The buyer has answered the push with a raise, as in "Buy 80", "+10", "Buy 100", so the
    // pusher speaks last.
    if (value == highestPurchase && pushed) {
        forced = *firstPusher;
        Log(Format("Pusher {0} needs final say after buyer accepted at {1}.", forced, value));
    } else if (highestPurchase < value) {
        // The push is still unanswered. Pushes made after the purchase in the order are looked for
        // first, then earlier ones, and the pusher's partner must answer. If seat 1 buys and seat
        // 3 pushes, PartnerOf(3) gives seat 1.
        const int first = RequireFirstSeat();
        std::optional<int> lastBuyPosition;
        for (int position = 1; position <= 4; ++position) {
            const std::optional<std::string> bid = LatestBid(SeatAtPosition(first, position));
            if (bid && StartsWith(*bid, kBuy)) lastBuyPosition = position;
        }
        if (lastBuyPosition) {
            std::optional<int> pusher;
            for (int position = *lastBuyPosition + 1; position <= 4; ++position) {
                const int seat = SeatAtPosition(first, position);
                if (IsPush(LatestBid(seat))) pusher = seat;
            }
            if (!pusher && *lastBuyPosition >= 2) {
                for (int position = 1; position < *lastBuyPosition; ++position) {
                    const int seat = SeatAtPosition(first, position);
                    if (IsPush(LatestBid(seat))) pusher = seat;
                }
            }
            // Without a pusher the word stays with the buyer.
            if (pusher) forced = PartnerOf(*pusher);
        }
    }

    const std::optional<std::string> said = LatestBid(forced);
    if (HasNotSpoken(said)) {
        force(forced);
        return;
    }
    if (const std::optional<int> amount = BuyAmount(said)) {
        if (*amount < value) {
            Log(Format("Forced player {0} has 'Buy {1}' but highestBid is {2}. Needs to respond to push.", forced,
                       *amount, value));
            force(forced);
        } else if (value == kLowestContract && *amount == kLowestContract) {
            Log(Format("Forced player {0} has 'Buy 70' and is only bidder. Needs final say (80+ or pass).", forced));
            // The contract is 70, so the offers are a pass or "Buy 80" and up. A raise is awarded
            // at the next step, while a pass leaves no purchase and leads to a new deal.
            force(forced);
        } else {
            award();
        }
        return;
    }
    if (IsPush(said)) {
        if (const std::optional<int> bought = BuyAmount(LatestBid(buyer))) {
            if (*bought < value) {
                Log(Format("Buyer {0} hasn't accepted push yet (has {1}, needs {2}).", buyer, *bought, value));
                force(buyer);
            } else {
                // If the pusher now passes, no push stands any longer and the next step awards the
                // contract. If he buys higher, two purchases stand and the auction goes on.
                Log(Format("Buyer {0} accepted at {1}. Pusher {2} needs final say.", buyer, *bought, forced));
                force(forced);
            }
            return;
        }
    }
    // Any other answer, such as a pass, is final, and the contract goes to the buyer rather than
    // to the forced seat.
    Log(Format("Forced player {0} already responded with '{1}'. Finalizing engagement.", forced - 1, said));
    award();
}

}  // namespace kelvo_game_logic
