// The room event protocol of an online table, by the codes of RoomEventCode: the receiver of every room
// event (attached by the match controller to its rooms client), with the checks that keep a client to its
// own seat and to what only the master may send, and the senders: the moves and requests of a client that
// is not the master, and the master's table messages, bot data and one-player snapshot. The protocol keeps
// only the master it last saw in the room and a count of the lines it logged per sender, which bounds what a
// flooding member puts in the log; each event leaves its effects in GameData, the controller and the table.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/rooms/i_rooms_client.h"

namespace kelvo::platform {
struct RoomEvent;
}  // namespace kelvo::platform

namespace kelvo_game_logic {

class GameplayEventQueue;
class IMatchHost;
class RoomLink;
class RoomSeats;

class RoomEventProtocol {
public:
    RoomEventProtocol(IMatchHost& host, const RoomLink& link, RoomSeats& seats, GameplayEventQueue& events);
    ~RoomEventProtocol();
    RoomEventProtocol(const RoomEventProtocol&) = delete;
    RoomEventProtocol& operator=(const RoomEventProtocol&) = delete;

    // Every room event this client receives, its own service events included.
    void OnEvent(const kelvo::platform::RoomEvent& roomEvent);

    // --- A client that is not the master, to the master ---------------------------------------------------

    void SendCardNameToMaster(const std::string& cardName);
    // Room event 4 to every client, which runs the console turn prompt there.
    void CallPlayerInputCard(int actorNumber);
    void SendEngagementMoveToMaster(const std::string& chosenMove);
    void SendFireSelection(char cardColor);
    void SendSingRequest(const std::string& cardName);
    void SendBotStatusChangeToMaster(bool isBot);
    // A pending player's seat request (room event 14).
    void SendPendingSeatSwapRequest(int targetLogicalId);
    // A seated player's seat request (room event 15).
    void SendAssignmentRequest(int logicalPlayerId);

    // --- The master, to the other clients ---------------------------------------------------------------

    // Room event 6 with the bot data text.
    void SendBotData();
    // Room event 20 with the snapshot and the bot data to one player.
    void SendLateJoinerSnapshot(int targetActorNumber);
    void SendSingMessageToPlayers(const std::string& message);
    void SendClearMessagesToPlayers();
    void SendResetIndicatorsToPlayers();
    void SendTextToPlayers(const std::string& text, kelvo::platform::ReceiverGroup receivers);

private:
    void OnCardFromClient(const kelvo::platform::RoomEvent& roomEvent);
    void OnBidFromClient(const kelvo::platform::RoomEvent& roomEvent);
    void OnTrumpFromClient(const kelvo::platform::RoomEvent& roomEvent);
    void OnSingRequestFromClient(const kelvo::platform::RoomEvent& roomEvent);
    void OnBotStatusFromClient(const kelvo::platform::RoomEvent& roomEvent);
    void OnPendingSeatRequest(const kelvo::platform::RoomEvent& roomEvent);
    void OnSeatRequest(const kelvo::platform::RoomEvent& roomEvent);
    void OnSingMessage(const kelvo::platform::RoomEvent& roomEvent);
    void OnBotData(const kelvo::platform::RoomEvent& roomEvent);
    void OnLateJoinerSnapshot(const kelvo::platform::RoomEvent& roomEvent);
    void OnKickNotice(const kelvo::platform::RoomEvent& roomEvent);
    // Whether OnEvent may write its lines about this sender's event (a bounded number in each window).
    bool AdmitEventLine(int sender);

    struct SenderLines {
        int64_t WindowStartMs = 0;
        int Count = 0;
        int64_t LeftOut = 0;
    };

    IMatchHost& host_;
    const RoomLink& link_;
    RoomSeats& seats_;
    GameplayEventQueue& events_;
    // The room's master when an event last arrived in the room: a client already leaving a room that
    // removed it still takes the kick notice from it.
    std::optional<int> lastKnownMaster_;
    // Held weakly by the table refresh that a one-player snapshot queues.
    std::shared_ptr<RoomEventProtocol* const> lifetime_;
    // By actor number.
    std::map<int, SenderLines> senderLines_;
};

}  // namespace kelvo_game_logic
