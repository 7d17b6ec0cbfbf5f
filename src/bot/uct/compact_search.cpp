// The compact search loop.
#include "bot/uct/compact_search.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

#include "bot/trace/mcts_trace_helper.h"
#include "platform/core/format.h"
#include "platform/core/log.h"

namespace kelvo_ai {

using kelvo::platform::IRandom;
using kelvo::platform::Random;
using mcts_kelvo_core::CompactCard;

namespace {
constexpr int MaxPath = 48;  // the root and at most forty moves

CompactSearch::Outcome Judge(const CompactDeal& deal, const MCTSPerspectiveContext& context) {
    const int team = context.PerspectiveTeam();
    const int own = deal.PartScore[team];
    const int opp = deal.PartScore[1 - team];
    const bool weWon = context.IsAttacker() ? own >= context.PartValue() : opp < context.PartValue();
    return {weWon, own, opp};
}

// Per visit count n below the table size: ln(n), from the same std::log the public path calls per step,
// and the factors of the approximate selection values (1/n, 1/sqrt(n), sqrt(ln(n))).
struct VisitTables {
    static constexpr int Size = 1 << 12;
    std::array<double, Size> Log;
    std::array<double, Size> Inverse;
    std::array<double, Size> InverseSqrt;
    std::array<double, Size> SqrtLog;

