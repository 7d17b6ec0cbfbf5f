// A plain record, in the preferences, that the user accepted a given version of the legal terms and when.
// It guards nothing: no screen calls it yet.
#pragma once

#include <cstdint>
#include <string>

namespace kelvo_ui {

class LicenseManager {
public:
    LicenseManager() = delete;

    // False for a blank id; otherwise whether the stored version is exactly this one.
    static bool HasAccepted(const std::string& versionId);
    // Ignored for a blank id; otherwise stores the id and the current UTC time in milliseconds, and saves.
    static void Accept(const std::string& versionId);
    // The stored id, or empty text.
    static std::string GetAcceptedVersion();
    // The stored time, or 0 when it is absent or not a number.
    static int64_t GetAcceptedAtUtcMs();
};

}  // namespace kelvo_ui
