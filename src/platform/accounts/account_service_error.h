// AccountServiceError: a failed account-service request as the service client reports it: the HTTP status,
// the service's error code with its name when it has one, the message and the details by field. Requests
// that never reached the service are reported in this same form (see AccountServiceClient).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvo::platform::accounts {

struct AccountServiceError {
    // The service's own codes that the app's client reports itself.
    static constexpr int ServiceUnavailableCode = 1123;
    static constexpr const char* ServiceUnavailableName = "ServiceUnavailable";

    int HttpCode = 0;
    int ErrorCode = 0;
    std::optional<std::string> ErrorName;
    std::string ErrorMessage;
    std::optional<std::map<std::string, std::vector<std::string>>> ErrorDetails;

    // The details as one line: "key:value,value; key:value"; empty without details.
    std::string FlattenedDetails() const;
    // Status, name, message and details for a log line; never the request, the answer's body or a ticket.
    std::string GenerateErrorReport() const;
};

}  // namespace kelvo::platform::accounts