    VisitTables() {
        for (int n = 0; n < Size; ++n) {
            const std::size_t i = static_cast<std::size_t>(n);
            Log[i] = std::log(static_cast<double>(n));
            Inverse[i] = 1.0 / n;
            InverseSqrt[i] = 1.0 / std::sqrt(static_cast<double>(n));
            SqrtLog[i] = std::sqrt(Log[i]);
        }
    }
};

const VisitTables& Tables() {
    static const VisitTables tables;
    return tables;
}

// One move of a playout: the uniform draw among the legal moves in hand order, as the public playout
// draws from GameState::GetPossibleMoves' list. False when the mover has no card.
template <class Source>
inline __attribute__((always_inline)) bool RandomMove(CompactDeal& deal, const CompactRules& rules, Source& playout) {
    if (deal.HandMask[deal.CurrentPlayer] == 0) return false;
    const uint64_t legal = deal.LegalMask(rules);
    deal.PlayMoveAt(rules, deal.LegalPosition(legal, playout.Next(CompactCard::PopCount(legal))));
    return true;
}

// The card's suit as a mask.
constexpr std::array<uint64_t, CompactCard::Count> MakeSuitMasks() {
    std::array<uint64_t, CompactCard::Count> masks{};
    for (int c = 0; c < CompactCard::Count; ++c) masks[static_cast<std::size_t>(c)] = CompactCard::SuitMask(CompactCard::SuitIndex(c));
    return masks;
}
constexpr std::array<uint64_t, CompactCard::Count> SuitMasks = MakeSuitMasks();

// Bit s * 10 + Rank11 for every suit s: a hand h holds the pair of such a suit where h & (h >> 1) has the bit.
constexpr uint64_t Rank11Bits = (1ull << CompactCard::Rank11) | (1ull << (10 + CompactCard::Rank11)) |
                                (1ull << (20 + CompactCard::Rank11)) | (1ull << (30 + CompactCard::Rank11));
// Per set of sung suits (a bit per suit): the Rank11 bits of the suits not yet sung.
constexpr std::array<uint64_t, 16> MakeOpenPairs() {
    std::array<uint64_t, 16> open{};
    for (int flags = 0; flags < 16; ++flags) {
        uint64_t bits = Rank11Bits;
        for (int s = 0; s < 4; ++s) {
            if (flags & (1 << s)) bits &= ~(1ull << (s * 10 + CompactCard::Rank11));
        }
        open[static_cast<std::size_t>(flags)] = bits;
    }
    return open;
}
constexpr std::array<uint64_t, 16> OpenPairs = MakeOpenPairs();
inline uint64_t UnsungPairs(uint64_t hand, int sungFlags) {
    return hand & (hand >> 1) & OpenPairs[static_cast<std::size_t>(sungFlags & 15)];
}

// CompactDeal::SingingStillPossible on hands kept apart from the deal.
inline bool SingingStillPossible(const CompactDeal& deal, const CompactRules& rules, const uint64_t (&hands)[4]) {
    if (rules.EngagedTeam < 0 || !rules.HasPartValue || rules.SingingCap - deal.TotalSungPoints < 20) return false;
    return UnsungPairs(hands[rules.EngagedTeam], deal.SungSuitFlags) != 0 ||
           UnsungPairs(hands[rules.EngagedTeam + 2], deal.SungSuitFlags) != 0;
}

// CompactDeal::ApplySingingIfAvailable for a seat whose singing window is open, on its hand kept apart: the
// options in suit order, one draw among them even when there is one. Returns the points (0: nothing sung);
// the caller adds them to the seat's team.
template <class Source>
inline __attribute__((always_inline)) int SingFromHand(CompactDeal& deal, const CompactRules& rules, uint64_t hand,
                                           Source& singing, int& suit) {
    suit = -1;
    const int remaining = rules.SingingCap - deal.TotalSungPoints;
    if (remaining < 20) return 0;
    int optionSuits[4];
    int optionPoints[4];
    int options = 0;
    for (uint64_t pairs = UnsungPairs(hand, deal.SungSuitFlags); pairs != 0; pairs &= pairs - 1) {
        const int s = std::countr_zero(pairs) / 10;
        const int value = s == rules.Trump ? 40 : 20;
        if (value > remaining) continue;
        optionSuits[options] = s;
        optionPoints[options] = value;
        ++options;
    }
    if (options == 0) return 0;
    const int chosen = singing.Next(options);
    suit = optionSuits[chosen];
    deal.TotalSungPoints += optionPoints[chosen];
    deal.SungSuitFlags = static_cast<uint8_t>(deal.SungSuitFlags | (1 << suit));
    return optionPoints[chosen];
}

// Move by move on the deal, each move after the mover's singing, until the seat to move has no card; with
// `toTrickEnd`, only to the end of the trick in progress.
template <class Source, class Moves, class OnSing>
void PlayMoveByMove(CompactDeal& deal, const CompactRules& rules, Source& singing, Moves& playout, OnSing& onSing,
                    bool toTrickEnd) {
    int suit;
    while (!toTrickEnd || deal.TrickCount != 0) {
        if (deal.HandMask[deal.CurrentPlayer] == 0) return;
        const int singer = deal.CurrentPlayer;
        const int sung = deal.ApplySingingIfAvailable(rules, singing, suit);
        if (sung > 0) onSing(singer, sung);
        RandomMove(deal, rules, playout);
    }
}

// The slots of a hand row (unused slots hold a value above every card) whose card lies in [low, high]. The
// bounds are broadcast in registers: a table load would wait on the legal mask, in the chain of moves.
inline uint32_t SlotsWithin(const uint8_t* row, int low, int high) {
#if defined(__SSE2__)
    const __m128i cards = _mm_load_si128(reinterpret_cast<const __m128i*>(row));
    const __m128i atLeast = _mm_cmpgt_epi8(cards, _mm_set1_epi8(static_cast<char>(low - 1)));
    const __m128i atMost = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(high + 1)), cards);
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(atLeast, atMost)));
#else
    return CompactDeal::SlotsIn(row, CompactDeal::RowBytes, low, high);
#endif
}

