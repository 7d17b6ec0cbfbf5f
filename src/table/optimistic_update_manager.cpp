// Predictions, their confirmation by echo and their rejection by time-out or staleness.
#include "table/optimistic_update_manager.h"

#include <utility>
#include <vector>

#include "game_model/game_data.h"
#include "platform/core/format.h"
#include "platform/core/guid.h"
#include "platform/core/log.h"

namespace kelvo_ui::GameTable {

using kelvo::platform::Clock;
using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo_game_logic::GameData;

// Keeps the moves that were shown before the master agreed to them, in a map from key to entry.
// The TryApply methods build a key and let Store stamp and file the entry, which leaves the map
// through MarkConfirmed, MarkRejected or Clear. CleanupTimedOutPredictions and
// OnAuthoritativeStateReceived pick out entries by age and by state sequence and hand their keys
// to MarkRejected, which raises the event. The final statuses are set just before the erase, so
// the entries in the map stay Pending.
OptimisticUpdateManager::OptimisticUpdateManager() {
    Log::Info(Format("[OptimisticUpdateManager] Initialized (IsEnabled={0})", IsEnabled));
}

// Player 2 with the decision "x" gives "eng_2_x". The lookup compares whole strings, so a
// confirmation needs the same id and exactly the same decision text.
std::string OptimisticUpdateManager::EngagementKey(int playerId, const std::string& decision) {
    return Format("eng_{0}_{1}", playerId, decision);
}

std::string OptimisticUpdateManager::TrumpKey(int playerId, char trumpColor) {
    return Format("trump_{0}_{1}", playerId, std::string(1, trumpColor));
}

// The points are left out of the key, so a confirmation still matches when the estimate was off:
// player 1 and 'R' give "sing_1_R" whatever the points.
std::string OptimisticUpdateManager::SingKey(int playerId, char singColor) {
    return Format("sing_{0}_{1}", playerId, std::string(1, singColor));
}

// Storing under a key already in use overwrites the entry and so restarts its time-out and its
// state sequence. The caller gets a copy, which later changes in the map do not reach.
PredictionEntry OptimisticUpdateManager::Store(const std::string& key, std::string predictionId,
                                               PredictionActionType type, int playerId, std::string actionData) {
    PredictionEntry entry;
    entry.PredictionId = std::move(predictionId);
    entry.ActionType = type;
    entry.PlayerId = playerId;
    entry.ActionData = std::move(actionData);
    entry.Timestamp = Clock::UtcNow();
    entry.Status = PredictionStatus::Pending;
    entry.StateSequenceAtPrediction = GameData::StateSequence();
    pendingPredictions_[key] = entry;
    return entry;
}

// The key is the card id alone, without the player. The new guid serves as the prediction's id, so
// two predictions for the same card can be told apart in the log; the other kinds use their key as
// the id.
std::optional<PredictionEntry> OptimisticUpdateManager::TryApplyOptimisticCardPlay(int playerId,
                                                                                   const std::string& cardId) {
    if (!IsEnabled) return std::nullopt;
    PredictionEntry entry =
        Store(cardId, kelvo::platform::Guid::NewGuid().ToString("D"), PredictionActionType::CardPlay, playerId, cardId);
    Log::Info("[Optimistic] Created CardPlay prediction: " + entry.PredictionId + " for card " + cardId);
    return entry;
}

std::optional<PredictionEntry> OptimisticUpdateManager::TryApplyOptimisticEngagement(int playerId,
                                                                                     const std::string& decision) {
    if (!IsEnabled) return std::nullopt;
    const std::string key = EngagementKey(playerId, decision);
    PredictionEntry entry = Store(key, key, PredictionActionType::Engagement, playerId, decision);
    Log::Info("[Optimistic] Created Engagement prediction: " + key);
    return entry;
}

std::optional<PredictionEntry> OptimisticUpdateManager::TryApplyOptimisticTrumpSelection(int playerId,
                                                                                         char trumpColor) {
    if (!IsEnabled) return std::nullopt;
    const std::string key = TrumpKey(playerId, trumpColor);
    PredictionEntry entry = Store(key, key, PredictionActionType::TrumpSelection, playerId, std::string(1, trumpColor));
    Log::Info("[Optimistic] Created TrumpSelection prediction: " + key);
    return entry;
}

std::optional<PredictionEntry> OptimisticUpdateManager::TryApplyOptimisticSing(int playerId, char singColor,
                                                                               int estimatedPoints) {
    if (!IsEnabled) return std::nullopt;
    const std::string key = SingKey(playerId, singColor);
    // The estimate is kept only in the action data: 'R' with 20 points is stored as "R:20".
    PredictionEntry entry = Store(key, key, PredictionActionType::Sing, playerId,
                                  Format("{0}:{1}", std::string(1, singColor), estimatedPoints));
    Log::Info("[Optimistic] Created Sing prediction: " + key);
    return entry;
}

// The type is checked as well as the key, because all kinds share one map.
bool OptimisticUpdateManager::HasPendingPrediction(PredictionActionType type, const std::string& key) const {
    const auto found = pendingPredictions_.find(key);
    return found != pendingPredictions_.end() && found->second.ActionType == type &&
           found->second.Status == PredictionStatus::Pending;
}

// An unknown key is ignored, which covers moves that were never predicted here and predictions
// already rejected or cleared.
void OptimisticUpdateManager::MarkConfirmed(const std::string& key) {
    const auto found = pendingPredictions_.find(key);
    if (found == pendingPredictions_.end()) return;
    found->second.Status = PredictionStatus::Confirmed;
    Log::Info("[Optimistic] Prediction confirmed: " + found->second.PredictionId);
    pendingPredictions_.erase(found);
}

void OptimisticUpdateManager::MarkRejected(const std::string& key, const std::string& reason) {
    const auto found = pendingPredictions_.find(key);
    if (found == pendingPredictions_.end()) return;
    found->second.Status = PredictionStatus::Rejected;
    Log::Warning("[Optimistic] Prediction rejected: " + found->second.PredictionId + ", reason: " + reason);
    pendingPredictions_.erase(found);
    // Raised after the erase, so a handler that looks at the predictions no longer finds the
    // rejected one.
    OnReconciliationRequired.Raise();
}

void OptimisticUpdateManager::CleanupTimedOutPredictions(kelvo::platform::TimeSpan timeout) {
    const kelvo::platform::DateTime now = Clock::UtcNow();
    // The keys are copied out first because MarkRejected erases from the map, which would break a
    // loop still standing on that entry. If a handler empties the map meanwhile, the remaining
    // MarkRejected calls find nothing and raise nothing. Otherwise each expired entry raises its
    // own event, so three of them raise three.
    std::vector<std::pair<std::string, std::string>> expired;  // (key, prediction id)
    for (const auto& [key, entry] : pendingPredictions_) {
        if (entry.Status == PredictionStatus::Pending && now - entry.Timestamp > timeout) {
            expired.emplace_back(key, entry.PredictionId);
        }
    }
    for (const auto& [key, predictionId] : expired) {
        Log::Warning("[Optimistic] Prediction timed out: " + predictionId);
        MarkRejected(key, "Timeout - no master response");
    }
}

void OptimisticUpdateManager::OnAuthoritativeStateReceived(int64_t stateSequence) {
    std::vector<std::pair<std::string, std::string>> stale;
    for (const auto& [key, entry] : pendingPredictions_) {
        // One state of lag is allowed. When state 10 arrives, a prediction made at 9 stays, since
        // 9 is not below 9, and one made at 8 is rejected.
        if (entry.Status == PredictionStatus::Pending && entry.StateSequenceAtPrediction < stateSequence - 1) {
            stale.emplace_back(key, entry.PredictionId);
        }
    }
    for (const auto& [key, predictionId] : stale) {
        Log::Warning("[Optimistic] Stale prediction detected: " + predictionId);
        MarkRejected(key, "State sequence mismatch");
    }
}

void OptimisticUpdateManager::Clear() {
    if (pendingPredictions_.empty()) return;
    const size_t count = pendingPredictions_.size();
    pendingPredictions_.clear();
    Log::Info(Format("[Optimistic] Cleared {0} pending predictions", static_cast<int64_t>(count)));
}

int OptimisticUpdateManager::PendingCount() const {
    int count = 0;
    for (const auto& [key, entry] : pendingPredictions_) count += entry.Status == PredictionStatus::Pending ? 1 : 0;
    return count;
}

}  // namespace kelvo_ui::GameTable
