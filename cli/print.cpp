/*
 * Writes the tool's texts to a stream and reports whether the stream took every byte. PrintLine
 * passes its text through EscapeControls only when the stream is a terminal and then adds the line
 * end; PrintFixed writes its text as it stands.
 */
#include "cli/print.h"

#include <unistd.h>

namespace meshmill::cli {

namespace {

bool Write(std::FILE* to, std::string_view bytes) {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), to) == bytes.size();
}

void AppendEscape(std::string& out, unsigned char byte) {
    constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

}  // namespace

std::string EscapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, since plain char may be signed: bytes from 0x80 up would then be negative,
        // pass the test below 0x20 and be escaped, which would break every non-ASCII letter.
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            AppendEscape(out, byte);
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            AppendEscape(out, static_cast<unsigned char>(text[++i]));  // a C1 control, by its code point
        } else {
            out += text[i];
        }
    }
    return out;
}

bool PrintLine(std::FILE* to, std::string_view text) {
    const bool written = ::isatty(::fileno(to)) == 1 ? Write(to, EscapeControls(text)) : Write(to, text);
    return written && std::fputc('\n', to) != EOF;
}

bool PrintFixed(std::FILE* to, std::string_view text) { return Write(to, text); }

}  // namespace meshmill::cli
