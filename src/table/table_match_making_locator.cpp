// The installed lobby.
#include "table/table_match_making_locator.h"

#include "match/match_making_locator.h"
#include "platform/core/process_state.h"

namespace kelvo_ui {

namespace {
// Holds one process-wide lobby pointer, null until SetInstance stores one and null again once the
// callback registered below runs.
ITableMatchMaking*& Current() {
    static ITableMatchMaking* instance = nullptr;
    return instance;
}

using kelvo::platform::ProcessState;
const ProcessState::Registrar registrar("TableMatchMakingLocator", ProcessState::Layer::Table,
                                        [] { Current() = nullptr; });
}  // namespace

ITableMatchMaking* TableMatchMakingLocator::Instance() { return Current(); }

void TableMatchMakingLocator::SetInstance(ITableMatchMaking* matchMaking) {
    Current() = matchMaking;
    // The match side keeps its own pointer, so both are set together and a nullptr clears both.
    kelvo_game_logic::MatchMakingLocator::SetInstance(matchMaking);
}

}  // namespace kelvo_ui
