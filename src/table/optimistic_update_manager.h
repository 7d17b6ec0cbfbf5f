// The predictions of a client that is not the master: each move the local player makes is shown at once
// and recorded here under a key that the master's echo of the move rebuilds; the echo confirms it, and a
// prediction that no echo confirms in time is rejected, which asks the table to redraw from the match
// state. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/core/time.h"
#include "table/prediction_entry.h"
#include "table/table_event.h"

namespace kelvo_ui::GameTable {

class OptimisticUpdateManager {
public:
    OptimisticUpdateManager();

    bool IsEnabled = true;

    // Each stores a pending prediction under its key (replacing one already there) and returns it; none
    // while disabled.
    std::optional<PredictionEntry> TryApplyOptimisticCardPlay(int playerId, const std::string& cardId);
    std::optional<PredictionEntry> TryApplyOptimisticEngagement(int playerId, const std::string& decision);
    std::optional<PredictionEntry> TryApplyOptimisticTrumpSelection(int playerId, char trumpColor);
    std::optional<PredictionEntry> TryApplyOptimisticSing(int playerId, char singColor, int estimatedPoints);

    bool HasPendingPrediction(PredictionActionType type, const std::string& key) const;
    void MarkConfirmed(const std::string& key);
    // Raises OnReconciliationRequired once for the rejected entry.
    void MarkRejected(const std::string& key, const std::string& reason);
    // Rejects the pending predictions strictly older than the timeout on the current UTC clock.
    void CleanupTimedOutPredictions(kelvo::platform::TimeSpan timeout);
    // Rejects the pending predictions made more than one state behind.
    void OnAuthoritativeStateReceived(int64_t stateSequence);
    // Drops every entry; nothing is confirmed, rejected or raised.
    void Clear();
    int PendingCount() const;

    // The keys of the prediction kinds, which the adapter builds from the master's events.
    static std::string EngagementKey(int playerId, const std::string& decision);
    static std::string TrumpKey(int playerId, char trumpColor);
    static std::string SingKey(int playerId, char singColor);

    TableEvent<> OnReconciliationRequired;

private:
    // A pending prediction under the key, stamped with the time and the state sequence, and its copy.
    PredictionEntry Store(const std::string& key, std::string predictionId, PredictionActionType type, int playerId,
                          std::string actionData);

    std::map<std::string, PredictionEntry> pendingPredictions_;
};

}  // namespace kelvo_ui::GameTable
