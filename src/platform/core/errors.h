// The small exception family the whole app raises: each carries the system's own message text unchanged,
// so a caller that embeds e.what() in a log line writes exactly that text.
#pragma once

#include <stdexcept>
#include <string>

namespace kelvo::platform {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// A wrong argument. The parameter name is kept apart so that the message stays exactly as written.
class ArgumentException : public Exception {
public:
    explicit ArgumentException(const std::string& message, std::string paramName = {})
        : Exception(message), paramName_(std::move(paramName)) {}
    const std::string& ParamName() const { return paramName_; }

private:
    std::string paramName_;
};

// A required argument that is absent; the message names the parameter.
class ArgumentNullException : public ArgumentException {
public:
    explicit ArgumentNullException(const std::string& paramName)
        : ArgumentException("Value cannot be null. (Parameter '" + paramName + "')", paramName) {}
    ArgumentNullException(const std::string& paramName, const std::string& message)
        : ArgumentException(message, paramName) {}
};

class ArgumentOutOfRangeException : public ArgumentException {
public:
    explicit ArgumentOutOfRangeException(const std::string& paramName, const std::string& message)
        : ArgumentException(message, paramName) {}
};

class InvalidOperationException : public Exception {
public:
    using Exception::Exception;
};

class InvalidDataException : public Exception {
public:
    using Exception::Exception;
};

class NotSupportedException : public Exception {
public:
    using Exception::Exception;
};

// Text that does not have the expected shape (a number, a date, a format string).
class FormatException : public Exception {
public:
    using Exception::Exception;
};

// A reader that ran out of bytes.
class EndOfStreamException : public Exception {
public:
    explicit EndOfStreamException(const std::string& message = "Unable to read beyond the end of the stream.")
        : Exception(message) {}
};

}  // namespace kelvo::platform
