// One card of a captured search tree: who played it, the scores after it, what the trick and the singing
// brought, the hands at that point, and the cards played after it. Plain data for the trace's tree page.
#pragma once

#include <list>
#include <map>
#include <optional>
#include <string>

namespace kelvo_ai {

struct MCTSTreeNode {
    std::string Id;
    // Seat label relative to the trace's perspective, e.g. "P1/Opp_R".
    std::string Player;
    // Coloured card text.
    std::string Card;
    // Value and suit letter without colour.
    std::string CardPlain;
    int ScoreUs = 0;
    int ScoreThem = 0;
    int Visits = 0;
    double MeanScore = 0;
    double MeanScoreThem = 0;
    double WinProb = 0;
    bool IsEndOfTrick = false;
    int TrickNumber = 0;
    std::string TrickWinner;
    int TrickPoints = 0;
    int SingPoints = 0;
    std::optional<std::string> SingSuit;
    std::optional<std::string> SingAnnotation;
    // Seat label -> plain hand text.
    std::map<std::string, std::string> Hands;
    // A list, so that a node keeps its address while siblings are added: the trace holds pointers to the
    // node a playout is extending and to each iteration's first move.
    std::list<MCTSTreeNode> Children;
};

}  // namespace kelvo_ai
