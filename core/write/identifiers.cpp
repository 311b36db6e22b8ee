#include "core/write/identifiers.h"

#include <cstring>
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
        if (c == '_' && (id.empty() || id.back() == '_')) continue;
        id += c;
    }
    DropTrailingUnderscore(id);
    if (id.empty()) id = fallback;
    if (id[0] >= '0' && id[0] <= '9') id.insert(0, "Solid_");
    if (id[0] >= 'a' && id[0] <= 'z') id[0] = static_cast<char>(id[0] - 'a' + 'A');
    if (id.size() > kIdentifierLength) {
        id.resize(kIdentifierLength);
        DropTrailingUnderscore(id);
    }
    return id;
}

// The candidates base_n with n of one width share one prefix (base cut to make room for the
// suffix): such a run of candidates is kept as one entry, the next n to give out, and every
// candidate below it is taken (given out, or skipped as taken), since nothing is ever freed.
// Candidates given out are not stored one by one; an identifier taken otherwise (a name's own
// identifier, a reserved one) that looks like a candidate marks its run, whose later candidates
// are then looked up.
namespace {

// A run's state: its next n, whether identifiers taken as they are lie among its candidates, and
// in the run of width 1 the smallest width whose run may still have room (0 for 1): the runs of
// every base with that first prefix are the same, as each prefix is the start of the one before.
constexpr std::uint64_t kLiteralsInRun = std::uint64_t{1} << 63;
constexpr int kWidthShift = 56;
constexpr std::uint64_t kNextMask = (std::uint64_t{1} << kWidthShift) - 1;

std::uint64_t Power10(std::size_t exponent) noexcept {
    std::uint64_t p = 1;
    while (exponent-- > 0) p *= 10;
    return p;
}

// The prefix and the width of n when identifier is one of the rule's candidates "prefix_n"
// (n from 2 on, no leading zero), else nothing.
bool SplitCandidate(std::string_view identifier, std::string_view& prefix, std::size_t& width, std::uint64_t& n) {
    const std::size_t underscore = identifier.find_last_of('_');
    if (underscore == std::string_view::npos || underscore + 1 == identifier.size()) return false;
    const std::string_view digits = identifier.substr(underscore + 1);
    if (digits.size() > 18 || digits[0] == '0') return false;
    n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (n < 2) return false;
    prefix = identifier.substr(0, underscore);
    width = digits.size();
    return true;
}

void RunKey(std::string& key, std::string_view prefix, std::size_t width) {
    key.assign(prefix).append(1, '_').append(std::to_string(width));
}

}  // namespace

bool IdentifierTable::Taken(std::string_view identifier) {
    if (Find(Literal, identifier) != kMissing) return true;
    std::string_view prefix;
    std::size_t width;
    std::uint64_t n;
    if (!SplitCandidate(identifier, prefix, width, n)) return false;
    RunKey(key_, prefix, width);
    const std::size_t run = Find(Run, key_);
    return run != kMissing && n < (NextOf(run) & kNextMask);
}

void IdentifierTable::Take(std::string_view identifier) {
    Add(Literal, identifier);
    std::string_view prefix;
    std::size_t width;
    std::uint64_t n;
    if (!SplitCandidate(identifier, prefix, width, n)) return;
    RunKey(key_, prefix, width);
    const std::size_t run = Find(Run, key_);
    if (run == kMissing) {
        const std::uint64_t first = width == 1 ? 2 : Power10(width - 1);
        Add(Run, key_, first | kLiteralsInRun);
    } else {
        SetNext(run, NextOf(run) | kLiteralsInRun);
    }
}

std::size_t TextArena::Extend(std::size_t n) {
    if (blocks_.empty() || used_ + n > kBlock) {
        if (!blocks_.empty()) std::memset(blocks_.back().get() + used_, 0, kBlock - used_);
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
        used_ = 0;
    }
    const std::size_t at = (blocks_.size() - 1) * kBlock + used_;
    used_ += n;
    return at;
}

void IdentifierTable::Reserve(std::string_view identifier) {
    // The rule never makes a longer one, so a longer one needs no guarding.
    if (identifier.size() <= kIdentifierLength && !Taken(identifier)) Take(identifier);
}

