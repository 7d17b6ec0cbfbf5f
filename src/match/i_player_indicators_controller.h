// The table's player indicators as the match controller uses them: the suit selector can be hidden.
#pragma once

namespace kelvo_game_logic {

class IPlayerIndicatorsController {
public:
    virtual ~IPlayerIndicatorsController() = default;
    // Hides the colour selector when it exists; nothing otherwise.
    virtual void HideColorSelector() = 0;
};

}  // namespace kelvo_game_logic
