// The whole state of the one match a client runs: scores, phase, bids, trump, contract, hands, tricks,
// singing, seat records, lifecycle, bot data and mode, with the pipe-separated snapshot text that carries it
// between clients. The API is static, as the rest of the game expects; the data sits in a GameDataState
// that can be switched, so one process can hold several clients' states (tests of an online table).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game_model/deck.h"
#include "game_model/game_lifecycle_state.h"
#include "game_model/player_assignment.h"

namespace kelvo_game_logic {

// The fields of GameData with their values at class initialisation. Seats are 1 to 4 and per-seat arrays are
// indexed by seat - 1; teams are indexed (seat - 1) mod 2.
struct GameDataState {
    int64_t StateSequence = 0;
    std::optional<std::vector<int>> PartScore;
    std::optional<std::vector<std::vector<int>>> MatchScoreSheet;
    std::optional<char> PartFire;
    std::optional<int> PartValue;
    std::optional<int> GamePhase = 0;
    // A seat that has not spoken holds no bid (nullopt), which differs from an empty bid.
    std::optional<std::vector<std::optional<std::string>>> PlayerEngagement;
    std::optional<std::vector<std::vector<std::string>>> PlayerEngagementHistory;
    std::optional<int> EngagedPlayer;
    std::optional<int> PartFirstPlayer;
    std::optional<int> CurrentPlayer;
    Deck PlayedDeck;
    Deck LastPlayedDeck;
    std::optional<std::vector<Deck>> PlayerDecks;
    std::optional<Deck> FullCardDeck;
    std::optional<std::vector<Deck>> TeamsDecks;
    std::vector<char> AlreadySung;
    bool HasSungThisTurn = false;
    int TotalSungPoints = 0;
    std::vector<PlayerAssignment> PlayerAssignments;
    GameLifecycleState LifecycleState = GameLifecycleState::WaitingInRoom;
    int CurrentDealNumber = 0;
    std::vector<PlayerAssignment> OriginalPlayerAssignments;
    std::optional<std::string> BotInformationSetData;
    std::string Mode = "local";
};

class GameData {
public:
    GameData() = delete;

    // The state the static API reads and writes. SetCurrent(nullptr) goes back to the process's own state.
    static GameDataState& Current();
    static void SetCurrent(GameDataState* state);
    // For test fixtures: back to the process's own state, with every field at its initial value.
    static void ResetContext();

    static int64_t& StateSequence() { return Current().StateSequence; }
    static std::optional<std::vector<int>>& PartScore() { return Current().PartScore; }
    static std::optional<std::vector<std::vector<int>>>& MatchScoreSheet() { return Current().MatchScoreSheet; }
    static std::optional<char>& PartFire() { return Current().PartFire; }
    static std::optional<int>& PartValue() { return Current().PartValue; }
    static std::optional<int>& GamePhase() { return Current().GamePhase; }
    static std::optional<std::vector<std::optional<std::string>>>& PlayerEngagement() {
        return Current().PlayerEngagement;
    }
    static std::optional<std::vector<std::vector<std::string>>>& PlayerEngagementHistory() {
        return Current().PlayerEngagementHistory;
    }
    static std::optional<int>& EngagedPlayer() { return Current().EngagedPlayer; }
    static std::optional<int>& PartFirstPlayer() { return Current().PartFirstPlayer; }
    static std::optional<int>& CurrentPlayer() { return Current().CurrentPlayer; }
    static Deck& PlayedDeck() { return Current().PlayedDeck; }
    static Deck& LastPlayedDeck() { return Current().LastPlayedDeck; }
    static std::optional<std::vector<Deck>>& PlayerDecks() { return Current().PlayerDecks; }
    static std::optional<Deck>& FullCardDeck() { return Current().FullCardDeck; }
    static std::optional<std::vector<Deck>>& TeamsDecks() { return Current().TeamsDecks; }
    static std::vector<char>& AlreadySung() { return Current().AlreadySung; }
    static bool& HasSungThisTurn() { return Current().HasSungThisTurn; }
    static int& TotalSungPoints() { return Current().TotalSungPoints; }
    static std::vector<PlayerAssignment>& PlayerAssignments() { return Current().PlayerAssignments; }
    static GameLifecycleState& LifecycleState() { return Current().LifecycleState; }
    static int& CurrentDealNumber() { return Current().CurrentDealNumber; }
    static std::vector<PlayerAssignment>& OriginalPlayerAssignments() { return Current().OriginalPlayerAssignments; }
    static std::optional<std::string>& BotInformationSetData() { return Current().BotInformationSetData; }
    static std::string& Mode() { return Current().Mode; }

    // Back to the start of a table; the seat list is kept unless resetPlayerAssignments.
    static void Reset(bool resetPlayerAssignments);
    // Per-round reset at each deal: bids, trump, contract, round score and singing.
    static void ResetPartState();
    static void ResetSingingData();
    // Per-team sums over the score rows with at least two entries; nullopt without rows.
    static std::optional<std::array<int, 2>> GetMatchTotals();
    static void IncrementStateSequence() { ++Current().StateSequence; }
    // The seat n places before CurrentPlayer. Raises InvalidOperationException when CurrentPlayer is absent.
    static int GetNthPreviousPlayer(int n);
    // "Player {0} - {1}\n" for each card of the trick, with the seat that played it.
    static std::string ViewPlayedDeck();

    // The snapshot text and its readers. Readers never raise on malformed content: a bad value falls back
    // to the field's default with a "[GameData.Deserialize] ..." warning.
    static std::string Serialize();
    static void Deserialize(std::string_view serializedData);
    static bool DeserializeIfNewer(std::string_view serializedData);
    static int64_t ExtractStateSequence(std::string_view serializedData);
    static void DeserializeAssignmentsOnly(std::string_view serializedData);
    static bool IsActorPendingInSerializedData(std::string_view serializedData, int actorNumber);
    // Room-list scans over the text without loading it.
    static int GetAvailableSeatsCount(std::string_view serializedData);
    static int GetOccupiedSeatsCount(std::string_view serializedData);
    static int GetLifecycleState(std::string_view serializedData);
    static int GetPlayerAssignmentsCount(std::string_view serializedData);
};

}  // namespace kelvo_game_logic
