#include "core/write/colors.h"

#include <algorithm>

namespace meshmill {

namespace {

bool IsColorChar(char c) noexcept {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

}  // namespace

// A piece longer than ParseNumber examines is refused: its unexamined rest could be anything. So is
// a mantissa without a digit ("." or "-.e5"): POV-Ray reads no number there.
ShortLine ColorText(std::string_view text) {
    PointScope scope;
    ShortLine color;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        std::string_view piece = text.substr(i, end - i);
        std::string_view mantissa = piece.substr(0, piece.find_first_of("eE"));
        bool plain = piece.size() <= 63 && std::all_of(piece.begin(), piece.end(), IsColorChar) &&
                     mantissa.find_first_of("0123456789") != std::string_view::npos;
        if (!plain) throw NumberError(piece);
        ParseNumber(piece);
        if (!color.Empty()) color += ',';
        color += piece;
        i = end;
    }
    return color;
}

ShortLine ColorOfFractions(Extended red, Extended green, Extended blue) {
    PointScope scope;
    ShortLine color = FormatNumber(red, "0.0000");
    color += ',';
    color += FormatNumber(green, "0.0000");
    color += ',';
    color += FormatNumber(blue, "0.0000");
    return color;
}

}  // namespace meshmill
