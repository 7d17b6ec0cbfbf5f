// The texts of our own screens that the message catalogue has no key for (the table's captions and
// buttons, the hold-to-kick countdown) and the transport failures of our account client as the banner
// shows them. They follow the catalogue's locale: each locale's texts are a file "Localization/Interface/"
// followed by the locale code, in the catalogue's file format, with the built-in English texts behind any
// text the file lacks. Kept apart from the message keys so that list stays as the catalogue defines it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo_ui {

enum class UiTextKey : int {
    Table_ShowAllCards,
    Table_Autoplay,
    Table_LastTrick,
    Table_ScoreCaption,
    Table_CopyGame,
    Table_Bid,
    Table_Sing,
    Room_KickCountdown,
    Service_Unreachable,
    Service_NotAvailable,
    Service_NoAnswerInTime,
    Service_SecureConnectionFailed,
    Service_InvalidAddress,
    Service_InsecureAddress,
    Service_UnreadableAnswer,
    Service_OperationTimedOut,
};
inline constexpr int UiTextKeyCount = 16;

class UiText {
public:
    // The text in the catalogue's current locale, else the English one.
    static std::string Get(UiTextKey key);
    static const std::map<UiTextKey, std::string>& English();

    static std::string_view Name(UiTextKey key);
    static std::optional<UiTextKey> TryParse(std::string_view name);

    // A failure message as the user reads it: one of our account client's transport texts (the English
    // text of a Service_ key, its placeholders standing for any text) in the current locale with the same
    // values; any other message, such as one the service wrote, unchanged.
    static std::string ServiceMessage(std::string_view message);

    // Forgets the loaded locale files. For test fixtures.
    static void Reset();
};

}  // namespace kelvo_ui
