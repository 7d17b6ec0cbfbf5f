// Gameplay events of a round as the round buffer sees them, made short for the telemetry tests, and an
// event bus that calls the handlers of one event in reverse order of subscription.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "game_model/events/gameplay_events.h"
#include "game_model/events/i_game_event_bus.h"
#include "platform/core/guid.h"

namespace kelvo_game_logic::Infrastructure::Logging::testing {

namespace Ev = kelvo_game_logic::Infrastructure::Events;

// Keeps event subscriptions in one table keyed by event type, and publishes numbered gameplay
// events on whatever bus it is given. Subscribing adds an entry and returns a handle that removes
// it, and MatchingHandlers turns the entries of a type into the list to call. RoundScript holds
// only a reference to its bus, so the bus must outlive it; its steps can be published singly or as
// a whole round through PlayRound.
class ReverseOrderBus final : public Ev::IGameEventBus {
public:
    // The argument is ignored and the whole table is emptied. The table object itself stays, so a
    // handle disposed later finds no entry and removes nothing.
    void Clear(const std::optional<std::string>&) override { handlers_->clear(); }

protected:
    std::unique_ptr<kelvo::platform::IDisposable> SubscribeErased(std::type_index type, std::optional<std::string>,
                                                                  std::shared_ptr<const void> handler) override {
        const int id = next_++;
        (*handlers_)[type].push_back({id, std::move(handler)});
        return std::make_unique<Handle>(handlers_, type, id);
    }
    std::vector<std::shared_ptr<const void>> MatchingHandlers(std::type_index type, const std::optional<std::string>&) override {
        std::vector<std::shared_ptr<const void>> out;
        auto it = handlers_->find(type);
        if (it == handlers_->end()) return out;
        // Handlers with ids 0, 1 and 2 come out as 2, 1, 0. The list has its own shared pointers,
        // so a Dispose while it is being walked changes the table but not the list.
        for (auto h = it->second.rbegin(); h != it->second.rend(); ++h) out.push_back(h->second);
        return out;
    }

private:
    using Table = std::map<std::type_index, std::vector<std::pair<int, std::shared_ptr<const void>>>>;
    struct Handle final : kelvo::platform::IDisposable {
        Handle(std::weak_ptr<Table> t, std::type_index type, int id) : table(std::move(t)), type(type), id(id) {}
        void Dispose() override {
            // The handle holds the table weakly: once the bus is gone, lock gives null and nothing
            // happens. A second Dispose matches no id.
            if (auto t = table.lock()) std::erase_if((*t)[type], [this](const auto& e) { return e.first == id; });
        }
        std::weak_ptr<Table> table;
        std::type_index type;
        int id;
    };
    std::shared_ptr<Table> handlers_ = std::make_shared<Table>();
    int next_ = 0;
};

// Publishes the events of rounds on a bus.
class RoundScript {
public:
    explicit RoundScript(Ev::IGameEventBus& bus) : bus_(bus) {}

    void StartMatch(const kelvo::platform::Guid& session) { bus_.Publish(Ev::MatchStartedEvent(Next(), Next(), session)); }
    void Deal() { Deal(Snapshot()); }
    void Deal(const std::string& snapshot, const std::string& header = "") {
        bus_.Publish(Ev::CardsDealtEvent(Next(), Next(), Next(), std::nullopt, snapshot, header));
    }
    void Engage(int seat, int value) { bus_.Publish(Ev::EngagementResolvedEvent(Next(), Next(), seat, value, std::nullopt)); }
    void Trump(char16_t letter) { bus_.Publish(Ev::TrumpChosenEvent(Next(), Next(), Next(), 2, letter, "u2", false, "Bea")); }
    void Play(int seat, const std::string& card, int trick) {
        bus_.Publish(Ev::CardPlayedEvent(Next(), Next(), Next(), seat, card, trick, std::nullopt, 9, "u" + std::to_string(seat),
                                         seat != 1, std::nullopt));
    }
    void Win(int seat, int trick, int points) {
        bus_.Publish(Ev::TrickWonEvent(Next(), Next(), Next(), seat, trick, std::nullopt, points));
    }
    void Sing(int seat, char16_t color, int points) {
        bus_.Publish(Ev::SingDeclaredEvent(Next(), Next(), Next(), seat, color, points, points, "u" + std::to_string(seat),
                                           false, std::nullopt));
    }
    void Summary(std::vector<std::vector<int32_t>> sheet) { bus_.Publish(Ev::ScoreSummaryUpdatedEvent(Next(), Next(), std::move(sheet))); }
    void End(std::vector<int32_t> part = {90, 40}, int winner = 0) {
        bus_.Publish(Ev::RoundEndedEvent(Next(), Next(), std::move(part), winner, std::nullopt));
    }
    // A deal, one full trick and the end.
    void PlayRound(int trick = 0) {
        // The deal comes first because the later events need an open round, and the cards come
        // before Win because a win needs a current trick. Cards 1B to 4B and the win carry the
        // same trick number, so they form one trick.
        Deal();
        Engage(2, 80);
        Trump(u'O');
        for (int seat = 1; seat <= 4; ++seat) Play(seat, std::to_string(seat) + "B", trick);
        Win(3, trick, 25);
        End();
    }

    static std::string Snapshot(const std::string& mode = "local") {
        // The bar and comma in the first nickname are written as %7C and %2C because the plain
        // characters separate fields; it decodes to Ana|la,Reina.
        return "PartFirstPlayer:2|Mode:" + mode +
               "|PlayerAssignments:1,False,1,u1,Ana%7Cla%2CReina;2,True,0,u2,Bea;3,True,0,u3,Cid;4,True,0,u4,Dan";
    }

private:
    // The first number is 1 and the count runs on across rounds. Where one constructor takes
    // several numbers, C++ leaves open which argument gets the lower one.
    int64_t Next() { return ++counter_; }
    Ev::IGameEventBus& bus_;
    int64_t counter_ = 0;
};

}  // namespace kelvo_game_logic::Infrastructure::Logging::testing
