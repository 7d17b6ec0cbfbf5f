// How serious a message is, for the value record that carries one.
#pragma once

#include <string>

namespace kelvo_ui {

enum class MessageSeverity : int { Info = 0, Warning = 1, Error = 2 };

inline std::string ToString(MessageSeverity severity) {
    switch (severity) {
        case MessageSeverity::Info: return "Info";
        case MessageSeverity::Warning: return "Warning";
        case MessageSeverity::Error: return "Error";
    }
    return std::to_string(static_cast<int>(severity));
}

}  // namespace kelvo_ui
