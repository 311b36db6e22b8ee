#pragma once
// The error classes of the conversion core. Messages are single-byte Windows-1252 texts of at most
// 255 bytes; whoever shows them converts them (the window, the batch tool).

#include <exception>
#include <string>
#include <string_view>

namespace meshmill {

class Exception : public std::exception {
public:
    explicit Exception(std::string_view message) : message_(message.substr(0, 255)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A failed file operation. Code is the failure's number; the message is chosen by it.
class EInOutError : public Exception {
public:
    explicit EInOutError(int code);
    // A system failure that the code table does not name: the general text with the system's number.
    EInOutError(int code, std::string_view message) : Exception(message), code_(code) {}
    int Code() const noexcept { return code_; }
    // The file whose opening failed, as it was named; empty for every other failure. The message
    // leaves it out (the window shows the message as it always did); a caller may name it.
    const std::string& File() const noexcept { return file_; }
    void SetFile(std::string_view name) { file_ = name; }

    // The message that belongs to a code: one of the table's texts, else "I/O-Fehler <code>".
    static std::string MessageFor(int code);

private:
    int code_;
    std::string file_;
};

// A number token that is no number, or lies beyond the extended range.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace meshmill
