#pragma once
// The error classes of the conversion core. Messages are single-byte Windows-1252 texts of at most
// 255 bytes; whoever shows them converts them (the window, the batch tool).

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Marks an English message format of the core for the batch tool's catalogue; the text is unchanged.
#define N_(text) text

namespace meshmill {

// What went wrong, for a front end that words a fault itself; Message() stays the window's text.
enum class Fault {
    Other,       // only Message() tells
    System,      // a system call failed: SystemError() is its errno
    SameFile,    // the output is the input
    BadNumber,   // Token() is no number; Line() where it stands, 0 when unknown
};

// Which of a run's files a fault belongs to.
enum class FileRole { Unknown, Input, Output };

class Exception : public std::exception {
public:
    explicit Exception(std::string_view message) : message_(message.substr(0, 255)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    Fault Kind() const noexcept { return kind_; }
    FileRole Role() const noexcept { return role_; }
    int SystemError() const noexcept { return systemError_; }
    std::uint64_t Line() const noexcept { return line_; }
    const std::string& Token() const noexcept { return token_; }

    void SetSystemError(int err) noexcept {
        kind_ = Fault::System;
        systemError_ = err;
    }
    void SetKind(Fault kind) noexcept { kind_ = kind; }
    // Only the first role given counts: the innermost caller knows best.
    void SetRole(FileRole role) noexcept {
        if (role_ == FileRole::Unknown) role_ = role;
    }
    void SetNumber(std::string_view token) {
        kind_ = Fault::BadNumber;
        token_ = token;
    }
    void SetLine(std::uint64_t line) noexcept { line_ = line; }
    // The English form of a fault the kind does not tell: format with "%s" places, filled in
    // order by values (Windows-1252, like Message()). Null when there is none.
    const char* EnglishFormat() const noexcept { return englishFormat_; }
    const std::vector<std::string>& EnglishValues() const noexcept { return englishValues_; }
    void SetEnglish(const char* format, std::vector<std::string> values) {
        englishFormat_ = format;
        englishValues_ = std::move(values);
    }

private:
    std::string message_;
    Fault kind_ = Fault::Other;
    FileRole role_ = FileRole::Unknown;
    int systemError_ = 0;
    std::uint64_t line_ = 0;
    std::string token_;
    const char* englishFormat_ = nullptr;
    std::vector<std::string> englishValues_;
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
