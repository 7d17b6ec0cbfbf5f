// The view model's round state: the deal's trump as the deal start or a later choice reported it, the
// contract, and the trump chosen since the deal started.
#pragma once

#include <optional>

#include "table/table_event.h"

namespace kelvo_ui::GameTable {

class RoundStateController {
public:
    const std::optional<char>& PartFire() const { return partFire_; }
    const std::optional<int>& PartValue() const { return partValue_; }
    const std::optional<char>& TrumpColor() const { return trumpColor_; }
    // The setters raise nothing.
    void SetPartFire(std::optional<char> fire) { partFire_ = fire; }
    void SetPartValue(std::optional<int> value) { partValue_ = value; }
    void SetTrumpColor(std::optional<char> trump) { trumpColor_ = trump; }

    void NotifyFire() { FireChanged.Raise(partFire_); }
    void NotifyPartValue() { PartValueChanged.Raise(partValue_); }
    void NotifyTrump() { TrumpChanged.Raise(trumpColor_); }
    // All three absent; the three events in the order fire, contract, trump.
    void Reset() {
        partFire_.reset();
        partValue_.reset();
        trumpColor_.reset();
        NotifyFire();
        NotifyPartValue();
        NotifyTrump();
    }

    TableEvent<std::optional<char>> FireChanged;
    TableEvent<std::optional<char>> TrumpChanged;
    TableEvent<std::optional<int>> PartValueChanged;

private:
    std::optional<char> partFire_;
    std::optional<int> partValue_;
    std::optional<char> trumpColor_;
};

}  // namespace kelvo_ui::GameTable
