// Escaping of JSON string values.
#include "telemetry/azure_api_client.h"

namespace kelvo_game_logic::Infrastructure::Logging {

void AzureApiClient::AppendEscapedJson(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xF];
                } else {
                    out += c;
                }
        }
    }
}

std::string AzureApiClient::EscapeJson(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendEscapedJson(out, text);
    return out;
}

}  // namespace kelvo_game_logic::Infrastructure::Logging
