// The view model's turn: the seat that is to act and the reason it became active.
#pragma once

#include <optional>
#include <string>

namespace kelvo_ui::GameTable {

class TurnStateController {
public:
    const std::optional<int>& ActivePlayerId() const { return activePlayerId_; }
    const std::optional<std::string>& Reason() const { return reason_; }
    void SetActivePlayerId(std::optional<int> seat) { activePlayerId_ = seat; }
    void SetReason(std::optional<std::string> reason) { reason_ = std::move(reason); }
    void Reset() {
        activePlayerId_.reset();
        reason_.reset();
    }

private:
    std::optional<int> activePlayerId_;
    std::optional<std::string> reason_;
};

}  // namespace kelvo_ui::GameTable
