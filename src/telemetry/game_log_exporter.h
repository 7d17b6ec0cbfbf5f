// The buffer of log lines meant for the backend in batches. It holds the marker lines that other parts add
// (the bots after each card they play) and whatever text is appended to it; it does not capture the engine
// log and sends nothing itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvo_infrastructure::Logging {

class GameLogExporter {
public:
    GameLogExporter() = delete;

    // Appends "[HH:mm:ss.fff] [MARKER] {message}" (local time); a message with line breaks becomes several
    // lines, only the first stamped. Safe on any thread; never fails for its caller.
    static void WriteMarker(std::string_view message);
    // Splits the text into lines (CR LF, CR and LF all break) and appends each, empty ones included.
    static void AppendBufferedMessage(std::string_view text);
    static void AppendBufferedLine(std::string_view line);

    // A copy of the buffered lines, oldest first.
    static std::vector<std::string> BufferedLines();
    // Empties the buffer. For test fixtures.
    static void Reset();
};

}  // namespace kelvo_infrastructure::Logging
