/*
 * Converts between Windows-1252 and UTF-8 by way of Unicode code points, with one table for both
 * directions: indexed by byte going out, searched by code point coming back. The table's entries
 * are distinct, so bytes turned into UTF-8 come back unchanged.
 */
#include "core/io/codepage.h"

namespace meshmill {

namespace {

// 0x80..0x9F; the rest of the code page equals Latin-1. Unassigned bytes keep their C1 value.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char AnsiOfUnicode(char32_t c) {
    // 0x80 to 0x9F must go through the table: U+0081 is found there at index 1, while U+0080 has
    // no entry and becomes "?".
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

char32_t UnicodeOfAnsi(unsigned char byte) noexcept {
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

std::string Utf8FromAnsi(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (unsigned char b : ansi) AppendUtf8(out, UnicodeOfAnsi(b));
    return out;
}

std::string AnsiFromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 4;
        // The mask keeps the lead's payload: for 0xE2 0x82 0xAC it leaves 2, the loop makes 0x82
        // and then 0x20AC, which becomes byte 0x80.
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        // A sequence cut off by the end fails here, before the loop reads past it.
        bool ok = extra < 4 && i + extra < utf8.size();
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            auto next = static_cast<unsigned char>(utf8[i + k]);
            ok = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!ok) {  // malformed: one "?" for the lead byte, resynchronise at the next byte
            out += '?';
            ++i;
            continue;
        }
        out += AnsiOfUnicode(c);
        i += extra + 1;
    }
    return out;
}

}  // namespace meshmill
