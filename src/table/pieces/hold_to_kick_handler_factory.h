// Makes the kick controls of the seat bars: the online lobby installs a factory that adds its handler to
// an object; without one the bars carry no kick control.
#pragma once

#include <functional>

#include "platform/host/game_object.h"
#include "table/pieces/i_hold_to_kick_handler.h"

namespace kelvo_ui::GameTable {

class HoldToKickHandlerFactory {
public:
    // Adds a handler to the object and answers it (or none).
    using Factory = std::function<IHoldToKickHandler*(kelvo::platform::host::GameObject& target)>;

    static void Install(Factory factory);  // an empty factory uninstalls
    static bool IsInstalled();
    // The factory's handler on the object, or none without a factory.
    static IHoldToKickHandler* Create(kelvo::platform::host::GameObject& target);
    static void Reset();
};

}  // namespace kelvo_ui::GameTable
