// AccountError: a refusal of the account service, with its error name, number, HTTP status, a fixed message
// and per-field details. Messages never quote the input.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvo::server::accounts {

enum class AccountErrorCode {
    InvalidParams = 1000,
    AccountNotFound = 1001,
    EmailAddressNotAvailable = 1006,
    NameNotAvailable = 1058,
    NotAuthenticated = 1074,
    InternalServerError = 1110,
    ServiceUnavailable = 1123,
    InvalidEmailOrPassword = 1142,
    CustomIdNotAvailable = 1183,
    TooManyRequests = 1199,
    EmailNotVerified = 1300,
    RequestTooLarge = 1301,
    NotFound = 1302,
};

std::string ErrorName(AccountErrorCode code);
int HttpStatusOf(AccountErrorCode code);
std::string FixedMessage(AccountErrorCode code);

class AccountError : public std::runtime_error {
public:
    using Details = std::map<std::string, std::vector<std::string>>;

    explicit AccountError(AccountErrorCode code, Details details = {});
    // InvalidParams naming one field.
    static AccountError Field(const std::string& field, const std::string& text);

    AccountErrorCode Code() const { return code_; }
    const Details& FieldDetails() const { return details_; }
    // Seconds for "Retry-After" (TooManyRequests).
    std::optional<int> RetryAfterSeconds;

    // {httpCode, error, errorCode, errorMessage, errorDetails}
    nlohmann::json ToJson() const;

private:
    AccountErrorCode code_;
    Details details_;
};

}  // namespace kelvo::server::accounts
