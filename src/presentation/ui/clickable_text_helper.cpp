// Link taps on rich texts, and the link markup.
#include "presentation/ui/clickable_text_helper.h"

#include <algorithm>

#include "platform/host/game_object.h"
#include "platform/ui/canvas.h"
#include "presentation/kelvo_color_palette.h"

namespace kelvo_ui::UI::Auth {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;

// Handles count up from 1 and are not given out again, so a stale handle cannot remove a handler
// added later.
int LinkClickedEvent::Add(Handler handler) {
    if (!handler) return 0;
    int handle = nextHandle_++;
    // Shared ownership lets Raise copy the list without copying the handlers themselves, and keeps
    // a handler alive until its call returns even if it removes itself.
    handlers_.emplace_back(handle, std::make_shared<Handler>(std::move(handler)));
    return handle;
}

void LinkClickedEvent::Remove(int handle) {
    // An unknown handle, the 0 of an empty handler included, matches nothing and leaves the list
    // as it is.
    std::erase_if(handlers_, [&](const auto& h) { return h.first == handle; });
}

void LinkClickedEvent::Raise(const std::string& linkId) const {
    // A handler removed during the run still gets this event, and one added during it first hears
    // the next.
    auto snapshot = handlers_;  // a handler may remove itself or others
    for (const auto& [handle, handler] : snapshot) (*handler)(linkId);
}

void ClickableTextHelper::Awake() { textComponent = GetComponent<ui::Text>(); }

void ClickableTextHelper::Start() { ChooseCamera(); }

void ClickableTextHelper::ChooseCamera() {
    // Cleared first, because the overlay case returns without setting a camera and must not keep
    // an earlier choice.
    mainCamera.Reset();
    host::GameObject* object = GetGameObject();
    ui::Canvas* nearest = object ? object->GetComponentInParent<ui::Canvas>() : nullptr;
    // The render mode is read from the root canvas, since the nearest one may be nested inside it.
    ui::Canvas* root = nearest ? nearest->RootCanvas() : nullptr;
    if (!root) {
        mainCamera = host::Camera::Main();
        return;
    }
    switch (root->renderMode) {
        case ui::RenderMode::ScreenSpaceOverlay: return;
        case ui::RenderMode::ScreenSpaceCamera:
            mainCamera = root->worldCamera ? root->worldCamera.Get() : host::Camera::Main();
            return;
        case ui::RenderMode::WorldSpace: mainCamera = host::Camera::Main(); return;
    }
}

void ClickableTextHelper::OnPointerClick(ui::PointerEventData& eventData) {
    ui::Text* text = textComponent.Get();
    if (!text) return;
    // Every canvas is drawn in screen space, so the screen position is the point to test whatever camera
    // was chosen.
    text->ForceMeshUpdate();
    // A tap beside every link gives no id, and no event is raised.
    std::optional<std::string> linkId = text->LinkAt(eventData.position);
    if (!linkId) return;
    OnLinkClicked.Raise(*linkId);
}

std::string ClickableTextHelper::LinkMarkup(const std::string& linkText, const std::string& linkId,
                                            const std::optional<std::string>& linkColor) {
    // Only a missing colour falls back to the palette; an empty string counts as given and goes
    // into the markup.
    const std::string color = linkColor ? *linkColor : std::string(KelvoColorPalette::Hex::Link);
    return "<link=\"" + linkId + "\"><u><color=" + color + ">" + linkText + "</color></u></link>";
}

std::string ClickableTextHelper::FormatTextWithLink(const std::string& beforeText, const std::string& linkText,
                                                    const std::string& linkId, const std::string& afterText,
                                                    const std::optional<std::string>& linkColor) {
    return beforeText + LinkMarkup(linkText, linkId, linkColor) + afterText;
}

}  // namespace kelvo_ui::UI::Auth
