// The current match-state context and the resets and small queries over it.
#include "game_model/game_data.h"

#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/process_state.h"

namespace kelvo_game_logic {

namespace {

// Built on the first call, so it is ready even when another static object reaches it during
// start-up.
GameDataState& ProcessState() {
    static GameDataState state;
    return state;
}

// Only the main thread switches contexts, so a plain pointer is enough.
GameDataState* currentState = nullptr;

using kelvo::platform::ProcessState;
const ProcessState::Registrar registrar("GameData", ProcessState::Layer::GameModel, [] { GameData::ResetContext(); });

}  // namespace

GameDataState& GameData::Current() { return currentState ? *currentState : ProcessState(); }

// Only the pointer is stored: the caller keeps ownership and must keep the state alive until
// another one, or nullptr, is set.
void GameData::SetCurrent(GameDataState* state) { currentState = state; }

// A state installed through SetCurrent is detached with its contents untouched; only the process's
// own state is overwritten.
void GameData::ResetContext() {
    currentState = nullptr;
    ProcessState() = GameDataState{};
}

void GameData::Reset(bool resetPlayerAssignments) {
    GameDataState& s = Current();
    s.StateSequence = 0;
    s.PartScore.reset();
    s.MatchScoreSheet.reset();
    s.PartFire.reset();
    s.PartValue.reset();
    s.EngagedPlayer.reset();
    s.PartFirstPlayer.reset();
    s.CurrentPlayer.reset();
    s.GamePhase = 0;
    // The bids become absent here, whereas ResetPartState gives them four seat entries, so code
    // that indexes them by seat needs a deal first.
    s.PlayerEngagement.reset();
    s.PlayerEngagementHistory.reset();
    s.PlayedDeck = Deck();
    s.LastPlayedDeck = Deck();
    s.PlayerDecks.reset();
    s.FullCardDeck.reset();
    s.TeamsDecks.reset();
    s.AlreadySung.clear();
    s.HasSungThisTurn = false;
    s.TotalSungPoints = 0;
    s.BotInformationSetData.reset();
    s.Mode = "local";
    s.LifecycleState = GameLifecycleState::WaitingInRoom;
    s.CurrentDealNumber = 0;
    s.OriginalPlayerAssignments.clear();
    if (resetPlayerAssignments) s.PlayerAssignments.clear();
}

void GameData::ResetPartState() {
    GameDataState& s = Current();
    // Four entries, so that seat - 1 is a valid index for seats 1 to 4.
    s.PlayerEngagement = std::vector<std::optional<std::string>>(4);
    s.PlayerEngagementHistory = std::vector<std::vector<std::string>>(4);
    s.EngagedPlayer.reset();
    s.PartFire.reset();
    s.PartValue.reset();
    s.PartScore.reset();
    s.AlreadySung.clear();
    s.HasSungThisTurn = false;
    s.TotalSungPoints = 0;
}

void GameData::ResetSingingData() {
    GameDataState& s = Current();
    s.AlreadySung.clear();
    s.HasSungThisTurn = false;
    s.TotalSungPoints = 0;
}

std::optional<std::array<int, 2>> GameData::GetMatchTotals() {
    const auto& sheet = Current().MatchScoreSheet;
    if (!sheet || sheet->empty()) return std::nullopt;
    std::array<int, 2> totals{0, 0};
    for (const std::vector<int>& row : *sheet) {
        // Short rows are skipped, not treated as an error: {10,6}, {7}, {0,16} gives {10,22}. A
        // sheet with nothing but short rows gives {0,0}, not nullopt.
        if (row.size() < 2) continue;
        totals[0] += row[0];
        totals[1] += row[1];
    }
    return totals;
}

int GameData::GetNthPreviousPlayer(int n) {
    const std::optional<int>& current = Current().CurrentPlayer;
    if (!current) throw kelvo::platform::InvalidOperationException("Nullable object must have a value.");
    // Written so that the result stays in 1..4 for n from 1 to 4.
    return ((*current - n + 3) % 4) + 1;
}

std::string GameData::ViewPlayedDeck() {
    const Deck& played = Current().PlayedDeck;
    const int count = static_cast<int>(played.Count());
    std::string view;
    // The oldest card lies furthest back: with three cards and CurrentPlayer 4, n runs 3, 2, 1 and
    // names seats 1, 2, 3. An empty trick returns before CurrentPlayer is needed.
    for (int i = 0; i < count; ++i) {
        view += kelvo::platform::Format("Player {0} - {1}\n", GetNthPreviousPlayer(count - i), played[i].CardName());
    }
    return view;
}

}  // namespace kelvo_game_logic
