/*
 * Builds finished error objects and returns them; nothing is thrown here. The German text is fixed
 * at construction, while the English format with its values and the line are added afterwards.
 * NumberFault takes its reason from NumberError, giving it the shortened token.
 */
#include "core/read/mesh_faults.h"

#include <charconv>
#include <utility>

#include "core/numbers.h"

namespace meshmill {

std::string Decimal(std::uint64_t n) {
    // The largest value has 20 digits, so 24 bytes are enough; to_chars writes no terminator,
    // hence the end pointer it returns.
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

std::string Shown(std::string_view text) {
    constexpr std::size_t Most = 64;
    return text.size() > Most ? std::string(text.substr(0, Most)) + "..." : std::string(text);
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
    const std::string shown = Shown(token);
    EConvertError error("Zeile " + Decimal(line) + ": " + NumberError(shown).Message());
    error.SetNumber(shown);
    error.SetLine(line);
    return error;
}

}  // namespace meshmill