// The playout from any state, with the hands, the scores and the trick in locals: the rest of the trick in
// progress, then whole tricks, as lean as the bare playout plus the hand order, when the hands are even
// (every seat still to play in the trick holds one card more than those that played); uneven hands, which
// only odd states have, go move by move on the deal.
// Singing is settled once per trick: the seats that would draw a singing at their turn (their window open,
// an option in hand) are found when the trick starts, so a move of any other seat tests one bit; the same
// singing at the same moves, with the same draws, as CompactDeal::ApplySingingIfAvailable before every move.
// onSing(seat, points) hears each singing. Stops when the seat to move has no card.
template <class Source, class Moves, class OnSing>
inline __attribute__((always_inline)) void PlayOutWith(CompactDeal& deal, const CompactRules& rules, Source& singing,
                                                       Moves& playout, OnSing& onSing) {
    const auto even = [&deal] {
        const int trick = deal.TrickCount;
        const int count = deal.HandCount[deal.CurrentPlayer];
        for (int k = 0; k < 4; ++k) {
            // The seats still to play in this trick hold one card more than those that played.
            const int seat = (deal.CurrentPlayer + k) & 3;
            const int expected = k < 4 - trick || trick == 0 ? count : count - 1;
            if (deal.HandCount[seat] != expected) return false;
        }
        return count > 0;
    };
    if (!even()) {
        PlayMoveByMove(deal, rules, singing, playout, onSing, false);
        return;
    }
    const auto& points = CompactDealDetail::Points;
    const uint64_t trumps = rules.TrumpMask;
    const int engaged = rules.EngagedTeam;
    const auto beatersOf = [&rules](int card) { return rules.Beaters[static_cast<std::size_t>(card)]; };
    uint64_t hands[4] = {deal.HandMask[0], deal.HandMask[1], deal.HandMask[2], deal.HandMask[3]};
    // The hand rows with every slot past the last card set to Empty, above any card: the legal slots need
    // no count.
    constexpr uint8_t Empty = 0x7F;
    alignas(16) uint8_t rows[4][CompactDeal::RowBytes];
    for (int s = 0; s < 4; ++s) {
#if defined(__SSE2__)
        const __m128i slots = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const __m128i held = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(deal.HandCount[s])), slots);
        const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(deal.Hand[s]));
        _mm_store_si128(reinterpret_cast<__m128i*>(rows[s]),
                        _mm_or_si128(_mm_and_si128(held, row), _mm_andnot_si128(held, _mm_set1_epi8(Empty))));
#else
        for (int i = 0; i < CompactDeal::RowBytes; ++i) rows[s][i] = i < deal.HandCount[s] ? deal.Hand[s][i] : Empty;
