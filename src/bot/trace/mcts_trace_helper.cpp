// The search trace's console lines, tree capture and text helpers. Nothing here runs while the switches
// are off; when they are on, the searches run one deal after another, so the state needs no lock.
#include "bot/trace/mcts_trace_helper.h"

#include <algorithm>
#include <memory>
#include <tuple>

#include "bot/model/card_visualizer.h"
#include "bot/model/compact_card.h"
#include "platform/core/format.h"
#include "platform/core/process_state.h"
#include "platform/core/standard_output.h"
#include "platform/core/text.h"

namespace kelvo_ai {

using kelvo::platform::AppendJoined;
using kelvo::platform::Format;
using kelvo::platform::StandardOutput;
using mcts_kelvo_core::Card;
using mcts_kelvo_core::CardVisualizer;
using mcts_kelvo_core::Deck;
using mcts_kelvo_core::GameState;

namespace {

// Console hooks build a block of text and write it out, while tree hooks grow a node tree held in
// one function-local state. For the tree, InitializeTreeData must come first; BeginRollout then
// finds or adds a move under the root and marks it as the playout's tip, AddTreeNode hangs a
// played card below the tip and moves the tip down, and EndRollout clears it. UpdateMoveStats
// writes the search's statistics onto the moves. Both sides share the switches, the iteration
// counter, the seat perspective and the label and card formatting.
struct TreeCaptureState {
    std::optional<std::string> TreeOutputPath;
    std::unique_ptr<MCTSTreeData> CurrentTree;
    // Both point into CurrentTree and are dropped whenever it is.
    std::map<int, MCTSTreeNode*> IterationRoots;
    MCTSTreeNode* CurrentPlayoutNode = nullptr;
    std::string CurrentIterationCard;
};

// The static local is built on first use, so callers do not depend on the order in which
// file-level objects are initialised.
TreeCaptureState& Capture() {
    static TreeCaptureState state;
    return state;
}

using kelvo::platform::ProcessState;
// Hands ResetContext to the process-state registry, so a registry reset also covers the switches
// and the captured tree.
const ProcessState::Registrar registrar("MCTSTraceHelper", ProcessState::Layer::BotSearch,
                                        [] { MCTSTraceHelper::ResetContext(); });

// The piece is a string, not a char, because a glyph such as "═" takes several bytes in UTF-8. A
// count of zero or less gives an empty text.
std::string Repeat(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

const std::string& DoubleRule() {
    static const std::string rule = Repeat("═", 40);
    return rule;
}

// C++ keeps the sign of the dividend in %, so a plain value % 4 could be a negative index. For -3:
// -3 % 4 is -3, plus 4 is 1, and 1 % 4 is 1.
int Mod4(int value) { return ((value % 4) + 4) % 4; }

// The label of an absolute seat seen from the trace's perspective.
std::string SeatLabel(int seat) {
    // The seat is turned into an offset first, because FormatPlayerLabel expects one. With
    // perspective 2, seat 1 gives Mod4(-1) = 3 and the label "P1/Opp_L".
    const int perspective = MCTSTraceHelper::PerspectivePlayer();
    return MCTSTraceHelper::FormatPlayerLabel(Mod4(seat - perspective), perspective);
}

// Returns a borrowed pointer that may be null, which the formatting functions accept. The seat is
// used as an index without a range check, so callers reduce it with Mod4 first.
const Deck* HandOf(const GameState& state, int seat) { return state.PlayerDecks[static_cast<std::size_t>(seat)].get(); }

// Sorts a copy, so tracing never reorders the hand the search is playing with.
std::vector<Card> SortedForDisplay(const Deck& hand) {
    std::vector<Card> cards(hand.begin(), hand.end());
    // Suits go up by letter and ranks go down within a suit, so a 1 (rank 9) stands before a 2
    // (rank 0) of the same suit.
    std::stable_sort(cards.begin(), cards.end(), [](const Card& a, const Card& b) {
        if (a.CardColor() != b.CardColor()) return a.CardColor() < b.CardColor();
        return MCTSTraceHelper::GetCardSortOrder(a.CardValue()) > MCTSTraceHelper::GetCardSortOrder(b.CardValue());
    });
    return cards;
}

// The suit letter must stay last: the tree page takes the final character of the plain text as the
// suit for its colour class.
std::string PlainCard(const Card& card) { return Format("{0}{1}", card.CardValue(), card.CardColor()); }

// Scores after a move, the perspective team first.
std::pair<int, int> PerspectiveScores(const GameState& state) {
    // Seats of equal parity form a team. With perspective 3, 3 % 2 is 1, so PartScore[1] comes
    // first and PartScore[0] second.
    const int team = Mod4(MCTSTraceHelper::PerspectivePlayer()) % 2;
    return {state.PartScore[static_cast<std::size_t>(team)], state.PartScore[static_cast<std::size_t>(1 - team)]};
}

// A missing trick and a trick without cards count as the same thing; the null test has to come
// first.
bool TrickIsEmpty(const GameState& state) { return state.PlayedCards == nullptr || state.PlayedCards->Count() == 0; }

// Looks only at direct children of the root and compares plain text, so colour codes in a move's
// text cannot make one move look like two. Null means the move has no node yet.
MCTSTreeNode* FindRootChild(MCTSTreeNode& root, const std::string& cardPlain) {
    for (MCTSTreeNode& child : root.Children) {
        if (child.CardPlain == cardPlain) return &child;
    }
    return nullptr;
}

}  // namespace

std::optional<std::string>& MCTSTraceHelper::TreeOutputPath() { return Capture().TreeOutputPath; }

// ---- Console hooks ----

void MCTSTraceHelper::TraceDeterminizationStart(const GameState& state, int detIndex, int totalDets) {
    if (!ShouldTrace()) return;
    // Later seat labels and perspective scores read this value, so this hook has to run before the
    // other hooks of the same deal.
    switches_.PerspectivePlayer = state.CurrentPlayer;

    std::string text = "\n";
    text += Format("═══ MCTS TRACE: Determinization #{0}/{1} ═══", detIndex, totalDets) + "\n\n";
    text += "Hands at start:\n";
    // Starts at the seat to move and goes round the table: with current player 2 the order is 2,
    // 3, 0, 1.
    for (int offset = 0; offset < 4; ++offset) {
        const int seat = Mod4(offset + state.CurrentPlayer);
        text += "  " + Format("{0,-14}", FormatPlayerLabel(offset, state.CurrentPlayer)) + ": " +
                FormatHand(HandOf(state, seat)) + "\n";
    }
    std::string trick;
    if (!TrickIsEmpty(state)) {
        for (const Card& card : *state.PlayedCards) AppendJoined(trick, " ", FormatCard(card));
    } else {
        trick = "(empty)";
    }
    // Scores are printed as team 0 then team 1, unlike the tree nodes, which put the perspective
    // team first. The target falls back to 80 while the state has no part value.
    text += "\n" +
            Format("Current trick: [{0}] | Scores: {1}-{2} | Trump: {3} | Engaged: P{4} (needs {5})", trick,
                   state.PartScore[0], state.PartScore[1], state.PartFire(), state.EngagedPlayer(),
                   state.PartValue().value_or(80)) +
            "\n";
    text += "\n" + DoubleRule() + "\n";
    StandardOutput::Write(text);
}

void MCTSTraceHelper::TraceIterationStart(int iteration, int maxIterations, const std::string& moveCard, bool isExpand,
                                          const std::vector<UcbRow>* rows) {
    if (!ShouldTraceIteration()) return;
    // An expanded move has no visits yet, so there is no ranking to show and the hook ends after
    // one line.
    if (isExpand) {
        // Iterations count from zero but are shown from one: iteration 0 of 50 prints as 1/50.
        StandardOutput::WriteLine(Format("[Iter {0}/{1}] EXPAND: {2} (unvisited)", iteration + 1, maxIterations, moveCard));
        return;
    }
    std::string text = Format("[Iter {0}/{1}] SELECT: UCB values:", iteration + 1, maxIterations) + "\n";
    if (rows != nullptr) {
        // The rows belong to the caller and are const, so the ranking is done on a copy.
        std::vector<UcbRow> ranked = *rows;
        std::stable_sort(ranked.begin(), ranked.end(), [](const UcbRow& a, const UcbRow& b) { return a.Ucb > b.Ucb; });
        // The cut has to follow the sort, so that the six highest selection values are the ones
        // kept.
        if (ranked.size() > 6) ranked.resize(6);
        for (const UcbRow& row : ranked) {
            // The match is by exact text, so the move must be passed in the same form as the row's
            // card, colour codes included.
            const std::string marker = row.Card == moveCard ? " ← SELECTED" : "";
            // A move without visits has no mean to print, and its selection value is shown as
            // infinite instead of the number in the row.
            if (row.Visits > 0) {
                text += Format("    {0}: visits={1}, mean={2:F1}, UCB={3:F2}{4}", row.Card, row.Visits, row.Mean, row.Ucb,
                               marker);
            } else {
                text += "    " + row.Card + ": visits=0, UCB=∞" + marker;
            }
            text += "\n";
        }
    }
    StandardOutput::Write(text);
}

void MCTSTraceHelper::TraceRolloutStart(const std::string& moveCard) {
    if (!ShouldTraceIteration()) return;
    StandardOutput::WriteLine("  ROLLOUT from playing " + moveCard + ":");
}

void MCTSTraceHelper::TraceRolloutEnd(int team0Score, int team1Score, bool engagedWon, int partValue) {
    if (!ShouldTraceIteration()) return;
    // The comparison sign follows the engagedWon flag; the scores are not compared with partValue
    // here.
    StandardOutput::WriteLine(Format("    FINAL: Team0={0}, Team1={1} | {2} ({3} {4})", team0Score, team1Score,
                                     engagedWon ? "Engaged WON" : "Engaged LOST", engagedWon ? ">=" : "<", partValue));
}

void MCTSTraceHelper::TraceBackprop(const std::string& moveCard, int visits, double meanScore) {
    if (!ShouldTraceIteration()) return;
    StandardOutput::Write(Format("  BACKPROP: {0} ← visits={1}, meanScore={2:F1}", moveCard, visits, meanScore) + "\n\n");
}

void MCTSTraceHelper::TraceSummary(int totalIterations, const std::vector<UcbRow>& rows) {
    // Tests ShouldTrace rather than ShouldTraceIteration, because by the end of a search the
    // counter may have passed MaxIterationsToTrace and the summary must still appear.
    if (!ShouldTrace()) return;
    std::string text = "\n" + DoubleRule() + "\n";
    text += Format("SUMMARY after {0} iterations:", totalIterations) + "\n";
    text += "  Move    Visits  MeanScore  UCB\n";
    text += "  " + Repeat("─", 32) + "\n";
    std::vector<UcbRow> ranked = rows;
    // Ranks by visits, not by selection value as the per-iteration list does; equal counts keep
    // the caller's order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const UcbRow& a, const UcbRow& b) { return a.Visits > b.Visits; });
    for (const UcbRow& row : ranked) {
        if (row.Visits > 0) {
            text += Format("  {0,-6} {1,6}  {2,9:F1}  {3:F2}", row.Card, row.Visits, row.Mean, row.Ucb);
        } else {
            text += Format("  {0,-6} {1,6}  {2,9}  ∞", row.Card, row.Visits, "N/A");
        }
        text += "\n";
    }
    StandardOutput::Write(text);
}

void MCTSTraceHelper::TraceTrick(int trickNumber, const GameState& stateBeforeTrick,
                                 const std::vector<std::pair<int, Card>>& plays, int winnerPlayer,
                                 const Card& winningCard, int trickPoints, int winnerTeam,
                                 const std::array<int, 2>& scoresAfter) {
    if (!ShouldTraceIteration()) return;
    std::string text = Format("    ┌─ Trick {0} ", trickNumber) + Repeat("─", 30) + "\n";
    text += "    │ Before:\n";
    // The hands come from the state before the trick, so the cards listed under "Played" still
    // appear in them.
    for (int offset = 0; offset < 4; ++offset) {
        const int seat = Mod4(offset + switches_.PerspectivePlayer);
        text += "    │   " + Format("{0,-14}", FormatPlayerLabel(offset, switches_.PerspectivePlayer)) + ": " +
                FormatHand(HandOf(stateBeforeTrick, seat)) + "\n";
    }
    std::string played;
    // Plays keep the caller's order, and their seats are absolute; SeatLabel converts them to the
    // perspective.
    for (const auto& [seat, card] : plays) AppendJoined(played, " ", SeatLabel(seat) + "→" + FormatCard(card));
    text += "    │ Played: " + played + "\n";
    text += Format("    │ Winner: {0} ({1}) | +{2} pts → Team{3}", SeatLabel(winnerPlayer), FormatCard(winningCard),
                   trickPoints, winnerTeam) +
            "\n";
    text += Format("    │ Score: {0}-{1}", scoresAfter[0], scoresAfter[1]) + "\n";
    text += "    └" + Repeat("─", 44) + "\n";
    StandardOutput::Write(text);
}

// Clears just the two counters. Switches, perspective and captured tree stay, so a configured
// trace goes on working; ResetContext is the full reset.
void MCTSTraceHelper::Reset() {
    switches_.CurrentDeterminizationIndex = 0;
    SetCurrentIteration(0);
}

// ---- Tree hooks ----

void MCTSTraceHelper::InitializeTreeData(const GameState& state, int detIndex, int totalDets) {
    // Capture depends on CollectTreeData alone, not on IsEnabled or the traced deal index, so a
    // tree can be collected with the console silent.
    if (!switches_.CollectTreeData) return;
    const int perspective = state.CurrentPlayer;
    auto tree = std::make_unique<MCTSTreeData>();
    tree->Title = Format("MCTS Trace: Determinization #{0}/{1}", detIndex, totalDets);
    tree->PerspectivePlayer = perspective;
    tree->Trump = std::string(1, state.PartFire());
    // Without an engaged seat the label stays empty rather than naming a seat that is not engaged.
    if (state.EngagedPlayer() >= 0 && state.EngagedPlayer() < 4) {
        tree->EngagedPlayer = FormatPlayerLabel(Mod4(state.EngagedPlayer() - perspective), perspective);
    }
    // Uses the same fallback of 80 as the console header, so both show the same target.
    tree->PartValue = state.PartValue().value_or(80);
    tree->InitialScores = state.PartScore;

    MCTSTreeNode root;
    root.Id = "root";
    root.Player = "Decision Point";
    const int team = Mod4(perspective) % 2;
    root.ScoreUs = state.PartScore[static_cast<std::size_t>(team)];
    root.ScoreThem = state.PartScore[static_cast<std::size_t>(1 - team)];
    root.Hands = GetAllHandsFormatted(state);
    tree->Root = std::move(root);

    TreeCaptureState& capture = Capture();
    // The old tree's nodes go with it, so nothing may keep pointing at them.
    capture.IterationRoots.clear();
    capture.CurrentPlayoutNode = nullptr;
    // Assigning the new tree destroys the old one, which is why the pointers are cleared before
    // this step.
    capture.CurrentTree = std::move(tree);
}

void MCTSTraceHelper::BeginRollout(int iteration, const std::string& moveCard, const GameState& stateAfterMove) {
    if (!switches_.CollectTreeData) return;
    TreeCaptureState& capture = Capture();
    // The tree pointer is tested before its root is read. Iterations count from zero, so a limit
    // of 50 captures 0 to 49.
    if (!capture.CurrentTree || !capture.CurrentTree->Root || iteration >= switches_.MaxIterationsToTrace) return;
    capture.CurrentIterationCard = moveCard;
    MCTSTreeNode& root = *capture.CurrentTree->Root;
    const std::string plain = StripAnsiCodes(moveCard);
    // Iterations that start with the same move share one node. Its scores and hands are those of
    // the iteration that created it.
    MCTSTreeNode* node = FindRootChild(root, plain);
    if (node == nullptr) {
        MCTSTreeNode child;
        child.Id = "move_" + plain;
        child.Player = FormatPlayerLabel(0, switches_.PerspectivePlayer);
        child.Card = moveCard;
        child.CardPlain = plain;
        std::tie(child.ScoreUs, child.ScoreThem) = PerspectiveScores(stateAfterMove);
        const Deck* seat0 = HandOf(stateAfterMove, 0);
        child.TrickNumber = 11 - (seat0 != nullptr ? seat0->Count() : 0);
        // An empty trick straight after a move is taken to mean that the move completed the trick.
        child.IsEndOfTrick = TrickIsEmpty(stateAfterMove);
        child.Hands = GetAllHandsFormatted(stateAfterMove);
        root.Children.push_back(std::move(child));
        // The address must be taken after the push, since the local child is moved from and soon
        // goes out of scope.
        node = &root.Children.back();
    }
    capture.IterationRoots[iteration] = node;
    // Marks where the playout's first AddTreeNode call will attach its card.
    capture.CurrentPlayoutNode = node;
}

void MCTSTraceHelper::EndRollout(int iteration, bool engagedWon, int finalScoreUs, int finalScoreThem) {
    if (!switches_.CollectTreeData) return;
    if (iteration >= switches_.MaxIterationsToTrace) return;
    TreeCaptureState& capture = Capture();
    // Uses find, because operator[] would insert a null node for an iteration that was never
    // begun.
    const auto it = capture.IterationRoots.find(iteration);
    if (it != capture.IterationRoots.end()) {
        // These are the results of one playout, so a later playout of the same move overwrites
        // them. UpdateMoveStats replaces them with the search's means when it has a row for the
        // move.
        it->second->MeanScore = finalScoreUs;
        it->second->MeanScoreThem = finalScoreThem;
        it->second->WinProb = engagedWon ? 1.0 : 0.0;
    }
    // Without a tip, AddTreeNode calls made between playouts add nothing.
    capture.CurrentPlayoutNode = nullptr;
}

void MCTSTraceHelper::AddTreeNode(int absolutePlayer, const Card& card, const GameState& stateAfterMove, int trickNumber,
                                  bool isEndOfTrick, const std::string& trickWinner, int trickPoints, int singPoints,
                                  std::optional<char> singSuit) {
    if (!switches_.CollectTreeData) return;
    TreeCaptureState& capture = Capture();
    // Needs a playout opened by BeginRollout and a current SetCurrentIteration value, which also
    // goes into the node's id.
    if (capture.CurrentPlayoutNode == nullptr || CurrentIteration() >= switches_.MaxIterationsToTrace) return;
    MCTSTreeNode node;
    // Iteration 3, trick 2, seat 1 gives "iter3_t2_p1".
    node.Id = Format("iter{0}_t{1}_p{2}", CurrentIteration(), trickNumber, absolutePlayer);
    node.Player = SeatLabel(absolutePlayer);
    node.Card = FormatCard(card);
    node.CardPlain = PlainCard(card);
    std::tie(node.ScoreUs, node.ScoreThem) = PerspectiveScores(stateAfterMove);
    node.TrickNumber = trickNumber;
    node.IsEndOfTrick = isEndOfTrick;
    node.TrickWinner = trickWinner;
    node.TrickPoints = trickPoints;
    node.SingPoints = singPoints;
    if (singSuit) node.SingSuit = std::string(1, *singSuit);
    node.SingAnnotation = FormatSingAnnotation(singPoints, singSuit);
    node.Hands = GetAllHandsFormatted(stateAfterMove);
    capture.CurrentPlayoutNode->Children.push_back(std::move(node));
    // Moving the tip to the new node makes the next card its child, so a playout becomes a chain
    // one card deeper per call rather than a row of siblings.
    capture.CurrentPlayoutNode = &capture.CurrentPlayoutNode->Children.back();
}

void MCTSTraceHelper::UpdateMoveStats(const std::vector<MoveStatsRow>& rows) {
    if (!switches_.CollectTreeData) return;
    TreeCaptureState& capture = Capture();
    if (!capture.CurrentTree || !capture.CurrentTree->Root) return;
    int total = 0;
    for (const MoveStatsRow& row : rows) {
        // Counted before the lookup, so visits of moves that have no node are still part of the
        // total.
        total += row.Visits;
        // A move first tried beyond the iteration limit has no node, and its row is skipped.
        // Visits cover the whole search and can exceed the number of captured chains.
        if (MCTSTreeNode* child = FindRootChild(*capture.CurrentTree->Root, StripAnsiCodes(row.Card))) {
            child->Visits = row.Visits;
            child->MeanScore = row.Mean;
            child->MeanScoreThem = row.MeanThem;
            child->WinProb = row.WinProb;
        }
    }
    capture.CurrentTree->TotalIterations = total;
}

void MCTSTraceHelper::ExportTreeToHtml(const std::string&) {}

// Drops the pointers before the nodes they refer to. TreeOutputPath and the switches are left
// alone.
void MCTSTraceHelper::ResetTreeData() {
    TreeCaptureState& capture = Capture();
    capture.IterationRoots.clear();
    capture.CurrentPlayoutNode = nullptr;
    capture.CurrentIterationCard.clear();
    capture.CurrentTree.reset();
}

// The tree stays owned by the capture: the pointer is null without a tree and dangles after the
// next InitializeTreeData or ResetTreeData.
const MCTSTreeData* MCTSTraceHelper::CurrentTree() { return Capture().CurrentTree.get(); }

const MCTSTreeNode* MCTSTraceHelper::IterationRoot(int iteration) {
    const auto& roots = Capture().IterationRoots;
    const auto it = roots.find(iteration);
    return it == roots.end() ? nullptr : it->second;
}

const MCTSTreeNode* MCTSTraceHelper::CurrentPlayoutNode() { return Capture().CurrentPlayoutNode; }

// EndRollout and InitializeTreeData leave this text in place; ResetTreeData clears it.
const std::string& MCTSTraceHelper::CurrentIterationCard() { return Capture().CurrentIterationCard; }

// ---- Formatting ----

std::string MCTSTraceHelper::FormatPlayerLabel(int offset, int perspectivePlayer) {
    // Offset 1 from perspective 3 gives Mod4(4) = 0, so the label is "P0/Opp_R".
    const int seat = Mod4(offset + perspectivePlayer);
    switch (Mod4(offset)) {
        case 0: return Format("P{0} (Player)", seat);
        case 1: return Format("P{0}/{1}", seat, "Opp_R");
        case 2: return Format("P{0}/{1}", seat, "Partner");
        default: return Format("P{0}/{1}", seat, "Opp_L");
    }
}

std::string MCTSTraceHelper::FormatHand(const Deck* hand) {
    if (hand == nullptr || hand->Count() == 0) return "(empty)";
    std::string text;
    for (const Card& card : SortedForDisplay(*hand)) AppendJoined(text, "  ", FormatCard(card));
    return text;
}

std::string MCTSTraceHelper::FormatHandPlain(const Deck* hand) {
    // An empty hand also ends up as an empty text, because the loop below never runs; "(empty)" is
    // used only by FormatHand.
    if (hand == nullptr) return "";
    std::string text;
    for (const Card& card : SortedForDisplay(*hand)) AppendJoined(text, " ", PlainCard(card));
    return text;
}

std::string MCTSTraceHelper::FormatCard(const Card& card) { return CardVisualizer::FormatCardCompact(card, true); }

int MCTSTraceHelper::GetCardSortOrder(int value) {
    // A number that is no card value keeps its own number.
    const int rank = mcts_kelvo_core::CompactCard::RankOf(value);
    return rank >= 0 ? rank : value;
}

std::map<std::string, std::string> MCTSTraceHelper::GetAllHandsFormatted(const GameState& state) {
    std::map<std::string, std::string> hands;
    const int perspective = switches_.PerspectivePlayer;
    for (int offset = 0; offset < 4; ++offset) {
        // The seat number in each label keeps the four keys distinct, and the map sorts them by
        // it. With perspective 2 the order is P0/Partner, P1/Opp_L, P2 (Player), P3/Opp_R.
        hands[FormatPlayerLabel(offset, perspective)] = FormatHandPlain(HandOf(state, Mod4(offset + perspective)));
    }
    return hands;
}

std::optional<std::string> MCTSTraceHelper::FormatSingAnnotation(int points, std::optional<char> suit) {
    // For example, 20 points with suit 'C' give "♪ 20pts (Copas)", while 20 points without a suit
    // give nothing.
    if (points == 0 || !suit) return std::nullopt;
    std::string name;
    switch (*suit) {
        case 'O': name = "Oros"; break;
        case 'C': name = "Copas"; break;
        case 'E': name = "Espadas"; break;
        case 'B': name = "Bastos"; break;
        default: name = std::string(1, *suit); break;
    }
    return Format("♪ {0}pts ({1})", points, name);
}

std::string MCTSTraceHelper::StripAnsiCodes(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // The bounds test comes before the read of the next character, so a trailing ESC is simply
        // copied.
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == ';')) ++j;
            // Only a sequence that ends in 'm' is dropped: "\x1b[31m7O\x1b[0m" becomes "7O". An
            // unfinished one, or one with another final letter, falls through and is copied
            // character by character.
            if (j < text.size() && text[j] == 'm') {
                i = j + 1;
                continue;
            }
        }
        result.push_back(text[i]);
        ++i;
    }
    return result;
}

void MCTSTraceHelper::ResetContext() {
    switches_ = Switches{};
    SetCurrentIteration(0);
    ResetTreeData();
    // ResetTreeData does not touch the path, so it is cleared separately here.
    Capture().TreeOutputPath.reset();
}

}  // namespace kelvo_ai
