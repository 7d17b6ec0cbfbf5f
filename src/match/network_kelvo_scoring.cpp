// Round scoring and match end: a round scores only its contract, to the engaged team when its points reach
// it and to the defenders otherwise; the score sheet, the score limit, the pause before the next deal, the
// wait for the table's result message and the reset for the next match.
#include <array>
#include <vector>

#include "presentation/settings/player_settings.h"
#include "game_model/game_data.h"
#include "game_model/game_phase.h"
#include "match/network_kelvo.h"
#include "platform/core/format.h"
#include "platform/core/parse.h"

namespace kelvo_game_logic {

using kelvo::platform::Format;

namespace {

constexpr int kDefaultScoreLimit = 600;

}  // namespace

int NetworkKelvo::GetTeamId(int seat) { return seat % 2 != 0 ? 1 : 2; }

int NetworkKelvo::GetScoreLimit() const {
    if (isLocalMode()) return kelvo_ui::PlayerSettings::Default().ScoreLimit;
    kelvo::platform::IRoom* room = RoomsClient() ? RoomsClient()->CurrentRoom() : nullptr;
    if (!room) return kDefaultScoreLimit;
    const auto& properties = room->CustomProperties();
    const auto found = properties.find("ScoreLimit");
    if (found == properties.end()) return kDefaultScoreLimit;
    if (const int32_t* number = found->second.AsInt()) return *number;
    if (const std::string* text = found->second.AsText()) {
        if (const auto parsed = kelvo::platform::TryParseInt32(*text)) return *parsed;
    }
    return kDefaultScoreLimit;
}

void NetworkKelvo::CountRoundScoresPhase() {
    Log("CountRoundScoresPhase()");
    auto& sheet = GameData::MatchScoreSheet();
    if (!sheet) sheet = std::vector<std::vector<int>>();

    // Team index of the contract: 0 for an odd seat, 1 for an even one.
    const size_t engaged = GameData::EngagedPlayer().value_or(0) % 2 == 1 ? 0 : 1;
    const size_t other = 1 - engaged;
    const auto& score = GameData::PartScore();
    const int engagedPoints = score && score->size() > engaged ? (*score)[engaged] : 0;
    const auto& contract = GameData::PartValue();

    // Only the contract is scored; what the defenders took does not count.
    std::vector<int> row(2, 0);
    if (contract && engagedPoints >= *contract) {
        row[engaged] = *contract;
    } else {
        row[other] = contract.value_or(0);
    }
    sheet->push_back(row);

    const bool master = IsMasterPlayer();
    if (master) {
        EnqueueScoreboardSummaryEvent();
        DispatchStateEvents("CountRoundScoresPhase");

        const int limit = GetScoreLimit();
        const auto totals = GameData::GetMatchTotals();
        if (totals && ((*totals)[0] >= limit || (*totals)[1] >= limit)) {
            Log(Format("Score limit reached! Team1: {0}, Team2: {1}, Limit: {2}", (*totals)[0], (*totals)[1], limit));
            GameData::GamePhase() = GamePhases::MatchEnd;
            EnqueueMatchEndedEvent(*totals);
            DispatchStateEvents("CountRoundScoresPhase");
            PublishStateChange("CountRoundScoresPhase");
            return;
        }
    }

    // The trick is emptied, not dropped: the match state always holds one.
    GameData::PlayedDeck() = Deck();
    PublishStateChange("CountRoundScoresPhase");
    isWaitingForAction_ = true;
    RunAfterTablePause(TablePause::RoundEnd, [](NetworkKelvo& self) { self.ContinueRoundEndProcessing(); });
}

void NetworkKelvo::ContinueRoundEndProcessing() {
    if (IsMasterPlayer()) OnDealCompleted();

    const auto& sheet = GameData::MatchScoreSheet();
    const int rows = sheet ? static_cast<int>(sheet->size()) : 0;
    const int first = GameData::PartFirstPlayer().value_or(1);
    SetCurrentPlayer((((rows + first - 1) % 4) + 4) % 4 + 1, "RoundResumedFromMatchScore");

    CollectCards();
    GameData::GamePhase() = GamePhases::NewRound;
    PublishStateChange("ContinueRoundEndProcessing");
    isWaitingForAction_ = false;
    Log("ContinueRoundEndProcessing complete - advancing to StartNewRound");
    AdvanceGamePhase();
}

void NetworkKelvo::MatchEndPhase() {
    Log("MatchEndPhase() - Score limit reached, waiting for UI to complete");
    isWaitingForAction_ = true;
}

void NetworkKelvo::HandleMatchEndComplete() {
    Log("HandleMatchEndComplete() - Resetting for new game");
    isWaitingForAction_ = false;

    GameData::MatchScoreSheet() = std::vector<std::vector<int>>();
    GameData::GamePhase() = GamePhases::NewGame;
    GameData::CurrentDealNumber() = 0;
    GameData::OriginalPlayerAssignments().clear();

    GameData::PartScore().reset();
    GameData::PartValue().reset();
    GameData::PartFire().reset();
    GameData::EngagedPlayer().reset();
    GameData::PlayedDeck() = Deck();
    GameData::LastPlayedDeck() = Deck();
    GameData::AlreadySung().clear();
    GameData::HasSungThisTurn() = false;
    GameData::TotalSungPoints() = 0;
    GameData::PlayerEngagement().reset();
    GameData::PlayerEngagementHistory().reset();
    GameData::PlayerDecks().reset();
    GameData::TeamsDecks().reset();
    // The first seat, the seat to act, the seats and the state sequence stay: the next match goes on from
    // them.

    if (isLocalMode()) {
        localGamePaused_ = true;
        GameData::LifecycleState() = GameLifecycleState::WaitingInRoom;
        PublishStateChange("HandleMatchEndComplete");
    } else {
        PauseGame("MatchEnded");
    }
}

}  // namespace kelvo_game_logic
