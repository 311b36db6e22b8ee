#pragma once
// The text of OBJ and MTL statements: words between blanks, a comment from a '#' that starts a word,
// and the folder that relative file names of a statement start from.

#include <string>
#include <string_view>

namespace meshmill::obj {

constexpr bool IsBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The line without its comment: from a '#' at its start or after a blank on.
inline std::string_view WithoutComment(std::string_view line) noexcept {
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || IsBlank(line[i - 1]))) return line.substr(0, i);
    return line;
}

inline std::string_view Trimmed(std::string_view text) noexcept {
    std::size_t start = 0, end = text.size();
    while (start < end && IsBlank(text[start])) ++start;
    while (end > start && IsBlank(text[end - 1])) --end;
    return text.substr(start, end - start);
}

// Splits a statement into words at blanks.
class Words {
public:
    explicit Words(std::string_view line) noexcept : line_(line) {}
    std::string_view Next() noexcept {
        while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
        const std::size_t start = pos_;
        while (pos_ < line_.size() && !IsBlank(line_[pos_])) ++pos_;
        return line_.substr(start, pos_ - start);
    }
    // What follows the last word taken, without its leading and trailing blanks.
    std::string_view Rest() const noexcept { return Trimmed(line_.substr(pos_)); }

private:
    std::string_view line_;
    std::size_t pos_ = 0;
};

// The folder part of a path, with its slash ("models/" of "models/a.obj"); empty for none.
inline std::string FolderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// A file name of a statement, relative to folder unless absolute. Files written on Windows name
// their folders with backslashes, which become slashes.
inline std::string Resolved(std::string_view folder, std::string_view name) {
    std::string path(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    return path.starts_with('/') ? path : std::string(folder) + path;
}

}  // namespace meshmill::obj

#include <cstdint>

#include "core/lines.h"

namespace meshmill::obj {

// The statements of a file: its lines, a line that ends in a backslash joined with the next, a
// UTF-8 byte order mark at the start dropped. Line() is the file's line where a statement starts.
class Statements {
public:
    // copied: every line is copied out of the input's buffer (for the reference path, which reads
    // its tokens without the line view's slack).
    Statements(LineFile& input, bool copied) : input_(input), copied_(copied) {}

    // The next statement, valid until the next call, with LineFile::ViewSlack readable bytes
    // after it; false at the end.
    bool Next(std::string_view& statement) {
        if (input_.AtTextEnd()) return false;
        line_ = ++read_;
        std::string_view text = Read();
        if (line_ == 1 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        if (!Continued(text)) {
            statement = text;
            return true;
        }
        joined_.assign(text);
        for (bool more = true; more && !input_.AtTextEnd();) {
            ++read_;
            std::string_view next = Read();
            more = Continued(next);
            joined_.append(next);
        }
        const std::size_t size = joined_.size();
        joined_.append(LineFile::ViewSlack, '\0');
        statement = std::string_view(joined_).substr(0, size);
        return true;
    }
    std::uint64_t Line() const noexcept { return line_; }

private:
    std::string_view Read() {
        if (!copied_) return input_.ReadTextView();
        input_.ReadText(copy_);
        const std::size_t size = copy_.size();
        copy_.append(LineFile::ViewSlack, '\0');
        return std::string_view(copy_).substr(0, size);
    }
    // Whether text ends in a backslash (blanks after it allowed), which it then loses.
    static bool Continued(std::string_view& text) noexcept {
        std::size_t end = text.size();
        while (end > 0 && IsBlank(text[end - 1])) --end;
        if (end == 0 || text[end - 1] != '\\') return false;
        text = text.substr(0, end - 1);
        return true;
    }

    LineFile& input_;
    bool copied_;
    std::string copy_, joined_;
    std::uint64_t line_ = 0, read_ = 0;
};

}  // namespace meshmill::obj