#endif
    }
    int scores[2] = {deal.PartScore[0], deal.PartScore[1]};
    int lastWinner = deal.LastTrickWinner;
    bool sungInTrick = deal.HasSungThisTurn;
    bool singingLive = SingingStillPossible(deal, rules, hands);
    int cardsLeft = CompactCard::PopCount(hands[0]) + CompactCard::PopCount(hands[1]) + CompactCard::PopCount(hands[2]) + CompactCard::PopCount(hands[3]);
    // Takes the card at a slot off a seat's hand: the last card moves into its slot.
    const auto take = [&](int seat, uint64_t hand, int position) __attribute__((always_inline)) {
        uint8_t* row = rows[seat];
        const int card = row[position];
        const int last = CompactCard::PopCount(hand) - 1;
        hands[seat] = hand & ~(1ull << card);
        --cardsLeft;
        row[position] = row[last];
        row[last] = Empty;
        return card;
    };
    // The trick in progress: its lead suit, the cards that beat its winning card, its points and winner, and
    // the seats that sing when they come to move in it (a bit per seat).
    uint64_t lead = 0;
    uint64_t beaters = 0;
    int trickPoints = 0;
    int winner = 0;
    uint32_t singers = 0;
    int suit;
    const auto maybeSing = [&](int seat, uint64_t hand) {
        const int sung = SingFromHand(deal, rules, hand, singing, suit);
        if (sung > 0) {
            scores[seat & 1] += sung;
            sungInTrick = true;
            singers = 0;
            onSing(seat, sung);
        }
    };
    // A seat of the engaged team sings in a trick that follows one its team won, while nobody has sung in
    // it, when it holds an unsung pair whose points fit under the cap. Its hand, the sung suits and the
    // sung points stay as they are until its turn in the trick unless somebody sings first, which closes the
    // trick to singing, so the seats that will draw are known when the trick starts.
    const uint64_t trumpPair = rules.Trump >= 0 ? 1ull << (rules.Trump * 10 + CompactCard::Rank11) : 0;
    const auto openWindow = [&]() __attribute__((always_inline)) {
        singers = 0;
        if (!singingLive) return;
        const int remaining = rules.SingingCap - deal.TotalSungPoints;
        const uint64_t first = UnsungPairs(hands[engaged], deal.SungSuitFlags);
        const uint64_t second = UnsungPairs(hands[engaged + 2], deal.SungSuitFlags);
        singingLive = remaining >= 20 && (first | second) != 0;
        if (!singingLive || lastWinner < 0 || (lastWinner & 1) != engaged || sungInTrick) return;
        const uint64_t affordable = remaining >= 40 ? ~0ull : ~trumpPair;
        singers = ((first & affordable) != 0 ? 1u << engaged : 0u) | ((second & affordable) != 0 ? 4u << engaged : 0u);
    };
    const auto follow = [&](int seat) __attribute__((always_inline)) {
        const uint64_t hand = hands[seat];
        if ((singers >> seat) & 1) maybeSing(seat, hand);
        // LegalMask: follow suit, else trump, else anything, overtaking when possible.
        const uint64_t following = hand & lead;
        const uint64_t trumping = hand & trumps;
        // Masks in place of branches: which case holds is hard to predict, and a miss costs more than the
        // few operations.
        const uint64_t followMask = 0 - static_cast<uint64_t>(following != 0);
        const uint64_t trumpMask = 0 - static_cast<uint64_t>(trumping != 0);
        const uint64_t candidates = following | (~followMask & (trumping | (~trumpMask & hand)));
        const uint64_t beating = candidates & beaters;
        // Either every legal card beats the winning one or none does: the trick's winner is known before
        // the draw, and its test waits on no card.
        const bool beats = beating != 0;
        const uint64_t beatMask = 0 - static_cast<uint64_t>(beats);
        const uint64_t legal = beating | (~beatMask & candidates);
        const int pick = playout.Next(CompactCard::PopCount(legal));
        // The legal cards are the hand's cards within one range of indices (the whole hand too), so their
        // slots are those whose card lies in that range.
        const int position =
            CompactCard::NthSetBit(SlotsWithin(rows[seat], std::countr_zero(legal), 63 - std::countl_zero(legal)), pick);
        const int played = take(seat, hand, position);
        trickPoints += points[static_cast<std::size_t>(played)];
        if (beats) {
            beaters = beatersOf(played);
            winner = seat;
        }
    };
    const auto endTrick = [&]() __attribute__((always_inline)) {
        scores[winner & 1] += trickPoints + (cardsLeft == 0 ? 10 : 0);  // the last trick's bonus
        lastWinner = winner;
        sungInTrick = false;
    };
    // A trick in progress resumes at its first follower still to play, in the same loop as the others.
    int leader = deal.CurrentPlayer;
    int from = 1;  // the place in the trick of the first follower to play
    bool resume = deal.TrickCount != 0;
    if (resume) {
        lead = CompactCard::SuitMask(deal.LeadSuit);
        beaters = deal.Beaters;
        winner = (deal.TrickStartPlayer + deal.WinningPosition) & 3;
        for (int k = 0; k < deal.TrickCount; ++k) trickPoints += points[deal.Trick[k]];
        from = deal.TrickCount;
        leader = (deal.CurrentPlayer - deal.TrickCount) & 3;
        deal.TrickCount = 0;
    }
    while (cardsLeft != 0) {
        openWindow();
        if (!resume) {
            if ((singers >> leader) & 1) maybeSing(leader, hands[leader]);
            const int card = take(leader, hands[leader], playout.Next(CompactCard::PopCount(hands[leader])));
            lead = SuitMasks[static_cast<std::size_t>(card)];
            beaters = beatersOf(card);
            trickPoints = points[static_cast<std::size_t>(card)];
            winner = leader;
        }
        resume = false;
        // One copy of a follower's move: the playout's code stays small enough for the decoded-instruction
        // cache.
#pragma GCC unroll 1
        for (int k = from; k < 4; ++k) follow((leader + k) & 3);
        from = 1;
        endTrick();
        leader = winner;
    }
    for (int s = 0; s < 4; ++s) {
        deal.HandMask[s] = hands[s];
        deal.HandCount[s] = static_cast<uint8_t>(CompactCard::PopCount(hands[s]));
        for (int i = 0; i < CompactDeal::RowBytes; ++i) deal.Hand[s][i] = rows[s][i];
    }
    deal.PartScore[0] = scores[0];
    deal.PartScore[1] = scores[1];
    deal.HasSungThisTurn = false;
    deal.LastTrickWinner = static_cast<int8_t>(lastWinner);
    deal.TrickStartPlayer = static_cast<uint8_t>(leader);
    deal.CurrentPlayer = static_cast<uint8_t>(leader);
}

