// Switches and hooks of the search trace. The hooks only consult the switches: nothing is written while
// the trace is off, which is how the app always runs.
#include "bot/mcts_trace_helper.h"

#include "platform/core/format.h"

namespace kelvo_ai {

namespace {
// Keeps the trace switches in one process-wide struct and derives from them whether a hook has
// work to do. The accessors return references into that struct, so assigning through one changes
// the setting for every later caller. Trace hooks depend on ShouldTrace, in most cases narrowed by
// the iteration limit, while the rollout and tree hooks look at CollectTreeData alone. The
// iteration counter sits outside the struct as an atomic, so a full reset has to handle both.
struct MCTSTraceState {
    bool IsEnabled = false;
    std::optional<int> TraceDeterminizationIndex = 0;
    int MaxIterationsToTrace = 50;
    int CurrentDeterminizationIndex = 0;
    int PerspectivePlayer = 0;
    bool CollectTreeData = false;
    std::optional<std::string> TreeOutputPath;
};

// The function-local static is built on the first call, so the state is ready even when an
// accessor runs during static initialisation.
MCTSTraceState& State() {
    static MCTSTraceState state;
    return state;
}
}  // namespace

std::atomic<int> MCTSTraceHelper::currentIteration_{0};

bool& MCTSTraceHelper::IsEnabled() { return State().IsEnabled; }
std::optional<int>& MCTSTraceHelper::TraceDeterminizationIndex() { return State().TraceDeterminizationIndex; }
int& MCTSTraceHelper::MaxIterationsToTrace() { return State().MaxIterationsToTrace; }
int& MCTSTraceHelper::CurrentDeterminizationIndex() { return State().CurrentDeterminizationIndex; }
int& MCTSTraceHelper::PerspectivePlayer() { return State().PerspectivePlayer; }
bool& MCTSTraceHelper::CollectTreeData() { return State().CollectTreeData; }
std::optional<std::string>& MCTSTraceHelper::TreeOutputPath() { return State().TreeOutputPath; }

bool MCTSTraceHelper::ShouldTrace() {
    const MCTSTraceState& state = State();
    if (!state.IsEnabled) return false;
    // An empty TraceDeterminizationIndex lifts the filter and lets every determinization through.
    // With the initial value 0, only determinization 0 passes.
    return !state.TraceDeterminizationIndex || state.CurrentDeterminizationIndex == *state.TraceDeterminizationIndex;
}

// The comparison is strict: with a limit of 50, iterations 0 to 49 pass and 50 does not.
// TraceSummary asks ShouldTrace instead, so the limit does not apply to it.
bool MCTSTraceHelper::ShouldTraceIteration() { return ShouldTrace() && CurrentIteration() < State().MaxIterationsToTrace; }

void MCTSTraceHelper::TraceIterationStart(int, int, const std::string&, bool, const std::vector<UcbRow>*) {
    if (!ShouldTraceIteration()) return;
}

void MCTSTraceHelper::TraceRolloutStart(const std::string&) {
    if (!ShouldTraceIteration()) return;
}

void MCTSTraceHelper::TraceRolloutEnd(int, int, bool, int) {
    if (!ShouldTraceIteration()) return;
}

void MCTSTraceHelper::TraceBackprop(const std::string&, int, double) {
    if (!ShouldTraceIteration()) return;
}

void MCTSTraceHelper::TraceSummary(int, const std::vector<UcbRow>&) {
    if (!ShouldTrace()) return;
}

void MCTSTraceHelper::BeginRollout(int, const std::string&, const mcts_kelvo_core::GameState&) {
    if (!State().CollectTreeData) return;
}

void MCTSTraceHelper::EndRollout(int, bool, int, int) {
    if (!State().CollectTreeData) return;
}

void MCTSTraceHelper::AddTreeNode(int, const mcts_kelvo_core::Card&, const mcts_kelvo_core::GameState&, int, bool,
                                  const std::string&, int, int, std::optional<char>) {
    if (!State().CollectTreeData) return;
}

void MCTSTraceHelper::UpdateMoveStats(const std::vector<MoveStatsRow>&) {
    if (!State().CollectTreeData) return;
}

void MCTSTraceHelper::ExportTreeToHtml(const std::string&) {}

std::string MCTSTraceHelper::FormatPlayerLabel(int offset, int perspectivePlayer) {
    // C++ keeps the sign of a negative remainder, hence the second modulo. Offset -1 with
    // perspective 0 gives -1, then 3, so seat 3 and the label "P3/Opp_L".
    const int seat = (((offset + perspectivePlayer) % 4) + 4) % 4;
    switch (((offset % 4) + 4) % 4) {
        case 0: return kelvo::platform::Format("P{0} (Player)", seat);
        case 1: return kelvo::platform::Format("P{0}/{1}", seat, "Opp_R");
        case 2: return kelvo::platform::Format("P{0}/{1}", seat, "Partner");
        default: return kelvo::platform::Format("P{0}/{1}", seat, "Opp_L");
    }
}

// The switches keep their values here, so a configured trace stays configured for the next search.
void MCTSTraceHelper::Reset() {
    State().CurrentDeterminizationIndex = 0;
    SetCurrentIteration(0);
}

void MCTSTraceHelper::ResetContext() {
    // Assigning a fresh struct restores the defaults written at its fields, so a new field is
    // covered as soon as it has one. The object itself stays in place, and references handed out
    // earlier remain valid.
    State() = MCTSTraceState{};
    SetCurrentIteration(0);
}

}  // namespace kelvo_ai
