// A label of our own screens that shows one of our texts in the current locale, and again whenever the
// locale changes, also while it is hidden; its right-to-left flag follows the locale too.
#pragma once

#include "presentation/messages/ui_text.h"
#include "platform/host/component.h"
#include "platform/host/ref.h"
#include "platform/ui/text.h"

namespace kelvo_ui {

class LocalizedLabel final : public kelvo::platform::host::Component {
public:
    // Puts the component beside the text and shows the key's text at once.
    static LocalizedLabel* Attach(kelvo::platform::ui::Text* text, UiTextKey key);

    kelvo::platform::host::Ref<kelvo::platform::ui::Text> text;
    UiTextKey key = UiTextKey::Table_Bid;

    void Refresh();

protected:
    void Awake() override;
    void OnEnable() override { Refresh(); }
    void OnDestroy() override;

private:
    int localeHandle_ = 0;
};

}  // namespace kelvo_ui