// A concrete generator is copied in and back (when it is not also the singing one), so that its state stays
// in registers.
template <class Source, class Moves, class OnSing>
inline __attribute__((always_inline)) void PlayOut(CompactDeal& deal, const CompactRules& rules, Source& singing,
                                                   Moves& playout, OnSing&& onSing) {
    if constexpr (std::is_same_v<Moves, Random>) {
        if (static_cast<const void*>(&singing) != static_cast<const void*>(&playout)) {
            Random local = playout;
            PlayOutWith(deal, rules, singing, local, onSing);
            playout = local;
            return;
        }
    }
    PlayOutWith(deal, rules, singing, playout, onSing);
}
}  // namespace

template <class Source>
CompactSearch::Outcome CompactSearch::PlayoutWith(CompactDeal& deal, const CompactRules& rules,
                                                  const MCTSPerspectiveContext& context, Source& singing,
                                                  Source& playout) {
    return PlayoutLoop(deal, rules, context, singing, playout);
}

template <class Source, class Moves>
CompactSearch::Outcome CompactSearch::PlayoutLoop(CompactDeal& deal, const CompactRules& rules,
                                                  const MCTSPerspectiveContext& context, Source& singing,
                                                  Moves& playout) {
    PlayOut(deal, rules, singing, playout, [](int, int) {});
    return Judge(deal, context);
}

template <class Source>
CompactSearch::Outcome CompactSearch::PlayoutDetailedWith(CompactDeal& deal, const CompactRules& rules,
                                                          const MCTSPerspectiveContext& context, Source& singing,
                                                          Source& playout, int (&ownEvents)[4], int& ownEventCount) {
    ownEventCount = 0;
    const int team = context.PerspectiveTeam();
    // Each suit is sung at most once, so four entries always suffice.
    const auto onSing = [&](int singer, int points) {
        if (singer % 2 == team) ownEvents[ownEventCount++] = points;
    };
    PlayOut(deal, rules, singing, playout, onSing);
    return Judge(deal, context);
}

CompactSearch::Outcome CompactSearch::Playout(CompactDeal& deal, const CompactRules& rules,
                                              const MCTSPerspectiveContext& context, IRandom& singing,
                                              IRandom& playout) {
    auto* concreteSinging = dynamic_cast<Random*>(&singing);
    auto* concretePlayout = dynamic_cast<Random*>(&playout);
    if (concreteSinging != nullptr && concretePlayout != nullptr) {
        return PlayoutWith(deal, rules, context, *concreteSinging, *concretePlayout);
    }
    return PlayoutWith(deal, rules, context, singing, playout);
}

CompactSearch::Outcome CompactSearch::PlayoutDetailed(CompactDeal& deal, const CompactRules& rules,
                                                      const MCTSPerspectiveContext& context, IRandom& singing,
                                                      IRandom& playout, int (&ownEvents)[4], int& ownEventCount) {
    auto* concreteSinging = dynamic_cast<Random*>(&singing);
    auto* concretePlayout = dynamic_cast<Random*>(&playout);
    if (concreteSinging != nullptr && concretePlayout != nullptr) {
        return PlayoutDetailedWith(deal, rules, context, *concreteSinging, *concretePlayout, ownEvents, ownEventCount);
    }
    return PlayoutDetailedWith(deal, rules, context, singing, playout, ownEvents, ownEventCount);
}

int CompactSearch::NewNode(const CompactDeal& state, const CompactRules& rules, int move, int mover) {
    Node node{};
    node.Move = static_cast<uint8_t>(move < 0 ? 0 : move);
    node.MovePlayerId = static_cast<int8_t>(mover);
    node.SingSuit = -1;
    if (!state.IsTerminal()) {
        node.LegalCount = static_cast<uint8_t>(state.LegalMoves(rules, node.Legal));
        node.Unexplored = node.LegalCount;
        node.HasMoveLists = true;
    }
    nodes_.push_back(node);
    stats_.push_back(Stats{});
    return static_cast<int>(nodes_.size()) - 1;
}

