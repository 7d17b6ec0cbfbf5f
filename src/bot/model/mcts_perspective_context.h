// Whose side a search is on (the perspective seat, its team, attacker or defender, the contract judged
// against), and the seat-role labels that every bot log uses.
#pragma once

#include <array>
#include <string>

#include "bot/model/game_state.h"

namespace kelvo_ai {

class MCTSPerspectiveContext {
public:
    static constexpr int Me = 0;
    static constexpr int OppR = 1;
    static constexpr int Partner = 2;
    static constexpr int OppL = 3;
    inline static const std::array<std::string, 4> RoleNames{"Me", "OppR", "Partner", "OppL"};

    MCTSPerspectiveContext(int perspectivePlayer, int engagedTeam, int partValue);

    // PartValue = the state's contract (0 without one); attacker when the perspective's team is the engaged one.
    static MCTSPerspectiveContext Create(const mcts_kelvo_core::GameState& state, int perspectivePlayer);
    static MCTSPerspectiveContext Create(const mcts_kelvo_core::GameState& state);
    // For log labels only.
    static MCTSPerspectiveContext CreateForDisplay(int perspectivePlayer);

    int PerspectivePlayer() const { return perspectivePlayer_; }
    int PerspectiveTeam() const { return perspectiveTeam_; }
    bool IsAttacker() const { return isAttacker_; }
    int PartValue() const { return partValue_; }

    int GetRole(int playerId) const { return (playerId + 4 - perspectivePlayer_) % 4; }
    int GetPlayerFromRole(int role) const { return (role + perspectivePlayer_) % 4; }
    int GetOwnScore(const std::array<int, 2>& partScore) const {
        return partScore.at(static_cast<std::size_t>(perspectiveTeam_));
    }
    int GetOppScore(const std::array<int, 2>& partScore) const {
        return partScore.at(static_cast<std::size_t>(1 - perspectiveTeam_));
    }
    // Attackers win by reaching the contract, defenders by keeping the attackers below it.
    bool DidWeWin(int ownScore, int oppScore) const {
        return isAttacker_ ? ownScore >= partValue_ : oppScore < partValue_;
    }

    static std::string FormatRole(int role);
    std::string FormatPlayer(int playerId) const;
    std::string FormatPlayerWithPadding(int playerId, int padWidth) const;
    std::string FormatScores(const std::array<int, 2>& partScore) const;
    std::string ToPerspectiveLogString(const std::array<int, 2>& partScore) const;

private:
    MCTSPerspectiveContext(int perspectivePlayer, bool isAttacker, int partValue, bool);

    int perspectivePlayer_;
    int perspectiveTeam_;
    bool isAttacker_;
    int partValue_;
};

}  // namespace kelvo_ai
