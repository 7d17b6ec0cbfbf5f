// A one-line text field: a character limit (counted in 16-bit text units), a password mode, a
// placeholder shown while empty, a caret, typing, backspace and delete, paste, and the change and
// end-of-edit events. It takes typed text while it is selected and active for input.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_event.h"

namespace kelvo::platform::ui {

class InputField final : public host::Cloneable<InputField, Selectable>, public IPointerClickHandler {
public:
    enum class ContentType { Standard, Password };

    host::Ref<Text> textComponent;
    host::Ref<Graphic> placeholder;
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;

    InputField() = default;
    InputField(const InputField& other)
        : Cloneable(other), textComponent(other.textComponent), placeholder(other.placeholder), text_(other.text_),
          characterLimit_(other.characterLimit_), contentType_(other.contentType_) {}

    const std::string& GetText() const { return text_; }
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    int CharacterLimit() const { return characterLimit_; }
    void SetCharacterLimit(int limit);  // 0: none
    ContentType GetContentType() const { return contentType_; }
    void SetContentType(ContentType type) {
        contentType_ = type;
        UpdateDisplay();
    }

    bool IsFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();
    // The caret, in code points from the start.
    int CaretPosition() const { return caret_; }
    void SetCaretPosition(int position);

    // Editing at the caret, as typing does; each keeps the limit and raises the change event.
    void Type(std::string_view utf8);
    void Paste(std::string_view utf8);
    void Backspace();
    void DeleteForward();

    // What the text component shows: the text, or one "*" per code point in password mode.
    std::string DisplayText() const;
    static size_t Utf16Length(std::string_view utf8);

    void OnPointerClick(PointerEventData& data) override;
    void OnSelect() override { ActivateInputField(); }
    void OnDeselect() override;
    void RemapReferences(const host::ReferenceRemap& remap) override {
        Selectable::RemapReferences(remap);
        remap.Remap(textComponent);
        remap.Remap(placeholder);
    }

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    void Replace(std::string text, bool notify);
    void UpdateDisplay();
    // A thin bar at the caret, blinking on the unscaled clock while the field takes typing.
    void UpdateCaretBar();
    host::Ref<host::GameObject> caretBar_;
    std::string text_;
    int characterLimit_ = 0;
    ContentType contentType_ = ContentType::Standard;
    bool focused_ = false;
    int caret_ = 0;
};

}  // namespace kelvo::platform::ui