// The UCT choice of SimpleMCTSEngineV2::SelectChild, bit for bit: the first child with the strictly largest
// value of MCTSConfigV2::SelectionValue. The values are first approximated with multiplications from the
// tables (a few units in the last place off; each child's own terms are kept with its counts); only the children within
// a wide margin of the best approximation can hold the exact maximum, and when there is one such child (or all of them
// have the same counts) the first of them is the answer. Otherwise the exact values of those children decide, in order.
// The common case takes one pass without branches on the values (which child leads is hard to predict): the
// best approximation, its first child and the best of the rest; when the rest all fall short of the margin,
// that child is the only candidate. Anything else goes to the full choice below.
int CompactSearch::SelectChild(int parent, const MCTSConfigV2& config) const {
    const VisitTables& tables = Tables();
    const Node& node = nodes_[static_cast<std::size_t>(parent)];
    const int parentVisits = stats_[static_cast<std::size_t>(parent)].TotalSimulations + 1;
    if (parentVisits >= VisitTables::Size) return SelectChildFully(parent, config);
    const double explorationScale = config.ExplorationConstant * tables.SqrtLog[static_cast<std::size_t>(parentVisits)];
    double best = -std::numeric_limits<double>::infinity();
    double second = -std::numeric_limits<double>::infinity();
    double magnitude = 0;
    double sum = 0;  // not finite when some value is not
    int bestIndex = 0;
    const int count = node.ChildCount;
    for (int i = 0; i < count; ++i) {
        const Stats& child = stats_[static_cast<std::size_t>(node.Children[i])];
        if (child.TotalSimulations == 0) return node.Children[i];
        const double exploitation = child.Exploitation;
        const double exploration = explorationScale * child.InverseSqrt;
        const double value = exploitation + exploration;
        sum += value;
        magnitude = std::max(magnitude, std::abs(exploitation) + std::abs(exploration));
        bestIndex = value > best ? i : bestIndex;
        second = std::max(second, std::min(best, value));  // the best of the others, a tie included
        best = std::max(best, value);
    }
    const double threshold = best - 1e-9 * (1.0 + magnitude);
    if (count > 0 && std::isfinite(sum) && std::isfinite(threshold) && second < threshold) return node.Children[bestIndex];
    return SelectChildFully(parent, config);
}

int CompactSearch::SelectChildFully(int parent, const MCTSConfigV2& config) const {
    const VisitTables& tables = Tables();
    const Node& node = nodes_[static_cast<std::size_t>(parent)];
    const int parentVisits = stats_[static_cast<std::size_t>(parent)].TotalSimulations + 1;
    const bool inTables = parentVisits < VisitTables::Size;
    const double explorationScale =
        config.ExplorationConstant *
        (inTables ? tables.SqrtLog[static_cast<std::size_t>(parentVisits)] : std::sqrt(std::log(parentVisits)));

    double approximate[CompactDeal::MaxHand];
    double best = -std::numeric_limits<double>::infinity();
    double magnitude = 0;
    for (int i = 0; i < node.ChildCount; ++i) {
        const Stats& child = stats_[static_cast<std::size_t>(node.Children[i])];
        const int n = child.TotalSimulations;
        if (n == 0) return node.Children[i];  // +infinity: the first such child wins
        const double exploitation = child.Exploitation;
        const double exploration = explorationScale * child.InverseSqrt;
        approximate[i] = exploitation + exploration;
        best = std::max(best, approximate[i]);
        magnitude = std::max(magnitude, std::abs(exploitation) + std::abs(exploration));
    }

    const double margin = 1e-9 * (1.0 + magnitude);
    int candidates = 0;
    if (std::isfinite(margin) && std::isfinite(best)) {
        // Candidates with the first one's counts have its exact value too, so they never replace it.
        int first = -1;
        bool sameCounts = true;
        for (int i = 0; i < node.ChildCount; ++i) {
            if (approximate[i] < best - margin) continue;
            ++candidates;
            if (first < 0) {
                first = i;
                continue;
            }
            const Stats& a = stats_[static_cast<std::size_t>(node.Children[first])];
            const Stats& b = stats_[static_cast<std::size_t>(node.Children[i])];
            sameCounts = sameCounts && a.TotalSimulations == b.TotalSimulations && a.WinCount == b.WinCount &&
                         a.SumOwnScore == b.SumOwnScore;
        }
        if (candidates >= 1 && sameCounts) return node.Children[first];
    }

    // Near-ties (or values out of range): the exact values, in order, of the candidates (of all children
    // when the approximation cannot be trusted).
    const bool all = candidates == 0;
    const double logParent = inTables ? tables.Log[static_cast<std::size_t>(parentVisits)] : std::log(parentVisits);
    int chosen = -1;
    double bestValue = std::numeric_limits<double>::lowest();
    for (int i = 0; i < node.ChildCount; ++i) {
        if (!all && approximate[i] < best - margin) continue;
        const Stats& child = stats_[static_cast<std::size_t>(node.Children[i])];
        const double value = config.SelectionValue(child.WinCount, child.TotalSimulations, child.SumOwnScore, logParent);
        if (value > bestValue) {
            chosen = node.Children[i];
            bestValue = value;
        }
    }
    return chosen >= 0 ? chosen : node.Children[0];
}

