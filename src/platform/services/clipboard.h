// The system clipboard: SDL's while the video subsystem runs (the desktop's, or SDL's own copy where the
// video driver has none, as offscreen), else a copy kept in the process, so headless code can copy too.
#pragma once

#include <string>

namespace kelvo::platform::services {

class Clipboard {
public:
    static void SetText(const std::string& text);
    static std::string GetText();
    static void Reset();  // empties the process's copy
};

}  // namespace kelvo::platform::services
