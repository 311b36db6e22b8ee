#include "core/read/mesh_faults.h"

#include <charconv>
#include <utility>

#include "core/numbers.h"

namespace meshmill {

std::string Decimal(std::uint64_t n) {
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

EConvertError LineFault(std::uint64_t line, std::string_view german, const char* english,
                        std::vector<std::string> values) {
    EConvertError error("Zeile " + Decimal(line) + ": " + std::string(german));
    error.SetEnglish(english, std::move(values));
    error.SetLine(line);
    return error;
}

EConvertError FileFault(std::string_view german, const char* english, std::vector<std::string> values) {
    EConvertError error(german);
    error.SetEnglish(english, std::move(values));
    return error;
}

EConvertError NumberFault(std::uint64_t line, std::string_view token) {
    // A message has at most 255 bytes: a long token is shown by its start.
    constexpr std::size_t Shown = 64;
    const std::string shown = token.size() > Shown ? std::string(token.substr(0, Shown)) + "..." : std::string(token);
    EConvertError error("Zeile " + Decimal(line) + ": " + NumberError(shown).Message());
    error.SetNumber(shown);
    error.SetLine(line);
    return error;
}

}  // namespace meshmill