std::vector<MCTSMoveStatV2> CompactSearch::Run(const CompactDeal& root, const CompactRules& rules,
                                               const MCTSPerspectiveContext& context, const MCTSConfigV2& config,
                                               SingingAwareDistribution* singingCollector, IRandom& singing,
                                               IRandom& playout) {
    auto* concreteSinging = dynamic_cast<Random*>(&singing);
    auto* concretePlayout = dynamic_cast<Random*>(&playout);
    if (concreteSinging != nullptr && concretePlayout != nullptr) {
        return RunWith(root, rules, context, config, singingCollector, *concreteSinging, *concretePlayout);
    }
    return RunWith(root, rules, context, config, singingCollector, singing, playout);
}

template <class Source>
std::vector<MCTSMoveStatV2> CompactSearch::RunWith(const CompactDeal& root, const CompactRules& rules,
                                                   const MCTSPerspectiveContext& context, const MCTSConfigV2& config,
                                                   SingingAwareDistribution* singingCollector, Source& singing,
                                                   Source& playout) {
    nodes_.clear();
    stats_.clear();
    // At most one node per iteration: nothing grows inside the loop.
    nodes_.reserve(static_cast<std::size_t>(std::max(config.Iterations, 0)) + 1);
    stats_.reserve(nodes_.capacity());
    NewNode(root, rules, -1, -1);

    const VisitTables& tables = Tables();
    const double scoreFactor = config.ScoreWeight / MCTSConfigV2::MAX_SCORE;
    const uint64_t rootCards = root.HandMask[0] | root.HandMask[1] | root.HandMask[2] | root.HandMask[3];
    uint64_t played = 0;
    int path[MaxPath];
    for (int iteration = 0; iteration < config.Iterations; ++iteration) {
        CompactDeal state = root;
        int depth = 0;
        path[depth++] = 0;
        int current = 0;

        // Selection: through fully expanded nodes, no singing on these steps.
        while (!state.IsTerminal()) {
            const Node& node = nodes_[static_cast<std::size_t>(current)];
            if (!node.HasMoveLists || node.Unexplored != 0 || node.ChildCount == 0) break;
            current = SelectChild(current, config);
            path[depth++] = current;
            state.PlayMoveAt(rules, nodes_[static_cast<std::size_t>(current)].MovePosition);
        }

        // Expansion of the last unexplored move, with the mover's singing first.
        if (!state.IsTerminal() && nodes_[static_cast<std::size_t>(current)].HasMoveLists &&
            nodes_[static_cast<std::size_t>(current)].Unexplored > 0) {
            Node& parent = nodes_[static_cast<std::size_t>(current)];
            const int move = parent.Legal[--parent.Unexplored];
            const int mover = state.CurrentPlayer;
            // Only a mover holding an unsung pair can have a singing option: most expansions skip the
            // window's tests, whose outcome is hard to predict.
            int suit = -1;
            const int points = UnsungPairs(state.HandMask[mover], state.SungSuitFlags) != 0
                                   ? state.ApplySingingIfAvailable(rules, singing, suit)
                                   : 0;
            // Hands are the same whenever a path passes here again (singing leaves them alone), so the
            // move's place in the hand is kept for the selection steps.
            const int position = std::countr_zero(state.SlotsBetween(mover, move, move));
            state.PlayMoveAt(rules, position);
            const int child = NewNode(state, rules, move, mover);
            Node& created = nodes_[static_cast<std::size_t>(child)];
            created.MovePosition = static_cast<uint8_t>(position);
            created.SingPoints = static_cast<int16_t>(points);
            created.SingSuit = static_cast<int8_t>(suit);
            Node& owner = nodes_[static_cast<std::size_t>(current)];
            owner.Children[owner.ChildCount++] = child;
            path[depth++] = child;
        }

        Outcome outcome;
        if (singingCollector != nullptr) {
            int ownEvents[4];
            int ownEventCount = 0;
            outcome = PlayoutDetailedWith(state, rules, context, singing, playout, ownEvents, ownEventCount);
            int sung = 0;
            for (int i = 0; i < ownEventCount; ++i) sung += ownEvents[i];
            const int ownBase = outcome.Own - sung;
            singingCollector->AddSample(ownBase, std::span<const int>(ownEvents, static_cast<std::size_t>(ownEventCount)));
            if (singingCollector->SampleCount() <= 3) {
                std::string events = "[";
                for (int i = 0; i < ownEventCount; ++i) {
                    if (i > 0) events += ',';
                    events += std::to_string(ownEvents[i]);
                }
                kelvo::platform::Log::Info(kelvo::platform::Format("[SingingAware] Sample #{0}: base={1}, sing={2}, total={3}",
                                                                   singingCollector->SampleCount(), ownBase, events + "]",
                                                                   ownBase + sung));
            }
        } else {
            outcome = PlayoutWith(state, rules, context, singing, playout);
        }
        played |= rootCards & ~(state.HandMask[0] | state.HandMask[1] | state.HandMask[2] | state.HandMask[3]);

        for (int i = 0; i < depth; ++i) {
            Stats& node = stats_[static_cast<std::size_t>(path[i])];
            const int n = ++node.TotalSimulations;
            node.WinCount += outcome.WeWon ? 1 : 0;
            node.SumOwnScore += outcome.Own;
            node.SumOppScore += outcome.Opp;
            const bool small = n < VisitTables::Size;
            const double inverse = small ? tables.Inverse[static_cast<std::size_t>(n)] : 1.0 / n;
            node.Exploitation = (node.WinCount + scoreFactor * node.SumOwnScore) * inverse;
            node.InverseSqrt = small ? tables.InverseSqrt[static_cast<std::size_t>(n)] : 1.0 / std::sqrt(n);
        }
    }

    // What the public path records move by move: every card played in some iteration, with its holder.
    for (int seat = 0; seat < 4; ++seat) {
        for (uint64_t cards = root.HandMask[seat] & played; cards != 0; cards &= cards - 1) {
            rules.Owners->SetByIndex(std::countr_zero(cards), seat);
        }
    }
    // The public path leaves the trace's iteration at the last one; written once, and only when it changes,
    // so deals searched on several threads do not contend for it.
    if (config.Iterations > 0 && MCTSTraceHelper::CurrentIteration() != config.Iterations - 1) {
        MCTSTraceHelper::SetCurrentIteration(config.Iterations - 1);
    }
    return CollectMoveStats();
}

