// The bot front's contexts, its face towards the match controller, the search budget and logging switches,
// the feeds of the shared information set, the noted trumps and the bot data text.
#include "bot_front/kelvo_bot.h"

#include "bot_front/kelvo_bot_state.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "platform/core/process_state.h"
#include "platform/core/random.h"

namespace kelvo_ai {

using kelvo::platform::Format;
using MCTS2_Standalone::InformationSet::InformationSetManager;
using MCTS2_Standalone::SimpleMCTS::SimpleISMCTSConfig;
using MCTS2_Standalone::SimpleMCTS::SimpleISMCTSEngine;

namespace {

// Null stands for the process's own context. The pointer does not own what it points to.
KelvoBot::Context* currentContext = nullptr;

// The process's own context, made on first use without drawing from the seeded sequence (the temporary
// first-use scope lasts while the context is built).
struct ProcessContextHolder {
    explicit ProcessContextHolder(const kelvo::platform::RandomSeeds::FirstUse&) {}
    KelvoBot::Context context;
};

// The function-local static is built once, on the first call that finds no other context set, and
// lives until the process ends.
KelvoBot::Context& ProcessContext() {
    static ProcessContextHolder holder{kelvo::platform::RandomSeeds::FirstUse{}};
    return holder.context;
}

// Back to the process's own context, made afresh; a test's own contexts are left to the test that holds them.
using kelvo::platform::ProcessState;
// The pointer is cleared first because Reset works on whatever context is current; in the other
// order a test's context would be reset and the process's own one left as it was.
const ProcessState::Registrar registrar("KelvoBot", ProcessState::Layer::BotFront, [] {
    KelvoBot::SetCurrent(nullptr);
    KelvoBot::Reset();
});

// Indexes here start at 0, while the seats of the bid histories start at 1.
bool IsSeatIndex(int seatIndex) { return seatIndex >= 0 && seatIndex < 4; }

// Reading the bot data's buffer part: clears, then keeps every piece "{0..3}={one character}".
std::array<std::optional<char>, 4> ReadBuffer(std::string_view text) {
    // All four seats start without a trump, so a seat the text leaves out ends up with none.
    std::array<std::optional<char>, 4> trumps;
    if (text.empty()) return trumps;
    for (const std::string& piece : kelvo::platform::Split(text, ',')) {
        const std::vector<std::string> parts = kelvo::platform::Split(piece, '=');
        // A malformed piece is skipped and the rest still count: "0=H,7=D,2=S" notes seats 0 and 2
        // and drops index 7. When an index comes twice, the later piece wins.
        if (parts.size() != 2) continue;
        const std::optional<int32_t> index = kelvo::platform::TryParseInt32(parts[0]);
        if (!index || !IsSeatIndex(*index) || parts[1].size() != 1) continue;
        trumps[static_cast<std::size_t>(*index)] = parts[1][0];
    }
    return trumps;
}

// The match controller's face of the static front.
class KelvoBotFront final : public kelvo_game_logic::IBotFront {
public:
    // Each override passes straight to the static function of the same name. The object holds no
    // state, so one instance serves whichever context is current at the time of the call.
    int MyLogicalPlayerId() const override { return KelvoBot::MyLogicalPlayerId(); }
    void SetMyLogicalPlayerId(int seat) override { KelvoBot::SetMyLogicalPlayerId(seat); }
    void PlayCard(kelvo_game_logic::BotDecision decision) override { KelvoBot::PlayCard(std::move(decision)); }
    void DecideEngagement(kelvo_game_logic::BotDecision decision) override {
        KelvoBot::DecideEngagement(std::move(decision));
    }
    void DecideFire(kelvo_game_logic::BotDecision decision) override { KelvoBot::DecideFire(std::move(decision)); }
    void UpdatePossibleCards(int seat, const kelvo_game_logic::Card& card,
                             const std::vector<kelvo_game_logic::Card>& trick) override {
        KelvoBot::UpdatePossibleCards(seat, card, trick);
    }
    std::string SerializeBotData() override { return KelvoBot::SerializeBotData(); }
    void DeserializeBotData(const std::string& text) override { KelvoBot::DeserializeBotData(text); }
    void ClearEngagementBuffer() override { KelvoBot::ClearEngagementBuffer(); }
    void InitializeBotData(const std::vector<kelvo_game_logic::Deck>& playerDecks) override {
        KelvoBot::InitializeBotData(playerDecks);
    }
};

// Fetched anew by each function rather than stored, since SetCurrent and Reset change which state
// is the current one.
KelvoBot::Context::State& StateOf() { return CurrentBotState(); }

}  // namespace

// The engines are built from the configs, and members are initialised in the order of their
// declaration, so each config has to be declared before its engine.
KelvoBot::Context::State::State()
    : engagementConfig(ISMCTSEngagementConfig::Create()),
      engagementEngine(std::make_unique<ISMCTSEngagementEngine>(engagementConfig)),
      playConfig(SimpleISMCTSConfig::Create()),
      playEngine(std::make_unique<SimpleISMCTSEngine>(playConfig, true)),
      rng(kelvo::platform::NewRandom()) {
    // The bots log their analysis of every decision unless a caller switches it off.
    infoSetManager.SetEnableVerboseLogging(true);
    engagementConfig->Verbose = true;
    engagementEngine->SetEnableVerboseLogging(true);
    playConfig->Verbose = true;
}

// Shared ownership lets another holder of the state keep it alive after this context has been
// reset or destroyed.
KelvoBot::Context::Context() : state_(std::make_shared<State>()) {}

// Taking the mutex waits for whoever holds it before the flag is set. The lock ends with this
// body, before the state_ member lets go of the state and its mutex.
KelvoBot::Context::~Context() {
    std::lock_guard lock(state_->workerMutex);
    state_->cancelled = true;
}

KelvoBot::Context& KelvoBot::Current() { return currentContext ? *currentContext : ProcessContext(); }

// The caller keeps ownership and has to set another context, or null, before destroying this one.
void KelvoBot::SetCurrent(Context* context) { currentContext = context; }

// The Context object stays and only its state is replaced, so pointers to the context remain good
// while references into the old state may not.
void KelvoBot::Reset() {
    Context& context = Current();
    {
        // The lock is confined to this block because the assignment below can destroy the old
        // state, and a mutex must not be destroyed while it is locked.
        std::lock_guard lock(context.state_->workerMutex);
        context.state_->cancelled = true;
    }
    // The new state starts from the defaults: budgets, logging switches and noted trumps set
    // earlier are gone and have to be set again.
    context.state_ = std::make_shared<Context::State>();
}

kelvo_game_logic::IBotFront& KelvoBot::Front() {
    static KelvoBotFront front;
    return front;
}

bool KelvoBot::IsDecisionInFlight() { return StateOf().decisionInFlight; }

// --- Search budget and logging switches --------------------------------------------------------------

void KelvoBot::ApplyPerformanceSettings(int determinizations, int iterations) {
    // Fetched once, so the lock and the four writes concern the same state.
    Context::State& state = StateOf();
    {
        // The engines read their budget while they search.
        std::lock_guard lock(state.workerMutex);
        // Play and bidding get the same budget under one lock, so a search that holds the mutex
        // cannot see half of the change: 20 and 500 become 20 determinizations of 500 iterations
        // in both configs.
        state.playConfig->DeterminizationCount = determinizations;
        state.playConfig->IterationsPerDeterminization = iterations;
        state.engagementConfig->DeterminizationCount = determinizations;
        state.engagementConfig->IterationsPerDeterminization = iterations;
    }
    // Logged after the lock is released, so writing the message does not hold up a worker.
    kelvo::platform::Log::Info(Format("[KelvoBot] Applied performance settings: {0}x{1}", determinizations, iterations));
}

namespace {

// Runs the write with the worker mutex held, so a setter waits until the current holder is done.
// The state passed on is the one whose mutex was locked, and the write should use that one instead
// of looking it up again.
template <class Write>
void WhileNoSearch(Write write) {
    KelvoBot::Context::State& state = StateOf();
    std::lock_guard lock(state.workerMutex);
    write(state);
}

}  // namespace

int KelvoBot::Determinizations() { return StateOf().playConfig->DeterminizationCount; }
// Changes card play only; bidding has its own config, and ApplyPerformanceSettings sets both.
void KelvoBot::SetDeterminizations(int value) {
    WhileNoSearch([value](Context::State& s) { s.playConfig->DeterminizationCount = value; });
}
int KelvoBot::IterationsPerDeterminization() { return StateOf().playConfig->IterationsPerDeterminization; }
void KelvoBot::SetIterationsPerDeterminization(int value) {
    WhileNoSearch([value](Context::State& s) { s.playConfig->IterationsPerDeterminization = value; });
}
int KelvoBot::EngagementDeterminizations() { return StateOf().engagementConfig->DeterminizationCount; }
void KelvoBot::SetEngagementDeterminizations(int value) {
    WhileNoSearch([value](Context::State& s) { s.engagementConfig->DeterminizationCount = value; });
}
int KelvoBot::EngagementIterationsPerDeterminization() {
    return StateOf().engagementConfig->IterationsPerDeterminization;
}
void KelvoBot::SetEngagementIterationsPerDeterminization(int value) {
    WhileNoSearch([value](Context::State& s) { s.engagementConfig->IterationsPerDeterminization = value; });
}
bool KelvoBot::Verbose() { return StateOf().playConfig->Verbose; }
void KelvoBot::SetVerbose(bool value) {
    WhileNoSearch([value](Context::State& s) { s.playConfig->Verbose = value; });
}
bool KelvoBot::EngagementVerboseLogging() { return StateOf().engagementConfig->Verbose; }
void KelvoBot::SetEngagementVerboseLogging(bool value) {
    WhileNoSearch([value](Context::State& s) { s.engagementConfig->Verbose = value; });
}
bool KelvoBot::InfoSetVerboseLogging() { return StateOf().infoSetManager.EnableVerboseLogging(); }
// This switch belongs to the information set and not to a search config, so it is set without the
// worker mutex.
void KelvoBot::SetInfoSetVerboseLogging(bool value) { StateOf().infoSetManager.SetEnableVerboseLogging(value); }
int KelvoBot::BotPlayWaitingTime() { return StateOf().botPlayWaitingTime; }

// --- Knowledge of the hands ----------------------------------------------------------------------------

void KelvoBot::InitializeBotData(const std::vector<kelvo_game_logic::Deck>& hands) {
    // Noted trumps are not part of this step; ClearEngagementBuffer empties them separately.
    StateOf().infoSetManager.Initialize(hands);
}

void KelvoBot::ClearEngagementBuffer() { EngagementBuffer::Clear(); }

void KelvoBot::UpdatePossibleCards(int seat, const kelvo_game_logic::Card& card,
                                   const std::vector<kelvo_game_logic::Card>& trick) {
    StateOf().infoSetManager.UpdateAfterCardPlayed(seat, card, trick);
}

// The information set comes first, then "|EB:" and the noted trumps, for example "|EB:0=H,2=S".
// With no trump noted the marker is left out as well.
std::string KelvoBot::SerializeBotData() {
    std::string text = StateOf().infoSetManager.Serialize();
    const std::string buffer = EngagementBuffer::Serialize();
    if (!buffer.empty()) text += "|EB:" + buffer;
    return text;
}

void KelvoBot::DeserializeBotData(std::string_view text) {
    Context::State& state = StateOf();
    // An empty text goes to the information set alone and leaves the noted trumps as they are.
    if (text.empty()) {
        state.infoSetManager.Deserialize(text);
        return;
    }
    // The first marker ends the information set part, and the 4 skips the marker's own length: in
    // "X|EB:0=H" it is found at 1, giving "X" and, from position 5, "0=H".
    const std::size_t marker = text.find("|EB:");
    const std::string_view infoSetPart = marker == std::string_view::npos ? text : text.substr(0, marker);
    const std::string_view bufferPart = marker == std::string_view::npos ? std::string_view() : text.substr(marker + 4);

    // Everything is read first and committed together, so a text that fails leaves the knowledge as it was.
    InformationSetManager next(state.infoSetManager.Inner());
    // Reads into a copy, so an exception here leaves the state's own information set and trumps
    // untouched.
    next.Deserialize(infoSetPart);
    // A text without a buffer part keeps the trumps already noted. A buffer part that is there
    // replaces all four seats, even when none of its pieces can be read.
    const std::array<std::optional<char>, 4> trumps = bufferPart.empty() ? state.chosenTrumps : ReadBuffer(bufferPart);
    state.infoSetManager.Inner() = std::move(next);
    state.chosenTrumps = trumps;
}

// The reference belongs to the current state; fetch it again after SetCurrent or Reset instead of
// keeping it.
InformationSet::BotInformationSet& KelvoBot::GetInformationSetManager() { return StateOf().infoSetManager; }

int KelvoBot::MyLogicalPlayerId() { return StateOf().myLogicalPlayerId.load(); }

void KelvoBot::SetMyLogicalPlayerId(int seat) { StateOf().myLogicalPlayerId.store(seat); }

// --- Noted trumps -------------------------------------------------------------------------------------------

void KelvoBot::EngagementBuffer::Clear() { StateOf().chosenTrumps.fill(std::nullopt); }

void KelvoBot::EngagementBuffer::SetChosenTrump(int seatIndex, std::optional<char> trump) {
    // An index outside 0 to 3 is ignored without an error. Passing no trump for a valid seat
    // erases its note.
    if (!IsSeatIndex(seatIndex)) return;
    StateOf().chosenTrumps[static_cast<std::size_t>(seatIndex)] = trump;
}

std::optional<char> KelvoBot::EngagementBuffer::GetChosenTrump(int seatIndex) {
    // The answer is the same for an invalid index and for a seat without a noted trump, so a
    // caller cannot tell them apart.
    if (!IsSeatIndex(seatIndex)) return std::nullopt;
    return StateOf().chosenTrumps[static_cast<std::size_t>(seatIndex)];
}

std::string KelvoBot::EngagementBuffer::Serialize() {
    std::vector<std::string> items;
    const auto& trumps = StateOf().chosenTrumps;
    // Seats are written in ascending order and those without a trump are skipped. If none has one
    // the result is empty, which SerializeBotData relies on to leave out the marker.
    for (int seatIndex = 0; seatIndex < 4; ++seatIndex) {
        const std::optional<char>& trump = trumps[static_cast<std::size_t>(seatIndex)];
        if (trump) items.push_back(Format("{0}={1}", seatIndex, *trump));
    }
    return kelvo::platform::Join(",", items);
}

// Replaces all four seats, so an empty text clears them, unlike a missing buffer part in
// DeserializeBotData.
void KelvoBot::EngagementBuffer::Deserialize(std::string_view text) { StateOf().chosenTrumps = ReadBuffer(text); }

}  // namespace kelvo_ai
