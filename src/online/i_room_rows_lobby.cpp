// Finding the scene's lobby object.
#include "online/i_room_rows_lobby.h"

#include "platform/host/scene.h"

namespace kelvo_ui {

IRoomRowsLobby* FindRoomRowsLobby(kelvo::platform::host::Scene& scene) { return scene.FindFirstObjectByType<IRoomRowsLobby>(); }

}  // namespace kelvo_ui
