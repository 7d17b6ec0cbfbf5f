// Masking addresses for log lines.
#include "online/auth/email_log_mask.h"

namespace kelvo_ui::Auth {

namespace {
// The first character, whole even when UTF-8 takes several bytes for it.
std::string FirstCharacter(std::string_view text) {
    size_t length = text.empty() ? 0 : 1;
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) ++length;
    return std::string(text.substr(0, length));
}
}  // namespace

std::string MaskEmailForLog(std::string_view email) {
    if (email.empty()) return {};
    auto at = email.rfind('@');
    if (at == std::string_view::npos) return FirstCharacter(email) + "***";
    return FirstCharacter(email.substr(0, at)) + "***@" + std::string(email.substr(at + 1));
}

}  // namespace kelvo_ui::Auth
