// Turns a tap on a link inside a rich text into an event carrying the link's id, and writes the markup of
// such a link. Sits on the text's own scene object.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/camera.h"
#include "platform/host/component.h"
#include "platform/host/ref.h"
#include "platform/ui/pointer_handlers.h"
#include "platform/ui/text.h"

namespace kelvo_ui::UI::Auth {

// An event with the tapped link's id; handlers run in the order they were added and may remove themselves
// while it runs.
class LinkClickedEvent {
public:
    using Handler = std::function<void(const std::string&)>;
    // Returns a handle for Remove (0 for an empty handler, which is not added).
    int Add(Handler handler);
    void Remove(int handle);
    void Raise(const std::string& linkId) const;
    size_t Count() const { return handlers_.size(); }

private:
    std::vector<std::pair<int, std::shared_ptr<Handler>>> handlers_;
    int nextHandle_ = 1;
};

class ClickableTextHelper final : public kelvo::platform::host::Component,
                                  public kelvo::platform::ui::IPointerClickHandler {
public:
    // The rich text on the same object, taken when the object wakes.
    kelvo::platform::host::Ref<kelvo::platform::ui::Text> textComponent;
    // The camera the tap is mapped through, chosen when the object starts (none for an overlay canvas).
    kelvo::platform::host::Ref<kelvo::platform::host::Camera> mainCamera;

    LinkClickedEvent OnLinkClicked;

    void OnPointerClick(kelvo::platform::ui::PointerEventData& eventData) override;

    // beforeText, the link (underlined, coloured; none: the palette's link colour) and afterText.
    static std::string FormatTextWithLink(const std::string& beforeText, const std::string& linkText,
                                          const std::string& linkId, const std::string& afterText,
                                          const std::optional<std::string>& linkColor = std::nullopt);
    // The markup of the link alone.
    static std::string LinkMarkup(const std::string& linkText, const std::string& linkId,
                                  const std::optional<std::string>& linkColor = std::nullopt);

    // Chooses the camera for the canvas the object lies in (also run when the object starts).
    void ChooseCamera();

protected:
    void Awake() override;
    void Start() override;
};

}  // namespace kelvo_ui::UI::Auth
