// A label that follows the locale.
#include "presentation/localization/localized_label.h"

#include "presentation/localization/localization_manager.h"
#include "presentation/messages/message_provider.h"
#include "platform/host/game_object.h"

namespace kelvo_ui {

// Ties a text component to a key: Attach fills the fields and draws once, and the subscription
// made in Awake redraws on each locale change until OnDestroy.
LocalizedLabel* LocalizedLabel::Attach(kelvo::platform::ui::Text* text, UiTextKey key) {
    if (!text) return nullptr;
    auto* label = text->GetGameObject()->AddComponent<LocalizedLabel>();
    label->text = text;
    label->key = key;
    label->Refresh();
    return label;
}

void LocalizedLabel::Awake() {
    localeHandle_ = MessageProvider::OnLocaleChanged().Add([this] { Refresh(); });
}

void LocalizedLabel::OnDestroy() {
    // The callback captures this, so it must not outlive the component. Zero stands for no
    // subscription.
    if (localeHandle_ != 0) MessageProvider::OnLocaleChanged().Remove(localeHandle_);
    localeHandle_ = 0;
}

void LocalizedLabel::Refresh() {
    kelvo::platform::ui::Text* label = text.Get();
    // Also covers a refresh that comes before Attach has set the text.
    if (!label) return;
    label->SetRightToLeftText(LocalizationManager::IsRTL());
    label->SetText(UiText::Get(key));
}

}  // namespace kelvo_ui
