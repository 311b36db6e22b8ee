#pragma once
// The union form's text of what mesh2 writes compactly, for tests that check both forms describe
// the same triangles.

#include <string>
#include <string_view>

namespace meshmill::test {

// The "0.0000" text of a compact number ("-.25" gives "-0.2500", "12" "12.0000"); the long form
// as it is.
inline std::string FourDecimals(std::string_view number) {
    if (number.find('E') != std::string_view::npos) return std::string(number);
    const bool negative = number.starts_with('-');
    if (negative) number.remove_prefix(1);
    const std::size_t point = number.find('.');
    std::string integer(number.substr(0, point)), decimals;
    if (point != std::string_view::npos) decimals = number.substr(point + 1);
    if (integer.empty()) integer = "0";
    decimals.resize(4, '0');
    return (negative ? "-" : "") + integer + "." + decimals;
}

// " < X, Y, Z >" as the union form writes the compact vector "<x,y,z>".
inline std::string UnionVector(std::string_view compact) {
    std::string text = " < ";
    compact = compact.substr(1, compact.find('>') - 1);
    for (std::size_t comma; (comma = compact.find(',')) != std::string_view::npos; compact.remove_prefix(comma + 1))
        text += FourDecimals(compact.substr(0, comma)) + ", ";
    return text + FourDecimals(compact) + " >";
}

}  // namespace meshmill::test
