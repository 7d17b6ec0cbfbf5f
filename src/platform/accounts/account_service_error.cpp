// Text forms of account-service errors.
#include "platform/accounts/account_service_error.h"

namespace kelvo::platform::accounts {

// Joins values with commas and keys with "; ": Email [a, b] and Name [c] give "Email:a,b; Name:c".
// Absent details give an empty string.
std::string AccountServiceError::FlattenedDetails() const {
    std::string text;
    if (!ErrorDetails) return text;
    bool first = true;
    for (const auto& [key, values] : *ErrorDetails) {
        if (!first) text += "; ";
        first = false;
        text += key + ":";
        for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + values[i];
    }
    return text;
}

// Prefers the name and falls back to the number: "HTTP 404 1000: text (Email:a)". The brackets are
// dropped when there are no details.
std::string AccountServiceError::GenerateErrorReport() const {
    std::string report = "HTTP " + std::to_string(HttpCode) + " " +
                         (ErrorName ? *ErrorName : std::to_string(ErrorCode)) + ": " + ErrorMessage;
    std::string details = FlattenedDetails();
    if (!details.empty()) report += " (" + details + ")";
    return report;
}

}  // namespace kelvo::platform::accounts
