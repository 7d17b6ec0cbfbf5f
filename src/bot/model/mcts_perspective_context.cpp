// The perspective of a search and its seat labels.
#include "bot/model/mcts_perspective_context.h"

#include "platform/core/format.h"

namespace kelvo_ai {

using kelvo::platform::Format;

// Fixes which seat a search speaks for, with its team taken as seat modulo 2, and turns seats and
// scores into text relative to that seat. Both Create forms and CreateForDisplay end in the
// private constructor, which stores four values that the formatting methods only read. Log text
// builds upward: FormatRole names a role, FormatPlayer adds the seat number, and the padded form
// and the full report reuse these.
MCTSPerspectiveContext::MCTSPerspectiveContext(int perspectivePlayer, int engagedTeam, int partValue)
    : MCTSPerspectiveContext(perspectivePlayer, engagedTeam == perspectivePlayer % 2, partValue, true) {}

// The unnamed bool only sets this overload apart by argument count, so an int team number can't be
// confused with the attacker flag.
MCTSPerspectiveContext::MCTSPerspectiveContext(int perspectivePlayer, bool isAttacker, int partValue, bool)
    : perspectivePlayer_(perspectivePlayer),
      perspectiveTeam_(perspectivePlayer % 2),
      isAttacker_(isAttacker),
      partValue_(partValue) {}

MCTSPerspectiveContext MCTSPerspectiveContext::Create(const mcts_kelvo_core::GameState& state, int perspectivePlayer) {
    const int engagedTeam = state.EngagedPlayer() % 2;  // -1 without an engaged seat: never the attacker then
    return MCTSPerspectiveContext(perspectivePlayer, perspectivePlayer % 2 == engagedTeam,
                                  state.PartValue().value_or(0), true);
}

MCTSPerspectiveContext MCTSPerspectiveContext::Create(const mcts_kelvo_core::GameState& state) {
    return Create(state, state.CurrentPlayer);
}

MCTSPerspectiveContext MCTSPerspectiveContext::CreateForDisplay(int perspectivePlayer) {
    // With contract 0 and scores of zero or more, DidWeWin is true for an even seat and false for
    // an odd one, so its answer means nothing here.
    return MCTSPerspectiveContext(perspectivePlayer, perspectivePlayer % 2 == 0, 0, true);
}

std::string MCTSPerspectiveContext::FormatRole(int role) {
    if (role >= 0 && role < 4) return RoleNames[static_cast<std::size_t>(role)];
    return Format("Role{0}", role);
}

std::string MCTSPerspectiveContext::FormatPlayer(int playerId) const {
    // Roles count on from the perspective seat: seen from seat 1, seat 0 gives (0 + 4 - 1) % 4 =
    // 3, hence "P0 (OppL)".
    return Format("P{0} ({1})", playerId, FormatRole(GetRole(playerId)));
}

std::string MCTSPerspectiveContext::FormatPlayerWithPadding(int playerId, int padWidth) const {
    std::string text = FormatPlayer(playerId);
    // The length test comes before the unsigned subtraction, which would otherwise wrap to a huge
    // count; longer text stays uncut.
    if (padWidth > 0 && static_cast<int>(text.size()) < padWidth) text.append(static_cast<std::size_t>(padWidth) - text.size(), ' ');
    return text;
}

std::string MCTSPerspectiveContext::FormatScores(const std::array<int, 2>& partScore) const {
    return Format("{{Own:{0} - Opp:{1}}}", GetOwnScore(partScore), GetOppScore(partScore));
}

std::string MCTSPerspectiveContext::ToPerspectiveLogString(const std::array<int, 2>& partScore) const {
    std::string text = "=== MCTS Perspective Context ===\n";
    text += Format("Perspective: P{0} | Team: {1}\n", perspectivePlayer_, perspectiveTeam_);
    text += "\n[Player Roles]\n";
    for (int seat = 0; seat < 4; ++seat) {
        const bool own = seat % 2 == perspectiveTeam_;
        text += Format("P{0} -> {1} (Team {2} = {3}){4}\n", seat, FormatRole(GetRole(seat)), seat % 2,
                       own ? "Own" : "Opp", seat == perspectivePlayer_ ? " <-" : "");
    }
    text += "\n[Scores with Perspective]\n";
    for (int team = 0; team < 2; ++team) {
        text += Format("Team {0}: {1} ({2})\n", team, partScore[static_cast<std::size_t>(team)],
                       team == perspectiveTeam_ ? "Own" : "Opp");
    }
    text += "Formatted: " + FormatScores(partScore) + "\n";
    text += std::string(32, '=') + "\n";
    return text;
}

}  // namespace kelvo_ai
