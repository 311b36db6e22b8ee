#pragma once
// POV-Ray identifiers made from solid and file names.
//
// The rule: every ASCII letter and digit of the name is kept, an accented Windows-1252 letter
// becomes its plain letter, every other byte becomes an underscore; runs of underscores become
// one and those at either end are dropped. An empty result becomes the fallback word; one that
// starts with a digit gets "Solid_" before it; a first letter is made a capital. The result is cut
// to 40 characters. A result that the file already uses gets "_2", "_3", ... (its end cut so
// that the whole stays within 40 characters). POV-Ray's reserved words are all lower case and
// identifiers are case-sensitive, so the capital first letter keeps every result clear of them.

#include <string>
#include <string_view>
#include <unordered_set>

namespace meshmill {

inline constexpr std::size_t kIdentifierLength = 40;

// The rule's identifier before uniqueness: letters, digits and underscores, a capital first.
std::string IdentifierBase(std::string_view name, std::string_view fallback);

// The identifiers of one file.
class IdentifierTable {
public:
    // An identifier the file already uses, so no name becomes it.
    void Reserve(std::string_view identifier) { used_.emplace(identifier); }
    // The identifier for name by the rule, now taken.
    std::string Make(std::string_view name, std::string_view fallback);

private:
    std::unordered_set<std::string> used_;
};

}  // namespace meshmill
