// AccountError: a refusal of the account service with its fixed texts.
#include "server/accounts/account_error.h"

namespace kelvo::server::accounts {

// Maps an error code to the three things a client sees, its name, HTTP status and fixed message,
// and packs them with the per-field details into one JSON body. The three functions are separate
// switches over the same codes, so a new code needs a look at each of them. This one gives the
// name, which is also the exception's what() text; a value outside the enumeration ends in the
// last return.
std::string ErrorName(AccountErrorCode code) {
    switch (code) {
        case AccountErrorCode::InvalidParams: return "InvalidParams";
        case AccountErrorCode::AccountNotFound: return "AccountNotFound";
        case AccountErrorCode::EmailAddressNotAvailable: return "EmailAddressNotAvailable";
        case AccountErrorCode::NameNotAvailable: return "NameNotAvailable";
        case AccountErrorCode::NotAuthenticated: return "NotAuthenticated";
        case AccountErrorCode::InternalServerError: return "InternalServerError";
        case AccountErrorCode::ServiceUnavailable: return "ServiceUnavailable";
        case AccountErrorCode::InvalidEmailOrPassword: return "InvalidEmailOrPassword";
        case AccountErrorCode::CustomIdNotAvailable: return "CustomIdNotAvailable";
        case AccountErrorCode::TooManyRequests: return "TooManyRequests";
        case AccountErrorCode::EmailNotVerified: return "EmailNotVerified";
        case AccountErrorCode::RequestTooLarge: return "RequestTooLarge";
        case AccountErrorCode::NotFound: return "NotFound";
    }
    return "InternalServerError";
}

// Several codes share a status, so clients have to tell them apart by name or number.
// AccountNotFound, for one, takes the default 400, while 404 belongs to NotFound.
int HttpStatusOf(AccountErrorCode code) {
    switch (code) {
        case AccountErrorCode::InvalidEmailOrPassword:
        case AccountErrorCode::NotAuthenticated:
            return 401;
        case AccountErrorCode::EmailNotVerified: return 403;
        case AccountErrorCode::NotFound: return 404;
        case AccountErrorCode::RequestTooLarge: return 413;
        case AccountErrorCode::TooManyRequests: return 429;
        case AccountErrorCode::InternalServerError: return 500;
        // The front retries a sign-in on 400 with this code, so the status is exactly 400.
        case AccountErrorCode::ServiceUnavailable: return 400;
        default: return 400;
    }
}

// The text depends on the code alone; anything specific to a request belongs in the details.
std::string FixedMessage(AccountErrorCode code) {
    switch (code) {
        case AccountErrorCode::InvalidParams: return "Invalid input parameters";
        case AccountErrorCode::AccountNotFound: return "Account not found";
        case AccountErrorCode::EmailAddressNotAvailable: return "Email address not available";
        case AccountErrorCode::NameNotAvailable: return "Name not available";
        case AccountErrorCode::NotAuthenticated: return "This request needs a valid session ticket";
        case AccountErrorCode::InternalServerError: return "Internal server error";
        case AccountErrorCode::ServiceUnavailable: return "The service is temporarily unavailable";
        case AccountErrorCode::InvalidEmailOrPassword: return "Invalid email address or password";
        case AccountErrorCode::CustomIdNotAvailable: return "Custom id not available";
        case AccountErrorCode::TooManyRequests: return "Too many requests";
        case AccountErrorCode::EmailNotVerified: return "The account has no confirmed email address";
        case AccountErrorCode::RequestTooLarge: return "Request body too large";
        case AccountErrorCode::NotFound: return "Not found";
    }
    // Reached by a value that matches no case, such as a number cast to the enumeration.
    return "Internal server error";
}

AccountError::AccountError(AccountErrorCode code, Details details)
    : std::runtime_error(ErrorName(code)), code_(code), details_(std::move(details)) {}

// Field("Email", "too long") gives InvalidParams with the details {"Email": ["too long"]}.
AccountError AccountError::Field(const std::string& field, const std::string& text) {
    return AccountError(AccountErrorCode::InvalidParams, Details{{field, {text}}});
}

// For that example the body holds httpCode 400, error "InvalidParams", errorCode 1000, the fixed
// message and the details. RetryAfterSeconds is not part of it, since it is meant for a header.
nlohmann::json AccountError::ToJson() const {
    // Starts as an object so that an error without details gives {} and not null.
    nlohmann::json details = nlohmann::json::object();
    for (const auto& [field, texts] : details_) details[field] = texts;
    return nlohmann::json{{"httpCode", HttpStatusOf(code_)},
                          {"error", ErrorName(code_)},
                          {"errorCode", static_cast<int>(code_)},
                          {"errorMessage", FixedMessage(code_)},
                          {"errorDetails", details}};
}

}  // namespace kelvo::server::accounts
