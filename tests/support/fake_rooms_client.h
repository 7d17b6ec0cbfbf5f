// A rooms-service client for tests: a room whose property updates and raised events are recorded in one
// journal (with whatever else a test appends to it, such as bus events), a local player, members and a
// master client the test sets, and event delivery on demand.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rooms/i_rooms_client.h"

namespace kelvo::platform::testing {

class FakeRoom : public IRoom {
public:
    explicit FakeRoom(std::vector<std::string>& journal) : journal_(journal) {}

    const std::string& Name() const override { return name; }
    const RoomTable& CustomProperties() const override { return properties; }
    bool SetCustomProperties(const RoomTable& update) override {
        journal_.push_back("SetCustomProperties");
        updates.push_back(update);
        for (const auto& [key, value] : update) properties.insert_or_assign(key, value);
        return true;
    }
    int MasterClientId() const override { return masterClientId; }
    const std::map<int, RoomPlayer>& Players() const override { return players; }
    const RoomPlayer* GetPlayer(int actorNumber) const override {
        auto found = players.find(actorNumber);
        return found == players.end() ? nullptr : &found->second;
    }

    // A member with its "PlayFabId" property set to the account id, unless that is empty.
    RoomPlayer& AddPlayer(int actorNumber, const std::string& nickName, const std::string& userId = {}) {
        RoomPlayer player{actorNumber, nickName, userId, {}, actorNumber == masterClientId, false};
        if (!userId.empty()) player.CustomProperties.emplace("PlayFabId", RoomValue(userId));
        return players.insert_or_assign(actorNumber, std::move(player)).first->second;
    }

    std::string name = "Alpha";
    RoomTable properties;
    std::vector<RoomTable> updates;
    std::map<int, RoomPlayer> players;
    int masterClientId = 0;

private:
    std::vector<std::string>& journal_;
};

class FakeRoomsClient : public IRoomsClient {
public:
    struct Raised {
        uint8_t code;
        RoomValue payload;
        RaiseEventOptions options;
        bool reliable;
    };

    // A client in a room whose local player is the given actor, master or not (the room then knows the
    // local player as its master; another client's test names the master itself).
    static std::unique_ptr<FakeRoomsClient> InRoomAs(int actorNumber, bool isMasterClient) {
        auto client = std::make_unique<FakeRoomsClient>();
        client->EnterRoom();
        client->localPlayer = RoomLocalPlayer{actorNumber, isMasterClient};
        if (isMasterClient) client->Room()->masterClientId = actorNumber;
        return client;
    }

    void EnterRoom() { room_ = std::make_unique<FakeRoom>(journal); }
    void LeaveRoom() { room_.reset(); }
    FakeRoom* Room() { return room_.get(); }

    bool InRoom() const override { return room_ != nullptr; }
    IRoom* CurrentRoom() override { return room_.get(); }
    std::optional<RoomLocalPlayer> LocalPlayer() const override { return localPlayer; }

    bool RaiseEvent(uint8_t code, const RoomValue& payload, const RaiseEventOptions& options, bool reliable) override {
        if (failRaise) throw std::runtime_error("raise failed");
        journal.push_back("RaiseEvent " + std::to_string(code));
        raised.push_back(Raised{code, payload, options, reliable});
        return room_ != nullptr;
    }

    std::unique_ptr<IDisposable> SubscribeEvents(EventHandler handler) override {
        const int id = nextHandlerId_++;
        handlers_[id] = std::move(handler);
        return std::make_unique<Subscription>(this, id);
    }

    bool CloseConnection(int actorNumber) override {
        closed.push_back(actorNumber);
        return true;
    }

    void Deliver(const RoomEvent& roomEvent) {
        auto copy = handlers_;
        for (auto& [id, handler] : copy) handler(roomEvent);
    }
    size_t HandlerCount() const { return handlers_.size(); }

    std::optional<RoomLocalPlayer> localPlayer;
    std::vector<Raised> raised;
    std::vector<int> closed;
    std::vector<std::string> journal;
    bool failRaise = false;

private:
    class Subscription : public IDisposable {
    public:
        Subscription(FakeRoomsClient* client, int id) : client_(client), id_(id) {}
        void Dispose() override { client_->handlers_.erase(id_); }

    private:
        FakeRoomsClient* client_;
        int id_;
    };

    std::unique_ptr<FakeRoom> room_;
    std::map<int, EventHandler> handlers_;
    int nextHandlerId_ = 1;
};

}  // namespace kelvo::platform::testing
