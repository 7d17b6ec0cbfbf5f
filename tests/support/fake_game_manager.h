// A table for tests: it records every call the match controller makes on it as a line of text, and runs
// no routine of its own (the routines started on it are kept for inspection).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "match/i_game_manager.h"

namespace kelvo_game_logic::testing {

// Calls on the table leave their trace in three places: most become text in `calls`, hiding the
// colour selector raises a count in the indicators, and a started routine lands in the host
// object's list. Asking for the indicators or the host object records nothing. The fire selector's
// callback is kept too, so a test makes the human's choice by invoking it after the selector was
// shown. Nothing is cleared between calls, so the records cover the whole life of the fake.
class FakeHostObject : public kelvo::platform::host::IHostObject {
public:
    // The life object is shared, so whoever kept HostLife() can still read alive as false after
    // the host is gone.
    ~FakeHostObject() override { life_->alive = false; }
    void StartRoutine(std::shared_ptr<kelvo::platform::host::ITimedRoutine> routine) override {
        routines.push_back(std::move(routine));
    }
    std::shared_ptr<const kelvo::platform::host::ObjectLife> HostLife() const override { return life_; }
    std::vector<std::shared_ptr<kelvo::platform::host::ITimedRoutine>> routines;

private:
    std::shared_ptr<kelvo::platform::host::ObjectLife> life_ = std::make_shared<kelvo::platform::host::ObjectLife>();
};

class FakePlayerIndicators : public IPlayerIndicatorsController {
public:
    void HideColorSelector() override { ++hideCount; }
    int hideCount = 0;
};

class FakeGameManager : public IGameManager {
public:
    IPlayerIndicatorsController* playerIndicatorsController() override {
        // With hasIndicators false, the caller meets a table without indicators.
        return hasIndicators ? &indicators : nullptr;
    }
    void ShowFireSelector(const std::vector<char>& suitsInOrder, std::function<void(char)> onSuitPicked) override {
        // The suits are joined without separators: 'O' then 'C' gives "ShowFireSelector OC".
        calls.push_back("ShowFireSelector " + std::string(suitsInOrder.begin(), suitsInOrder.end()));
        // A later selector replaces this callback; before the first one it is empty, and invoking
        // it throws std::bad_function_call.
        pickSuit = std::move(onSuitPicked);
    }
    void ResetIndicatorsForNewPart() override { calls.push_back("ResetIndicatorsForNewPart"); }
    void OnPlayerSangColor(int seat, char suit) override {
        calls.push_back("OnPlayerSangColor " + std::to_string(seat) + " " + std::string(1, suit));
    }
    void AppendGameMessage(const std::string& message) override { calls.push_back("AppendGameMessage " + message); }
    void ClearGameMessages() override { calls.push_back("ClearGameMessages"); }
    void DrawGameData(const std::string& caller, const std::string& reason) override {
        calls.push_back("DrawGameData " + caller + " | " + reason);
    }
    void RefreshAllControllersFromSnapshot(const std::string& reason) override {
        calls.push_back("RefreshAllControllersFromSnapshot " + reason);
    }
    kelvo::platform::host::IHostObject& HostObject() override { return host; }

    std::vector<std::string> calls;
    bool hasIndicators = true;
    FakePlayerIndicators indicators;
    FakeHostObject host;
    std::function<void(char)> pickSuit;
};

}  // namespace kelvo_game_logic::testing
