// The codes that come with a failed create or join. The lobby tells a taken name by its code (or by the
// message saying it already exists); the other codes only travel into log lines and banners.
#pragma once

namespace kelvo::platform {

struct RoomsErrorCodes {
    static constexpr int NameTaken = 32766;
    static constexpr int RoomFull = 32765;
    static constexpr int RoomClosed = 32764;
    // Also given for a room that exists but is hidden, so that hiding a room hides its existence too.
    static constexpr int RoomNotFound = 32763;
    // A request the service will not carry out as asked (no name, a player limit it does not offer).
    static constexpr int InvalidRequest = 32762;
};

}  // namespace kelvo::platform
