// A verifier that knows a fixed set of account ids and their tokens, for tests and for the in-process
// service until the account service issues tokens. Tokens can be marked expired.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/rooms/i_rooms_auth_verifier.h"

namespace kelvo::platform {

class TestRoomsAuthVerifier final : public IRoomsAuthVerifier {
public:
    void Allow(const std::string& accountId, const std::string& token);
    void Expire(const std::string& accountId);
    RoomsAuthVerdict Verify(const RoomsAuthValues& values) override;

private:
    std::mutex mutex_;
    std::map<std::string, std::string> tokens_;
    std::set<std::string> expired_;
};

}  // namespace kelvo::platform
