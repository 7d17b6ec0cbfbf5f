// Seating rules of a room.
#include "game_model/room_seating_logic.h"

#include "game_model/room_settings.h"

namespace kelvo_game_logic {

namespace {

using Seats = RoomSeatingLogic::Seats;

// A bot seat free for a human: unlocked, and no human holds it (a human on autoplay keeps the seat).
bool IsUnlockedBot(const PlayerAssignment& a) {
    return a.IsBot && a.BotStatus == BotStatus::Unlocked && !a.ActorNumber.has_value();
}
bool IsLockedBot(const PlayerAssignment& a) { return a.IsBot && a.BotStatus == BotStatus::Locked; }
// Stricter than HasActiveProbation, which stays true after the window has run out until
// ClearProbation is called. With the 60-second window, a seat dropped 75 seconds ago still has the
// flag but no time left.
bool HasTimeLeft(const PlayerAssignment& a) { return a.HasActiveProbation() && a.GetProbationSecondsRemaining() > 0; }
bool IsEmptyName(const RoomSeatingLogic::Name& n) { return !n || n->empty(); }

template <class List>
auto* FirstOfSeat(List& list, int logicalId) {
    // The scan goes by the stored seat number, not by position, because TrySwapPlayerToSeat
    // exchanges numbers and leaves the records where they are. Should a number occur twice, the
    // first record wins.
    for (auto& a : list)
        if (a.LogicalPlayerId == logicalId) return &a;
    // The cast gives this return the same pointer type as &a. The deduced return type needs both
    // to agree, and it is pointer to const when the list is const.
    return static_cast<decltype(&*list.begin())>(nullptr);
}

template <class List>
auto* FirstOfActor(List& list, int actorNumber) {
    // ActorNumber is optional, and an empty optional never equals an int, so seats without an
    // actor are passed over. A human on autoplay is still found, since that seat keeps its actor.
    for (auto& a : list)
        if (a.ActorNumber == actorNumber) return &a;
    return static_cast<decltype(&*list.begin())>(nullptr);
}

template <class List>
auto* FirstPendingFor(List& list, int actorNumber) {
    for (auto& a : list)
        if (a.PendingActorNumber == actorNumber) return &a;
    return static_cast<decltype(&*list.begin())>(nullptr);
}

// Fills only the identity fields. BotStatus and the pending and probation fields stay as they
// were, so callers deal with those themselves.
void BecomeHuman(PlayerAssignment& a, int actorNumber, const RoomSeatingLogic::Name& userId, const RoomSeatingLogic::Name& nickname) {
    a.IsBot = false;
    a.ActorNumber = actorNumber;
    a.UserId = userId;
    a.Nickname = nickname;
}

// Pending and probation fields are left alone here; ExpireProbationSeats ends the probation itself
// before it calls this.
void BecomeUnlockedBot(PlayerAssignment& a) {
    a.ActorNumber.reset();
    a.IsBot = true;
    a.UserId.reset();
    a.Nickname.reset();
    a.BotStatus = BotStatus::Unlocked;
}

}  // namespace

int RoomSeatingLogic::CountLockedBots(const Seats& list) {
    int n = 0;
    for (const auto& a : list) n += IsLockedBot(a);
    return n;
}

int RoomSeatingLogic::CountUnlockedBots(const Seats& list) {
    int n = 0;
    for (const auto& a : list) n += IsUnlockedBot(a);
    return n;
}

int RoomSeatingLogic::CountHumans(const Seats& list) {
    int n = 0;
    // A bot seat on probation still counts as a human, so a dropped player does not lower the
    // number at once. Two humans, one seat on probation and one plain bot give 3. A human on
    // autoplay has IsBot set and is not counted unless on probation.
    for (const auto& a : list) n += !a.IsBot || a.HasActiveProbation();
    return n;
}

int RoomSeatingLogic::CountOccupiedSeats(const Seats* list) {
    if (!list) return 0;
    int n = 0;
    // The conditions are joined with ||, so a seat adds at most 1 even when several hold, such as
    // a bot on probation that also has a pending player.
    for (const auto& a : *list) n += !a.IsBot || IsLockedBot(a) || a.HasActiveProbation() || a.HasPending();
    return n;
}

int RoomSeatingLogic::CountPendingPlayers(const Seats& list) {
    int n = 0;
    for (const auto& a : list) n += a.HasPending();
    return n;
}

int RoomSeatingLogic::CountAvailableForPending(const Seats& list) {
    int n = 0;
    for (const auto& a : list) n += IsUnlockedBot(a) && !a.HasPending();
    return n;
}

PlayerAssignment* RoomSeatingLogic::GetPendingByActorNumber(Seats& list, int actorNumber) {
    return FirstPendingFor(list, actorNumber);
}

bool RoomSeatingLogic::IsSeatAvailableForHuman(const Seats& list, int logicalId) {
    const PlayerAssignment* a = FirstOfSeat(list, logicalId);
    return a && IsUnlockedBot(*a);
}

// Returns the lowest seat number, not the first in the list, as swaps can leave the list out of
// number order. The result is -1 when no seat is free.
int RoomSeatingLogic::GetFirstUnlockedBotSeat(const Seats& list) {
    int best = -1;
    for (const auto& a : list)
        if (IsUnlockedBot(a) && (best == -1 || a.LogicalPlayerId < best)) best = a.LogicalPlayerId;
    return best;
}

bool RoomSeatingLogic::CanStartGame(const Seats& list, int minHumans) {
    return list.size() == 4 && CountHumans(list) >= minHumans;
}

bool RoomSeatingLogic::CanStartGame(const Seats& list) { return CanStartGame(list, RoomSettings::MIN_HUMANS_TO_START); }

bool RoomSeatingLogic::HasAnyProbation(const Seats& list) {
    for (const auto& a : list)
        if (HasTimeLeft(a)) return true;
    return false;
}

// Compares the seats of a saved table with the current ones by seat number. A seat that was a bot
// must still be a bot. A seat that was human may now be a bot, or hold the same person, matched by
// user ID or by nickname; a different human there blocks the resume.
bool RoomSeatingLogic::AssignmentsAllowResume(const Seats* current, const Seats* original) {
    if (!current || !original || current->size() != 4 || original->size() != 4) return false;
    for (const auto& o : *original) {
        const PlayerAssignment* c = FirstOfSeat(*current, o.LogicalPlayerId);
        if (!c) return false;
        if (o.IsBot) {
            if (!c->IsBot) return false;
        } else if (!c->IsBot) {
            // Both sides must be non-empty, or two players without a user ID would pass as the
            // same person.
            bool sameUser = !IsEmptyName(o.UserId) && !IsEmptyName(c->UserId) && *o.UserId == *c->UserId;
            bool sameNick = !IsEmptyName(o.Nickname) && !IsEmptyName(c->Nickname) && *o.Nickname == *c->Nickname;
            if (!sameUser && !sameNick) return false;
        }
    }
    return true;
}

bool RoomSeatingLogic::CanResumeGame(const Seats* current, const Seats* original) {
    // Checked against the clock, so a seat whose window has run out no longer blocks the resume
    // even before ExpireProbationSeats clears it.
    if (current && HasAnyProbation(*current)) return false;
    if (!original || !current) return false;
    if (CountPendingPlayers(*current) > 0) return false;
    if (original->size() != 4) return false;
    if (!CanStartGame(*current, RoomSettings::MIN_HUMANS_TO_START)) return false;
    return AssignmentsAllowResume(current, original);
}

PlayerAssignment* RoomSeatingLogic::GetProbationSeatForNickname(Seats& list, const Name& nickname) {
    if (IsEmptyName(nickname)) return nullptr;
    // The nickname is known to be non-empty here, so a seat without a probation nickname cannot
    // match.
    for (auto& a : list)
        if (HasTimeLeft(a) && a.ProbationNickname == nickname) return &a;
    return nullptr;
}

// True when the nickname held a human seat in the original table and the seat with that number is
// now a free bot seat, with nobody pending and no probation. Only the first original seat with
// that nickname is considered.
bool RoomSeatingLogic::IsReturningOriginalPlayer(const Seats& current, const Seats* original, const Name& nickname) {
    if (!original || original->empty() || IsEmptyName(nickname)) return false;
    const PlayerAssignment* o = nullptr;
    for (const auto& a : *original)
        if (!a.IsBot && a.Nickname == nickname) {
            o = &a;
            break;
        }
    if (!o) return false;
    const PlayerAssignment* c = FirstOfSeat(current, o->LogicalPlayerId);
    return c && IsUnlockedBot(*c) && !c->HasPending() && !c->HasActiveProbation();
}

bool RoomSeatingLogic::CanReclaimSeat(Seats& current, const Seats* original, const Name& nickname) {
    if (IsEmptyName(nickname)) return false;
    // Probation comes first, in the same order as TryReclaimSeat, and this path works without an
    // original table.
    if (GetProbationSeatForNickname(current, nickname)) return true;
    return IsReturningOriginalPlayer(current, original, nickname);
}

Seats RoomSeatingLogic::CreateDefaultBots() {
    Seats list;
    // Seats are numbered from 1 to 4. BotStatus keeps its default, Unlocked, so each new seat is
    // open to a human.
    for (int seat = 1; seat <= 4; ++seat) {
        PlayerAssignment a;
        a.LogicalPlayerId = seat;
        a.IsBot = true;
        list.push_back(a);
    }
    return list;
}

bool RoomSeatingLogic::TryAssignPlayerToSeat(Seats& list, int logicalId, int actorNumber, const Name& userId, const Name& nickname) {
    PlayerAssignment* a = FirstOfSeat(list, logicalId);
    if (!a || !IsUnlockedBot(*a)) return false;
    // A nickname of whitespace only is stored as no nickname; DisplayName then shows "Player 2"
    // for seat 2.
    bool blank = !nickname || nickname->find_first_not_of(" \t\r\n\v\f") == std::string::npos;
    BecomeHuman(*a, actorNumber, userId, blank ? Name() : nickname);
    a->BotStatus = BotStatus::Unlocked;
    return true;
}

bool RoomSeatingLogic::TrySwapPlayerToSeat(Seats& list, int actorNumber, int targetId) {
    PlayerAssignment* target = FirstOfSeat(list, targetId);
    PlayerAssignment* source = FirstOfActor(list, actorNumber);
    if (!target || !source || !IsUnlockedBot(*target)) return false;
    // The two records trade seat numbers and stay in place in the list. If the player of seat 1
    // moves to seat 3, their record becomes 3 and the bot's becomes 1. Everything else in each
    // record, such as lock state or a pending player, travels with it.
    int old = source->LogicalPlayerId;
    source->LogicalPlayerId = targetId;
    target->LogicalPlayerId = old;
    return true;
}

bool RoomSeatingLogic::ToggleBotLockStatus(Seats& list, int logicalId) {
    PlayerAssignment* a = FirstOfSeat(list, logicalId);
    if (!a || !a->IsBot) return false;
    if (a->BotStatus == BotStatus::Locked) {
        a->BotStatus = BotStatus::Unlocked;
        return true;
    }
    // The seat is not locked yet, so the count covers only the other seats, and the lock is
    // refused once they reach MAX_LOCKED_BOTS. Unlocking above has no such limit.
    if (CountLockedBots(list) > RoomSettings::MAX_LOCKED_BOTS - 1) return false;
    a->BotStatus = BotStatus::Locked;
    return true;
}

bool RoomSeatingLogic::KickPlayer(Seats& list, int targetActorNumber, int callerActorNumber) {
    if (targetActorNumber == callerActorNumber) return false;
    // Looks only at seated actors; a player who is merely pending is not found and is removed
    // through RemovePendingPlayer.
    PlayerAssignment* a = FirstOfActor(list, targetActorNumber);
    if (!a) return false;
    BecomeUnlockedBot(*a);
    return true;
}

bool RoomSeatingLogic::TryAddPendingPlayer(Seats& list, int actorNumber, const Name& userId, const Name& nickname) {
    // An actor can wait for one seat at a time, which lets the other pending methods stop at the
    // first match.
    if (FirstPendingFor(list, actorNumber)) return false;
    PlayerAssignment* best = nullptr;
    for (auto& a : list)
        if (IsUnlockedBot(a) && !a.HasPending() && !a.HasActiveProbation() &&
            (!best || a.LogicalPlayerId < best->LogicalPlayerId))
            best = &a;
    if (!best) return false;
    // The seat stays a bot for now; MergePendingIntoActive later turns the waiting player into its
    // human.
    best->PendingActorNumber = actorNumber;
    best->PendingUserId = userId;
    best->PendingNickname = nickname;
    return true;
}

bool RoomSeatingLogic::TrySwapPendingSeat(Seats& list, int actorNumber, int targetLogicalId) {
    PlayerAssignment* from = FirstPendingFor(list, actorNumber);
    if (!from) return false;
    // Must come before the checks below: the player's own seat already has a pending player and
    // would be refused.
    if (from->LogicalPlayerId == targetLogicalId) return true;
    PlayerAssignment* to = FirstOfSeat(list, targetLogicalId);
    if (!to || !IsUnlockedBot(*to) || to->HasPending() || to->HasActiveProbation()) return false;
    to->PendingActorNumber = from->PendingActorNumber;
    to->PendingUserId = from->PendingUserId;
    to->PendingNickname = from->PendingNickname;
    // Cleared only after the three fields are copied, so the player is never lost and ends up on
    // one seat only.
    from->ClearPending();
    return true;
}

bool RoomSeatingLogic::RemovePendingPlayer(Seats& list, int actorNumber) {
    PlayerAssignment* a = FirstPendingFor(list, actorNumber);
    if (!a) return false;
    a->ClearPending();
    return true;
}

void RoomSeatingLogic::MergePendingIntoActive(Seats& list) {
    for (auto& a : list) {
        if (!a.HasPending()) continue;
        // The seat may have been locked or taken since the player was added. In that case the seat
        // is kept as it is and the pending entry is dropped below.
        if (IsUnlockedBot(a)) {
            a.UserId = a.PendingUserId;
            a.ActorNumber = a.PendingActorNumber;
            a.Nickname = a.PendingNickname;
            a.IsBot = false;
            a.BotStatus = BotStatus::Unlocked;
        }
        a.ClearPending();
    }
}

// Copies the records by value, so later changes to one list do not reach the other. A null list
// gives an empty one.
Seats RoomSeatingLogic::DeepCopyAssignments(const Seats* list) { return list ? *list : Seats(); }

int RoomSeatingLogic::TryReclaimSeat(Seats& current, const Seats* original, const Name& nickname, int actorNumber, const Name& userId) {
    if (IsEmptyName(nickname)) return -1;
    if (PlayerAssignment* a = GetProbationSeatForNickname(current, nickname)) {
        // ClearProbation resets ProbationNickname before nickname is used again, so the caller
        // must not pass a reference to that seat's own field.
        a->ClearProbation();
        BecomeHuman(*a, actorNumber, userId, nickname);
        return a->LogicalPlayerId;
    }
    return TryReclaimOriginalSeat(current, original, nickname, actorNumber, userId);
}

// Finds the seat number the nickname held in the original table and seats the player there if that
// seat is a free bot without a pending player. Returns the seat number, or -1 on failure.
int RoomSeatingLogic::TryReclaimOriginalSeat(Seats& current, const Seats* original, const Name& nickname, int actorNumber, const Name& userId) {
    if (!original || IsEmptyName(nickname)) return -1;
    const PlayerAssignment* o = nullptr;
    for (const auto& a : *original)
        if (!a.IsBot && a.Nickname == nickname) {
            o = &a;
            break;
        }
    if (!o) return -1;
    PlayerAssignment* c = FirstOfSeat(current, o->LogicalPlayerId);
    if (!c || !IsUnlockedBot(*c) || c->HasPending()) return -1;
    BecomeHuman(*c, actorNumber, userId, nickname);
    c->BotStatus = BotStatus::Unlocked;
    return c->LogicalPlayerId;
}

int RoomSeatingLogic::ExpireProbationSeats(Seats& list) {
    int n = 0;
    for (auto& a : list) {
        // Elapsed time is cut to whole seconds: after 59.9 seconds 1 is left and the seat stays,
        // at 60 seconds 0 is left and it is released.
        if (!a.HasActiveProbation() || a.GetProbationSecondsRemaining() > 0) continue;
        a.ClearProbation();
        BecomeUnlockedBot(a);
        ++n;
    }
    return n;
}

// Ends each active probation whose nickname is not in the given set, however much time is left,
// and returns the seat numbers in list order. An empty set ends them all.
std::vector<int> RoomSeatingLogic::ClearStaleProbations(Seats& list, const std::set<std::string>& names) {
    std::vector<int> cleared;
    for (auto& a : list) {
        if (!a.HasActiveProbation()) continue;
        // A probation without a nickname cannot be matched to a name, so it is not kept. The
        // emptiness test also guards the dereference.
        if (!IsEmptyName(a.ProbationNickname) && names.count(*a.ProbationNickname)) continue;
        a.ClearProbation();
        a.IsBot = true;
        a.BotStatus = BotStatus::Unlocked;
        cleared.push_back(a.LogicalPlayerId);
    }
    return cleared;
}

}  // namespace kelvo_game_logic