std::vector<MCTSMoveStatV2> CompactSearch::CollectMoveStats() const {
    const Node& root = nodes_[0];
    std::vector<MCTSMoveStatV2> stats;
    stats.reserve(root.LegalCount);
    for (int i = 0; i < root.ChildCount; ++i) {
        const Node& child = nodes_[static_cast<std::size_t>(root.Children[i])];
        const Stats& counts = stats_[static_cast<std::size_t>(root.Children[i])];
        MCTSMoveStatV2 stat;
        stat.Move = CompactCard::ToCard(child.Move);
        stat.Visits = counts.TotalSimulations;
        stat.WinCount = counts.WinCount;
        stat.SumOwnScore = counts.SumOwnScore;
        stat.SumOppScore = counts.SumOppScore;
        stat.SingPoints = child.SingPoints;
        if (child.SingSuit >= 0) stat.SingSuit = CompactCard::SuitLetters[static_cast<std::size_t>(child.SingSuit)];
        stats.push_back(stat);
    }
    // Children take moves from the end of the list, so the moves never expanded are its first ones.
    for (int i = 0; i < root.Unexplored; ++i) {
        MCTSMoveStatV2 stat;
        stat.Move = CompactCard::ToCard(root.Legal[i]);
        stats.push_back(stat);
    }
    return stats;
}

}  // namespace kelvo_ai
