#pragma once
// Windows-1252, the single-byte code page of every text inside the core, to and from UTF-8.

#include <string>
#include <string_view>

namespace meshmill {

// Every byte maps to one character; the five unassigned bytes map to U+0081, U+008D, ... as C1.
std::string Utf8FromAnsi(std::string_view ansi);

// Characters without a Windows-1252 byte, and malformed UTF-8, become "?".
std::string AnsiFromUtf8(std::string_view utf8);

// The Unicode code point of one Windows-1252 byte.
char32_t UnicodeOfAnsi(unsigned char byte) noexcept;

}  // namespace meshmill