// The first free of base, base_2, base_3, ... in that order, as trying them one by one finds it.
std::string IdentifierTable::Make(std::string_view name, std::string_view fallback) {
    std::string base = IdentifierBase(name, fallback);
    if (!Taken(base)) {
        Take(base);
        return base;
    }
    std::string candidate;
    std::size_t firstRun = kMissing;
    std::size_t width = 1;
    std::uint64_t first = 2, limit = 10;
    for (;; ++width, first = limit, limit *= 10) {
        const std::string_view prefix = std::string_view(base).substr(0, kIdentifierLength - 1 - width);
        RunKey(key_, prefix, width);
        std::size_t run = Find(Run, key_);
        if (run == kMissing) run = Add(Run, key_, first);
        if (width == 1) {
            firstRun = run;
            // Straight to the first width that may have room.
            if (const std::size_t skip = NextOf(run) >> kWidthShift & 0x7F; skip > width) {
                width = skip - 1;
                limit = Power10(width);
                continue;
            }
        }
        const std::uint64_t state = NextOf(run);
        const bool literals = (state & kLiteralsInRun) != 0;
        std::uint64_t n = state & kNextMask;
        for (; n < limit; ++n) {
            candidate.assign(prefix).append(1, '_').append(std::to_string(n));
            // Only an identifier taken as it is can stand in the way of a run's next candidate.
            if (!literals || Find(Literal, candidate) == kMissing) break;
        }
        SetNext(run, (state & ~kNextMask) | (n < limit ? n + 1 : limit));
        if (n < limit) break;
    }
    if (width > 1) {
        const std::uint64_t state = NextOf(firstRun);
        SetNext(firstRun, (state & ~(std::uint64_t{0x7F} << kWidthShift)) | (std::uint64_t{width} << kWidthShift));
    }
    return candidate;
}

namespace {

constexpr std::uint64_t kTagBits = 16;

std::uint64_t HashOf(char kind, std::string_view key) noexcept {
    // FNV-1a: short keys, no allocation.
    std::uint64_t h = 0xCBF29CE484222325u ^ static_cast<unsigned char>(kind);
    h *= 0x100000001B3u;
    for (char c : key) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001B3u;
    }
    // Spread the last bytes' change over every bit: keys differ mostly in their end.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDu;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53u;
    return h ^ (h >> 33);
}

}  // namespace

std::size_t IdentifierTable::Find(Kind kind, std::string_view key) const noexcept {
    if (slots_.empty()) return kMissing;
    const std::uint64_t hash = HashOf(kind, key);
    const std::uint64_t tag = hash & ((1u << kTagBits) - 1);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = (hash >> kTagBits) & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = slots_[i];
        if (slot == 0) return kMissing;
        if ((slot & ((1u << kTagBits) - 1)) != tag) continue;
        const std::size_t at = (slot >> kTagBits) - 1;
        const char* entry = arena_.At(at);
        if (entry[0] == kind && static_cast<unsigned char>(entry[1]) == key.size() &&
            std::string_view(entry + 2, key.size()) == key)
            return at;
    }
}

std::size_t IdentifierTable::Add(Kind kind, std::string_view key, std::uint64_t next) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const std::size_t at = arena_.Extend(2 + key.size() + (kind == Run ? sizeof next : 0));
    char* entry = arena_.At(at);
    entry[0] = kind;
    entry[1] = static_cast<char>(key.size());
    std::memcpy(entry + 2, key.data(), key.size());
    const std::uint64_t hash = HashOf(kind, key);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = (hash >> kTagBits) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = ((at + 1) << kTagBits) | (hash & ((1u << kTagBits) - 1));
    ++count_;
    if (kind == Run) SetNext(at, next);
    return at;
}

void IdentifierTable::Grow() {
    std::vector<std::uint64_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, 0);
    const std::size_t mask = slots_.size() - 1;
    for (std::uint64_t slot : old) {
        if (slot == 0) continue;
        const char* entry = arena_.At((slot >> kTagBits) - 1);
        const std::uint64_t hash = HashOf(entry[0], std::string_view(entry + 2, static_cast<unsigned char>(entry[1])));
        std::size_t i = (hash >> kTagBits) & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

std::uint64_t IdentifierTable::NextOf(std::size_t entry) const noexcept {
    std::uint64_t next;
    const char* at = arena_.At(entry);
    std::memcpy(&next, at + 2 + static_cast<unsigned char>(at[1]), sizeof next);
    return next;
}

void IdentifierTable::SetNext(std::size_t entry, std::uint64_t next) noexcept {
    char* at = arena_.At(entry);
    std::memcpy(at + 2 + static_cast<unsigned char>(at[1]), &next, sizeof next);
}

}  // namespace meshmill
