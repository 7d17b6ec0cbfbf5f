// A card view's tap handler.
#include "table/button_handler.h"

#include "platform/core/log.h"
#include "platform/host/scene.h"
#include "table/game_manager.h"

namespace kelvo_ui {

void ButtonHandler::Start() {
    gameManager_ = GetScene().FindFirstObjectByType<GameManager>();
    if (!gameManager_) kelvo::platform::Log::Error("GameManager not found in the scene.");
}

void ButtonHandler::OnPointerClick(kelvo::platform::ui::PointerEventData&) {
    // A tap before the start (or after the table is gone) finds no controller and does nothing.
    if (GameManager* table = gameManager_.Get()) table->OnCardClicked(*this);
}

}  // namespace kelvo_ui
