// The checkpoint of one round of one match as the backend receives it: which match and round it is,
// whether the round had ended, the match settings, the seats, the round's bidding, tricks and singing, and
// the match totals. Plain data; AzureApiClient::SerializeRoundCheckpoint writes it as JSON.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvo_game_logic::Infrastructure::Logging {

struct ConfigData {
    std::string Mode = "local";  // "local" or "online"
    int32_t TargetScore = 501;
};

struct PlayerInfo {
    int32_t Seat = 0;  // 1 to 4
    std::string UserId;
    std::string Nickname;
    bool IsBot = false;
    int32_t TeamId = 0;  // 0 for seats 1 and 3, else 1
};

struct AssignmentSnapshot {
    int32_t Seat = 0;
    std::string UserId;
    std::string Nickname;
    bool IsBot = false;
};

struct TrickCard {
    int32_t Seat = 0;
    std::string Card;  // value then suit letter, such as "12B"
    std::string UserId;
    bool IsBot = false;
};

struct TrickData {
    int32_t TrickIndex = 0;  // within the round, from 0
    std::vector<TrickCard> Cards;
    std::optional<int32_t> Winner;
    std::optional<int32_t> Points;
};

struct SingData {
    int32_t Seat = 0;
    char16_t Color = 0;  // the suit letter as the event carried it
    int32_t Points = 0;
    std::string UserId;
};

struct RoundData {
    int32_t FirstPlayer = 0;
    std::optional<int32_t> EngagedPlayer;
    std::optional<char16_t> Trump;  // 'O', 'C', 'E' or 'B'
    std::optional<int32_t> PartValue;
    std::vector<AssignmentSnapshot> Assignments;
    std::vector<TrickData> Tricks;
    std::vector<SingData> Sings;
    // The round's points of team 0 and team 1; none until the round ends.
    std::optional<std::vector<int32_t>> FinalScores;
};

struct CumulativeStats {
    int32_t Team1Total = 0;  // team 0
    int32_t Team2Total = 0;  // team 1
    bool IsMatchComplete = false;
    std::optional<int32_t> WinnerTeamId;
};

struct RoundCheckpointDocument {
    static constexpr int32_t CurrentSchemaVersion = 6;

    std::string GameId;
    std::string SessionId;
    int32_t SchemaVersion = CurrentSchemaVersion;
    int32_t RoundId = 0;
    bool IsPartial = false;
    // Milliseconds since 1970-01-01 UTC.
    int64_t CreatedUtc = 0;
    // Each of these may be absent; the text then takes its fixed form.
    std::optional<ConfigData> Config = ConfigData{};
    std::vector<PlayerInfo> Players;
    std::optional<RoundData> Round = RoundData{};
    std::optional<CumulativeStats> Stats = CumulativeStats{};
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
