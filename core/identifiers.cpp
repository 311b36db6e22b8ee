/*
 * Builds an identifier in two steps: IdentifierBase maps the name byte by byte and trims it,
 * keeping no state, then IdentifierTable::Make numbers that base until the table does not hold it.
 * Names that reduce to the same base are thus told apart by number, in the order they are asked
 * for.
 */
#include "core/identifiers.h"

#include <string_view>

namespace meshmill {

namespace {

// Plain letters for Windows-1252 0xC0 to 0xFF; '_' where there is none (the multiplication and
// division signs).
constexpr std::string_view kPlainLetters =
    "AAAAAAACEEEEIIIIDNOOOOO_OUUUUYTs"
    "aaaaaaaceeeeiiiidnooooo_ouuuuyty";

char Plain(unsigned char c) noexcept {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<char>(c);
    if (c >= 0xC0) return kPlainLetters[c - 0xC0];
    // Windows-1252's own letters between 0x80 and 0xBF.
    switch (c) {
    case 0x8A: return 'S';
    case 0x8C: return 'O';
    case 0x8E: return 'Z';
    case 0x9A: return 's';
    case 0x9C: return 'o';
    case 0x9E: return 'z';
    case 0x9F: return 'Y';
    default: return '_';
    }
}

void DropTrailingUnderscore(std::string& text) {
    while (!text.empty() && text.back() == '_') text.pop_back();
}

}  // namespace

std::string IdentifierBase(std::string_view name, std::string_view fallback) {
    std::string id;
    for (char byte : name) {
        char c = Plain(static_cast<unsigned char>(byte));
        // With leading and repeated underscores skipped here, at most one is left at the end to
        // trim.
        if (c == '_' && (id.empty() || id.back() == '_')) continue;
        id += c;
    }
    DropTrailingUnderscore(id);
    if (id.empty()) id = fallback;
    if (id[0] >= '0' && id[0] <= '9') id.insert(0, "Solid_");
    if (id[0] >= 'a' && id[0] <= 'z') id[0] = static_cast<char>(id[0] - 'a' + 'A');
    if (id.size() > kIdentifierLength) {
        id.resize(kIdentifierLength);
        // The cut may fall just after an underscore.
        DropTrailingUnderscore(id);
    }
    return id;
}

std::string IdentifierTable::Make(std::string_view name, std::string_view fallback) {
    const std::string base = IdentifierBase(name, fallback);
    std::string id = base;
    for (unsigned n = 2; used_.contains(id); ++n) {
        std::string suffix = "_" + std::to_string(n);
        // Cut from the base each time, so numbers do not pile up: a 40-character base keeps 38
        // characters before "_2" and 37 before "_10".
        id = base.substr(0, kIdentifierLength - suffix.size()) + suffix;
    }
    used_.insert(id);
    return id;
}

}  // namespace meshmill
