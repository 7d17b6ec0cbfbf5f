// The banner and the lobby object as the match controller reaches them, for tests: each call is kept as
// one line of text.
#pragma once

#include <string>
#include <vector>

#include "presentation/messages/message_key.h"
#include "match/i_match_making.h"
#include "match/i_message_banner.h"
#include "platform/core/format.h"

namespace kelvo_game_logic::testing {

class RecordingBanner : public IMessageBanner {
public:
    // "Enqueue Kick_PlayerKicked 5 PlayerName=Ben HostName=Ana"
    void Enqueue(kelvo_ui::MessageKey key, float durationSeconds, const std::vector<Token>& tokens) override {
        std::string line = kelvo::platform::Format("Enqueue {0} {1}", kelvo_ui::ToString(key), durationSeconds);
        for (const auto& [name, value] : tokens) line += " " + name + "=" + value;
        calls.push_back(line);
    }
    void Clear(kelvo_ui::MessageKey key) override { calls.push_back("Clear " + kelvo_ui::ToString(key)); }
    void ClearAll() override { calls.push_back("ClearAll"); }

    std::vector<std::string> calls;
};

class RecordingMatchMaking : public IMatchMaking {
public:
    void SetKickedState(const std::string& masterNickname, const std::string& roomName, KickReason reason) override {
        calls.push_back("SetKickedState " + masterNickname + " | " + roomName + " | " + ToString(reason));
    }
    void ShowCanvasForLateJoiner() override { calls.push_back("ShowCanvasForLateJoiner"); }

    std::vector<std::string> calls;
};

}  // namespace kelvo_game_logic::testing
