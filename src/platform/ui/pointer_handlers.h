// What components implement to hear taps and selection: pointer down, up and click (down and up on the
// same object), scrolling, and being selected or deselected. Events go to the first object up the
// hierarchy from the hit graphic that has an enabled handler of the kind.
#pragma once

#include "platform/host/game_object.h"
#include "platform/host/vector2.h"

namespace kelvo::platform::ui {

struct PointerEventData {
    host::Vector2 position;
    host::Vector2 pressPosition;
    host::Vector2 scrollDelta;
    host::GameObject* hitObject = nullptr;    // the graphic's object under the pointer
    host::GameObject* pressObject = nullptr;  // the handler that took the press
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& data) = 0;
};
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() = 0;
};
class IDeselectHandler {
public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect() = 0;
};

}  // namespace kelvo::platform::ui
