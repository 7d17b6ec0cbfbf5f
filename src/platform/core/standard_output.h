// The process's standard output as one small writer: the bots' diagnostic dumps and the search trace go
// here rather than to the engine log. Writes are whole (one text at a time, under a lock, so lines from two
// threads never interleave), and a test can capture what was written instead of letting it reach stdout.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kelvo::platform {

class StandardOutput {
public:
    StandardOutput() = delete;

    static void Write(std::string_view text);
    // The text and one line break.
    static void WriteLine(std::string_view text);
};

// While it lives, everything written to StandardOutput is kept here instead of reaching stdout. Captures
// nest: the innermost one receives the text.
class StandardOutputCapture {
public:
    StandardOutputCapture();
    ~StandardOutputCapture();
    StandardOutputCapture(const StandardOutputCapture&) = delete;
    StandardOutputCapture& operator=(const StandardOutputCapture&) = delete;

    std::string Text() const;
    bool Contains(std::string_view substring) const;
    void Clear();

private:
    friend class StandardOutput;
    struct Store {
        mutable std::mutex mutex;
        std::string text;
    };
    std::shared_ptr<Store> store_;
    StandardOutputCapture* previous_;
};

}  // namespace kelvo::platform
