// MaskEmailForLog: an e-mail address as log lines may carry it: the first character of the local part,
// "***", "@" and the domain ("a***@example.org"). Log lines are uploaded, so no line holds a whole address.
#pragma once

#include <string>
#include <string_view>

namespace kelvo_ui::Auth {

// Without an "@": the first character and "***"; empty stays empty.
std::string MaskEmailForLog(std::string_view email);

}  // namespace kelvo_ui::Auth
