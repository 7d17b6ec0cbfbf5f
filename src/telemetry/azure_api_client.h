// The client of the app's own backend. For now it holds the escaping of JSON string values that every body
// written by hand goes through; the endpoints come with the backend client itself.
#pragma once

#include <string>
#include <string_view>

namespace kelvo_game_logic::Infrastructure::Logging {

class AzureApiClient {
public:
    AzureApiClient() = delete;

    // The text as the inside of a JSON string: backslash and double quote escaped, line feed, carriage
    // return and tab as \n \r \t, every other character below U+0020 as \u and four hex digits; everything
    // else, non-ASCII included, unchanged. The empty text (callers pass it for none) stays empty.
    static std::string EscapeJson(std::string_view text);
    // The same, appended to the output.
    static void AppendEscapedJson(std::string& out, std::string_view text);
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
