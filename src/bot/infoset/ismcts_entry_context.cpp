// The decision entry snapshot and its two text forms.
#include "bot/infoset/ismcts_entry_context.h"

#include <algorithm>

#include "platform/core/format.h"
#include "platform/core/text.h"

namespace kelvo_ai {

using kelvo::platform::AppendJoined;
using kelvo::platform::Format;

// Freezes a game state into plain values and renders them as a log block in two variants. Create
// copies the scores, hands, trick and singing, and asks the information set, if there is one, for
// its biased view of the other seats. Both renderers read only that snapshot, so they can run
// after the game state has moved on. Seats are counted from 0 throughout the snapshot; the
// information set counts from 1, and Create converts between them. The renderers share the helpers
// for hands, singing and top cards, but each lays out its own lines.
std::string TrickCardInfo::ToString() const { return Format("P{0}:{1}", PlayerId, Card.CardName()); }

// Builds the snapshot by value, copying names and numbers out of the state, so it keeps no pointer
// to the state, the manager or the configuration. The perspective is counted from 0.
ISMCTSEntryContext ISMCTSEntryContext::Create(const mcts_kelvo_core::GameState& state,
                                              const MCTS2_Standalone::InformationSet::InformationSetManager* infoManager,
                                              int perspectivePlayer, const std::string& entryPoint,
                                              const MCTS2_Standalone::InformationSet::BiasConfiguration* biasConfig) {
    ISMCTSEntryContext ctx;
    ctx.EntryPoint = entryPoint;
    ctx.PerspectivePlayer = perspectivePlayer;
    ctx.PerspectiveTeam = perspectivePlayer % 2;
    // Seats 0 and 2 are one team, 1 and 3 the other. Perspective 3 with engaged seat 1 gives 1 ==
    // 1, an attacker; an engaged seat of -1 would give the remainder -1 and match neither team.
    ctx.IsAttacker = perspectivePlayer % 2 == state.EngagedPlayer() % 2;
    ctx.CurrentPlayer = state.CurrentPlayer;
    ctx.EngagedPlayer = state.EngagedPlayer();
    // A state without a part value is logged as 0.
    ctx.PartValue = state.PartValue().value_or(0);
    ctx.Trump = state.PartFire();
    ctx.Team0Score = state.PartScore[0];
    ctx.Team1Score = state.PartScore[1];
    for (std::size_t seat = 0; seat < 4; ++seat) {
        const auto& hand = state.PlayerDecks[seat];
        // The entry stays unset for an absent hand. JoinHand prints it as "(empty)", the same as a
        // hand with no cards, so only the snapshot itself tells them apart.
        if (!hand) continue;
        std::vector<std::string> names;
        for (const auto& card : *hand) names.push_back(card.CardName());
        ctx.PlayerHands[seat] = std::move(names);
    }
    ctx.TrickStartPlayer = state.TrickStartPlayer;
    if (state.PlayedCards) {
        int k = 0;
        // The trick holds cards in playing order without their seats, so the seat is counted on
        // from the starter: with starter 3, the cards belong to seats 3, 0, 1 and 2.
        for (const auto& card : *state.PlayedCards) ctx.CurrentTrickCards.push_back({card, (k++ + state.TrickStartPlayer) % 4});
    }
    ctx.LastTrickWinner = state.LastTrickWinner;
    ctx.HasSungThisTurn = state.HasSungThisTurn;
    ctx.TotalSungPoints = state.TotalSungPoints;
    ctx.AlreadySung = state.AlreadySung();

    if (infoManager != nullptr) {
        // The chosen configuration stays bound to this reference for the whole block, so the
        // pointer passed to the manager is valid during the call.
        const auto& config =
            biasConfig != nullptr ? *biasConfig : MCTS2_Standalone::InformationSet::BiasConfiguration::Default();
        for (const auto& [key, map] : infoManager->GetBiasedProbabilitiesForPerspective(perspectivePlayer, &config)) {
            // Keys count from 1, so the deciding seat 2 has key 3; the others are stored under key
            // - 1.
            if (key == perspectivePlayer + 1) continue;
            // The entry is created before its cards are copied, so a seat with an empty map still
            // gets its line in the log.
            auto& cards = ctx.BiasedInfoSet[key - 1];
            for (const auto& [card, p] : map) cards.emplace_back(card.CardName(), p);
        }
    }
    return ctx;
}

// Filters, sorts, then cuts, in that order, so the ten kept are the most probable and not the
// first ten listed. The caller's list is left as it is.
std::string ISMCTSEntryContext::TopCards(const std::vector<std::pair<std::string, float>>& cards) {
    std::vector<std::pair<std::string, float>> likely;
    for (const auto& entry : cards) {
        if (entry.second > 0.001f) likely.push_back(entry);
    }
    // A stable sort keeps cards of equal probability in the information set's order, so the same
    // input gives the same log text.
    std::stable_sort(likely.begin(), likely.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (likely.size() > 10) likely.resize(10);
    std::string text;
    for (const auto& [name, p] : likely) AppendJoined(text, ", ", Format("{0}:{1:F2}", name, p));
    return text;
}

namespace {

std::string JoinHand(const std::optional<std::vector<std::string>>& hand) {
    if (!hand || hand->empty()) return "(empty)";
    std::string text;
    for (const std::string& name : *hand) AppendJoined(text, ", ", name);
    return text;
}

std::string JoinSung(const std::vector<char>& suits) {
    if (suits.empty()) return "(none)";
    std::string text;
    for (char suit : suits) AppendJoined(text, ", ", std::string(1, suit));
    return text;
}

// The singing block with its blank lines around it, the same in both forms of the log.
std::string SingingBlock(bool hasSungThisTurn, int totalSungPoints, const std::vector<char>& alreadySung) {
    // Written with its own line breaks and added to the text directly; passing it through the line
    // helper would add one more blank line.
    std::string block = "\n[Singing]\n";
    block += Format("HasSungThisTurn: {0}\n", hasSungThisTurn);
    block += Format("TotalSungPoints: {0}\n", totalSungPoints);
    block += "AlreadySung: " + JoinSung(alreadySung) + "\n\n";
    return block;
}

}  // namespace

std::string ISMCTSEntryContext::ToLogString() const {
    std::string t;
    auto line = [&t](const std::string& text) { t += text + "\n"; };
    line("=== IS-MCTS Entry: " + EntryPoint + " ===");
    line(Format("Perspective: P{0} | Team: {1} | IsAttacker: {2}", PerspectivePlayer, PerspectiveTeam, IsAttacker));
    line("");
    line("[Context]");
    line(Format("CurrentPlayer: {0}", CurrentPlayer));
    line(Format("EngagedPlayer: {0}", EngagedPlayer));
    line(Format("PartValue: {0}", PartValue));
    line(Format("Trump: {0}", Trump));
    line(Format("Team0Score: {0}", Team0Score));
    line(Format("Team1Score: {0}", Team1Score));
    line("");
    line("[Hands] (0-based)");
    // Prints all four hands the snapshot has, not just the one of the deciding seat.
    for (int seat = 0; seat < 4; ++seat) line(Format("P{0}: {1}", seat, JoinHand(PlayerHands[static_cast<std::size_t>(seat)])));
    line("");
    line("[Trick]");
    std::string cards;
    for (const TrickCardInfo& info : CurrentTrickCards) AppendJoined(cards, ", ", info.ToString());
    line("Cards: " + (cards.empty() ? std::string("(none)") : cards));
    line(Format("TrickStartPlayer: {0}", TrickStartPlayer));
    // The optional is tested before it is read; before any trick has been won the log shows
    // "null".
    line("LastTrickWinner: " + (LastTrickWinner ? std::to_string(*LastTrickWinner) : std::string("null")));
    t += SingingBlock(HasSungThisTurn, TotalSungPoints, AlreadySung);
    // Left out entirely when Create had no information set to ask.
    if (!BiasedInfoSet.empty()) {
        line("[Biased InfoSet] (from Information Set Layer)");
        // The dots are fixed text and appear even when TopCards cut nothing.
        for (const auto& [seat, list] : BiasedInfoSet) line(Format("P{0}: {1}...", seat, TopCards(list)));
        line("");
    }
    line("Ready for determinization...");
    line(std::string(31, '='));
    return t;
}

// Same layout as ToLogString, with seats named by the given context. That context should be made
// for the snapshot's own seat: the Own and Opp labels follow the context's team, while the team
// number and the attacker flag come from the snapshot.
std::string ISMCTSEntryContext::ToLogStringWithPerspective(const MCTSPerspectiveContext& ctx) const {
    std::string t;
    auto line = [&t](const std::string& text) { t += text + "\n"; };
    auto ownOrOpp = [&ctx](int team) { return team == ctx.PerspectiveTeam() ? "Own" : "Opp"; };
    line("=== IS-MCTS Entry: " + EntryPoint + " (with Perspective) ===");
    line(Format("Perspective: {0} | Team: {1} ({2}) | IsAttacker: {3}", ctx.FormatPlayer(PerspectivePlayer),
                PerspectiveTeam, ownOrOpp(PerspectiveTeam), IsAttacker));
    line("");
    line("[Context]");
    line("CurrentPlayer: " + ctx.FormatPlayer(CurrentPlayer));
    line("EngagedPlayer: " + ctx.FormatPlayer(EngagedPlayer));
    line(Format("PartValue: {0}", PartValue));
    line(Format("Trump: {0}", Trump));
    line(Format("Team0Score: {0} ({1})", Team0Score, ownOrOpp(0)));
    line(Format("Team1Score: {0} ({1})", Team1Score, ownOrOpp(1)));
    line("");
    line("[Hands]");
    for (int seat = 0; seat < 4; ++seat) {
        line(ctx.FormatPlayer(seat) + ": " + JoinHand(PlayerHands[static_cast<std::size_t>(seat)]));
    }
    line("");
    line("[Trick]");
    std::string cards;
    for (const TrickCardInfo& info : CurrentTrickCards) {
        // Builds the pair itself because TrickCardInfo::ToString prints the bare seat number.
        AppendJoined(cards, ", ", ctx.FormatPlayer(info.PlayerId) + ":" + info.Card.CardName());
    }
    line("Cards: " + (cards.empty() ? std::string("(none)") : cards));
    line("TrickStartPlayer: " + ctx.FormatPlayer(TrickStartPlayer));
    line("LastTrickWinner: " + (LastTrickWinner ? ctx.FormatPlayer(*LastTrickWinner) : std::string("null")));
    t += SingingBlock(HasSungThisTurn, TotalSungPoints, AlreadySung);
    if (!BiasedInfoSet.empty()) {
        line("[Biased InfoSet]");
        for (const auto& [seat, list] : BiasedInfoSet) line(ctx.FormatPlayer(seat) + ": " + TopCards(list) + "...");
        line("");
    }
    line("Ready for determinization...");
    line(std::string(31, '='));
    return t;
}

}  // namespace kelvo_ai
