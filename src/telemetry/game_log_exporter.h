// The buffer of log lines meant for the backend in batches. It holds the marker lines that other parts add
// (the bots after each card they play, the table at the start of a game) and whatever text is appended to
// it. The capture has its start and stop calls in place (a game's start, the app's quit); for now they only
// keep whether it runs and the kind of game, and nothing is captured or sent yet.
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

    // Starts the capture once; a second call while it runs does nothing. isLocal tells a local game from an
    // online one.
    static void Initialize(bool isLocal);
    // Stops the capture (the final upload goes here); nothing when it does not run.
    static void Shutdown();
    static bool IsInitialized();
    // The kind of game the running capture was started for (false when it does not run).
    static bool IsLocalGame();

    // A copy of the buffered lines, oldest first.
    static std::vector<std::string> BufferedLines();
    // Empties the buffer and stops the capture. For test fixtures.
    static void Reset();
};

}  // namespace kelvo_infrastructure::Logging
