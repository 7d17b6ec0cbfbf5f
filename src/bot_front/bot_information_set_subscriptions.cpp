// The two handlers of the information-set feed and the handles they are kept by.
#include "bot_front/bot_information_set_subscriptions.h"

#include <algorithm>
#include <exception>

#include "bot_front/kelvo_bot.h"
#include "game_model/game_data.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"

namespace kelvo_ai {

namespace Events = kelvo_game_logic::Infrastructure::Events;
using kelvo::platform::EqualsIgnoreCase;
using kelvo::platform::Format;
using kelvo_game_logic::GameData;

namespace {

// A seat's bids of this deal, or none.
const std::vector<std::string>* HistoryOf(int seat) {
    const auto& histories = GameData::PlayerEngagementHistory();
    if (!histories || seat < 1 || static_cast<std::size_t>(seat) > histories->size()) return nullptr;
    return &(*histories)[static_cast<std::size_t>(seat - 1)];
}

// Subscribers of the match's bus never raise into the publisher: an update that fails is logged.
template <class Handler>
void Guarded(const char* what, Handler handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        kelvo::platform::Log::Warning(Format("[BotInformationSet] {0} not applied: {1}", what, e.what()));
    }
}

}  // namespace

BotInformationSetSubscriptions::~BotInformationSetSubscriptions() {
    try {
        Dispose();
    } catch (...) {
        // A destructor raises nothing; every handle has been ended all the same.
    }
}

void BotInformationSetSubscriptions::Subscribe(Events::IGameEventBus* bus) {
    Dispose();
    if (!bus) return;
    handles_.push_back(bus->Subscribe<Events::SingDeclaredEvent>(
        [](Events::SingDeclaredEvent declared) { OnSingDeclared(declared); }));
    handles_.push_back(bus->Subscribe<Events::EngagementDeclaredEvent>(
        [](Events::EngagementDeclaredEvent declared) { OnEngagementDeclared(declared); }));
}

void BotInformationSetSubscriptions::Dispose() {
    std::vector<std::unique_ptr<kelvo::platform::IDisposable>> handles = std::move(handles_);
    handles_.clear();
    std::exception_ptr first;
    for (auto& handle : handles) {
        try {
            if (handle) handle->Dispose();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

void BotInformationSetSubscriptions::OnSingDeclared(const Events::SingDeclaredEvent& declared) {
    Guarded("Sing", [&declared] {
        KelvoBot::GetInformationSetManager().UpdateAfterSing(declared.PlayerId(), static_cast<char>(declared.SingColor()));
    });
}

void BotInformationSetSubscriptions::OnEngagementDeclared(const Events::EngagementDeclaredEvent& declared) {
    Guarded("Bid", [&declared] {
        auto& infoSet = KelvoBot::GetInformationSetManager();
        const int seat = declared.PlayerId();
        const std::string& decision = declared.Decision();
        if (EqualsIgnoreCase(decision, "As")) {
            infoSet.UpdateAfterAsDeclaration(seat, declared.EventId());
        } else if (!EqualsIgnoreCase(decision, "Pass")) {
            infoSet.UpdateAfterBid(seat, declared.EventId());
        } else {
            // Only a seat's first decision being a pass tells that it holds no ace. Where the match runs, the
            // pass is already in the seat's history when the event goes out, so a history of just this pass
            // counts too; the seat's no-ace constraint, once there, keeps it to once per seat and deal.
            const std::vector<std::string>* history = HistoryOf(seat);
            const bool firstDecision = !history || history->empty() ||
                                       (history->size() == 1 && EqualsIgnoreCase(history->front(), "Pass"));
            const auto& constraints = infoSet.Constraints().GetConstraintsForPlayer(seat);
            const bool noAceKnown = std::any_of(constraints.begin(), constraints.end(), [](const auto& c) {
                return c.Type == MCTS2_Standalone::InformationSet::CardConstraint::ConstraintType::DoesNotHaveAce;
            });
            if (firstDecision && !noAceKnown) infoSet.UpdateAfterFirstPass(seat, declared.EventId());
        }
    });
}

}  // namespace kelvo_ai
