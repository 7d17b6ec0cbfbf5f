// The component on each of the table's 40 card views that turns a tap on the card into a call of the
// table controller, carrying the card's name, value and suit letter.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host/component.h"
#include "platform/host/ref.h"
#include "platform/ui/pointer_handlers.h"

namespace kelvo_ui {

class GameManager;

class ButtonHandler final : public kelvo::platform::host::Component, public kelvo::platform::ui::IPointerClickHandler {
public:
    // Set by the scene for each card view: "12B", 12, 'B'.
    std::string cardName;
    int32_t cardValue = 0;
    char cardColor = 0;

    GameManager* gameManager() const { return gameManager_.Get(); }
    void OnPointerClick(kelvo::platform::ui::PointerEventData& data) override;

protected:
    // Finds the first table controller of the scene.
    void Start() override;

private:
    kelvo::platform::host::Ref<GameManager> gameManager_;
};

}  // namespace kelvo_ui
