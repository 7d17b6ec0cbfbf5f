// The installed bot front and the stand-in used without one.
#include "match/bot_front_locator.h"

#include "platform/core/process_state.h"

namespace kelvo_game_logic {

namespace {

// Each decision is failed inside the call itself, so the controller's EndBotDecision has already
// run when PlayCard, DecideEngagement or DecideFire returns. Only the local seat is remembered.
class NoBotFront final : public IBotFront {
public:
    int MyLogicalPlayerId() const override { return myLogicalPlayerId_; }
    void SetMyLogicalPlayerId(int seat) override { myLogicalPlayerId_ = seat; }
    void PlayCard(BotDecision decision) override { decision.Fail("no bot front is installed"); }
    void DecideEngagement(BotDecision decision) override { decision.Fail("no bot front is installed"); }
    void DecideFire(BotDecision decision) override { decision.Fail("no bot front is installed"); }
    void UpdatePossibleCards(int, const Card&, const std::vector<Card>&) override {}
    std::string SerializeBotData() override { return {}; }
    void DeserializeBotData(const std::string& /*text*/) override {}

private:
    int myLogicalPlayerId_ = 0;
};

// Built on first use, so it does not depend on the order in which static objects of different
// files are initialised.
NoBotFront& StandIn() {
    static NoBotFront standIn;
    return standIn;
}

IBotFront* installed = nullptr;  // main thread only

// Nothing installed, and the stand-in's seat forgotten.
using kelvo::platform::ProcessState;
const ProcessState::Registrar registrar("BotFrontLocator", ProcessState::Layer::Match, [] {
    installed = nullptr;
    // Assigning over the object puts the seat back to 0 while references handed out by Current
    // stay valid.
    StandIn() = NoBotFront();
});

}  // namespace

IBotFront& BotFrontLocator::Current() { return installed ? *installed : StandIn(); }

// The pointer is not owned: whoever installs a front must keep it alive until another one, or
// nullptr, replaces it.
void BotFrontLocator::SetCurrent(IBotFront* botFront) { installed = botFront; }

}  // namespace kelvo_game_logic
