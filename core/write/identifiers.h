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

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace meshmill {

inline constexpr std::size_t kIdentifierLength = 40;

// The rule's identifier before uniqueness: letters, digits and underscores, a capital first.
std::string IdentifierBase(std::string_view name, std::string_view fallback);

// Bytes appended in blocks that never move, so that growing copies nothing and holds no second
// copy: each piece lies whole in one block, at an offset that stays valid. Where a piece does not
// fit, the rest of the block is zero bytes, which a reader of pieces that never start with a
// zero byte passes over.
class TextArena {
public:
    static constexpr std::size_t kBlock = 64 * 1024;

    // Room for n bytes (n at most kBlock), at the offset returned.
    std::size_t Extend(std::size_t n);
    char* At(std::size_t offset) noexcept { return blocks_[offset / kBlock].get() + offset % kBlock; }
    const char* At(std::size_t offset) const noexcept { return blocks_[offset / kBlock].get() + offset % kBlock; }
    // The offset after the last piece.
    std::size_t End() const noexcept { return blocks_.empty() ? 0 : (blocks_.size() - 1) * kBlock + used_; }
    // The offset of the piece at or after offset: past the zero bytes at a block's end.
    std::size_t Skip(std::size_t offset) const noexcept {
        return offset < End() && *At(offset) == 0 ? (offset / kBlock + 1) * kBlock : offset;
    }

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0;  // of the last block
};

// The identifiers of one file. A name that repeats costs constant time: the candidates
// "PREFIX_n" with n of one width are one run that holds the next n to give out, so no candidate
// is tried twice and those given out are not stored. The identifiers taken as they are and the
// runs live in one arena (each its length plus 2 bytes, a run 8 more) and one open-addressed
// table of 8-byte slots, a quarter to half full: 10 to 18 bytes beside an identifier's text.
class IdentifierTable {
public:
    // An identifier the file already uses, so no name becomes it.
    void Reserve(std::string_view identifier);
    // The identifier for name by the rule, now taken.
    std::string Make(std::string_view name, std::string_view fallback);

private:
    // An arena entry: kind, length, the key's bytes, and for a run its next n.
    enum Kind : char { Literal = 1, Run = 2 };
    static constexpr std::size_t kMissing = ~std::size_t{0};
    bool Taken(std::string_view identifier);
    void Take(std::string_view identifier);
    // The arena offset of the entry of key, or kMissing.
    std::size_t Find(Kind kind, std::string_view key) const noexcept;
    std::size_t Add(Kind kind, std::string_view key, std::uint64_t next = 0);
    void Grow();
    std::uint64_t NextOf(std::size_t entry) const noexcept;
    void SetNext(std::size_t entry, std::uint64_t next) noexcept;

    TextArena arena_;
    std::vector<std::uint64_t> slots_;  // 0: empty; else arena offset + 1 above a 16-bit hash tag
    std::size_t count_ = 0;
    std::string key_;  // a run's key, built again for each look-up without allocating
};

}  // namespace meshmill
