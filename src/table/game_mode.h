// The two kinds of game the table runs: a local game on the device against three bots, or an online game
// at a table of a room.
#pragma once

#include <cstdint>
#include <string>

namespace kelvo_ui {

enum class GameMode : int32_t { Local = 0, Online = 1 };

// The mode's name ("Local", "Online"); another value as its number.
std::string ToString(GameMode mode);

}  // namespace kelvo_ui
