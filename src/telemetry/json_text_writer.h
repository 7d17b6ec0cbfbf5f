// Writes the compact JSON texts of the game history by hand: members in the order they are added, strings
// through the backend client's escaping, numbers in decimal, booleans as true or false.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "telemetry/azure_api_client.h"

namespace kelvo_game_logic::Infrastructure::Logging {

class JsonTextWriter {
public:
    JsonTextWriter& BeginObject() { return Open('{'); }
    JsonTextWriter& EndObject() { return Close('}'); }
    JsonTextWriter& BeginArray() { return Open('['); }
    JsonTextWriter& EndArray() { return Close(']'); }

    // A member's name; its value follows.
    JsonTextWriter& Name(std::string_view name) {
        Separate();
        text_ += '"';
        AzureApiClient::AppendEscapedJson(text_, name);
        text_ += "\":";
        afterName_ = true;
        return *this;
    }

    JsonTextWriter& String(std::string_view value) {
        Separate();
        text_ += '"';
        AzureApiClient::AppendEscapedJson(text_, value);
        text_ += '"';
        return *this;
    }
    JsonTextWriter& Number(int64_t value) {
        Separate();
        text_ += std::to_string(value);
        return *this;
    }
    JsonTextWriter& Null() {
        Separate();
        text_ += "null";
        return *this;
    }
    // A one-letter string from a UTF-16 unit (a suit letter), escaped as every other text.
    JsonTextWriter& Letter(char16_t unit) {
        Separate();
        text_ += '"';
        AzureApiClient::AppendEscapedJson(text_, unit);
        text_ += '"';
        return *this;
    }
    JsonTextWriter& Bool(bool value) {
        Separate();
        text_ += value ? "true" : "false";
        return *this;
    }

    JsonTextWriter& Member(std::string_view name, std::string_view value) { return Name(name).String(value); }
    JsonTextWriter& Member(std::string_view name, int64_t value) { return Name(name).Number(value); }
    JsonTextWriter& Member(std::string_view name, int32_t value) { return Name(name).Number(value); }
    JsonTextWriter& BoolMember(std::string_view name, bool value) { return Name(name).Bool(value); }

    const std::string& Text() const { return text_; }
    std::string Take() { return std::move(text_); }

private:
    JsonTextWriter& Open(char bracket) {
        Separate();
        text_ += bracket;
        first_ = true;
        return *this;
    }
    JsonTextWriter& Close(char bracket) {
        text_ += bracket;
        first_ = false;
        return *this;
    }
    // A comma before every value of an array or member of an object but the first; none after a name.
    void Separate() {
        if (afterName_) {
            afterName_ = false;
            return;
        }
        if (!first_) text_ += ',';
        first_ = false;
    }

    std::string text_;
    bool first_ = true;
    bool afterName_ = false;
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
