#include "core/read/stl_ascii_reader.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/io/line_ends.h"
#include "core/lines.h"
#include "core/numbers.h"
#include "core/numbers/direct.h"
#include "core/numbers/in_place.h"
#include "core/numbers/token_cache.h"
#include "core/read/stl_messages.h"

namespace meshmill {

namespace {

constexpr bool IsBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Splits a line into words at blanks and tabs.
class Words {
public:
    explicit Words(std::string_view line) : line_(line) {}

    std::string_view Next() noexcept {
        while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
        std::size_t start = pos_;
        while (pos_ < line_.size() && !IsBlank(line_[pos_])) ++pos_;
        return line_.substr(start, pos_ - start);
    }
    // What follows the last word taken, without its leading and trailing blanks.
    std::string_view Rest() const noexcept {
        std::size_t start = pos_, end = line_.size();
        while (start < end && IsBlank(line_[start])) ++start;
        while (end > start && IsBlank(line_[end - 1])) --end;
        return line_.substr(start, end - start);
    }

private:
    std::string_view line_;
    std::size_t pos_ = 0;
};

bool SameWord(std::string_view word, std::string_view keyword) noexcept {
    if (word.size() != keyword.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != keyword[i]) return false;
    }
    return true;
}

class AsciiReader {
public:
    AsciiReader(MeshSink& sink, SolidInfo& solid, RunState& run, std::string_view fallbackName)
        : sink_(sink), solid_(solid), run_(run), fallbackName_(fallbackName), reference_(run.Reference()),
          tokens_(run.Tokens()) {}

    // A line lies in the input's buffer with its slack behind it, unless read by the reference.
    void Line(std::string_view text) {
        // Some editors start a text file with the UTF-8 byte order mark.
        if (++lineNumber_ == 1 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        WidenLate();
        if (!reference_ && FastLine(text)) return;
        Words words(text);
        std::string_view word = words.Next();
        if (word.empty()) return;
        // Only the first letter is looked at for the lines that say nothing ("outer loop",
        // "endloop", words of other writers).
        switch (word[0] | 0x20) {
        case 'v':
            if (SameWord(word, "vertex")) Vertex(words);
            break;
        case 'f':
            if (SameWord(word, "facet")) CloseFacet();
            break;
        case 's':
            if (SameWord(word, "solid")) {
                if (inSolid_) throw StlSolidNotEnded(lineNumber_, solid_.Name);
                BeginSolid(words.Rest());
            }
            break;
        case 'e':
            if (SameWord(word, "endfacet")) CloseFacet();
            else if (SameWord(word, "endsolid") || (SameWord(word, "end") && SameWord(words.Next(), "solid"))) EndSolid();
            break;
        default:
            break;
        }
    }

    // Whether the next line may start a facet that Facet takes whole.
    bool BetweenFacets() noexcept {
        if (reference_ || !inSolid_ || corners_ != 0) return false;
        if (untried_ == 0) return true;
        --untried_;
        return false;
    }

    // A whole facet from the bytes ahead, where it is laid out as most writers lay it out: a
    // "facet" line, a line whose first letter is 'o' ("outer loop"), three vertex lines of
    // numbers of PointNumber's shapes, an "endloop" and an "endfacet" line, keywords in any case,
    // any blanks around the words and any line ends, all of it ahead. It does what its seven
    // lines one by one would do: the same corners, widened and passed on in the same order, the
    // same count of lines. Returns the bytes it takes; 0 for anything else (another layout or
    // shape, a fault, a facet that goes on past the bytes ahead), whose lines are then read one
    // by one: nothing has changed then but corners of the open face, which those lines set anew.
    [[gnu::noinline]] std::size_t Facet(std::string_view ahead) {
        const std::size_t taken = TakeFacet(ahead);
        // A file laid out otherwise pays for a try now and then only. (Near the end of the bytes
        // ahead a facet may be cut by it: the next fill is tried at once.)
        if (taken == 0 && ahead.size() >= kUntriedNear) untried_ = kUntried;
        return taken;
    }

private:
    static constexpr int kUntried = 64;  // lines between facets
    static constexpr std::size_t kUntriedNear = 1024;

    std::size_t TakeFacet(std::string_view ahead) {
        const char* const begin = ahead.data();
        const char* const end = begin + ahead.size();
        const char* p = SkipBlanks(begin, end);
        if (!Keyword(p, end, Letters("facet"), 5)) return 0;
        // The normal is not read.
        if (!(p = PastLine(p + 5, end))) return 0;
        p = SkipBlanks(p, end);
        if (p == end || (*p | 0x20) != 'o') return 0;
        if (!(p = Plain(p, end, Letters("outer lo"), 'o' | 'p' << 8))) return 0;
        for (T3Pnt& corner : face_.Vertices)
            if (!(p = VertexLine(p, end, corner))) return 0;
        p = SkipBlanks(p, end);
        if (!Keyword(p, end, Letters("endloop"), 7) || !(p = PastWord(p + 7, end))) return 0;
        p = SkipBlanks(p, end);
        if (!Keyword(p, end, Letters("endfacet"), 8) || !(p = PastWord(p + 8, end))) return 0;
        lineNumber_ += 7;
        run_.Widen(face_.Vertices[0]);
        run_.Widen(face_.Vertices[1]);
        sink_.Facet(face_);
        ++facets_;
        // The last corner after its facet, as the next line would widen it.
        run_.Widen(face_.Vertices[2]);
        return static_cast<std::size_t>(p - begin);
    }

public:
    // A file cut short ends inside its solid, so that is refused however whole its last facet.
    void Finish() {
        WidenLate();
        if (inSolid_) throw StlEndsInSolid(solid_.Name);
        if (facets_ == 0) throw StlNoFacet();
    }

private:
    void BeginSolid(std::string_view name) {
        solid_.Name = name.empty() ? fallbackName_ : name;
        run_.BeginSolid(solid_.Name);
        sink_.BeginSolid(solid_);
        inSolid_ = true;
    }

    void EndSolid() {
        CloseFacet();
        if (!inSolid_) return;
        inSolid_ = false;
        sink_.EndSolid(solid_);
        run_.EndSolid();
    }

    void CloseFacet() {
        if (corners_ % 3 != 0) throw StlNotThreeCorners(lineNumber_);
        corners_ = 0;
    }

    // A vertex line by the reference, word by word.
    void Vertex(Words& words) {
        // Every facet belongs to a solid, which its end line closes; no name is made up for it.
        if (!inSolid_) throw StlCornerOutsideSolid(lineNumber_);
        if (corners_ == 3) throw StlNotThreeCorners(lineNumber_);
        T3Pnt& corner = face_.Vertices[corners_];
        {
            PointScope scope;
            Extended* components[3] = {&corner.X, &corner.Y, &corner.Z};
            for (Extended* component : components) {
                std::string_view token = words.Next();
                if (token.empty()) throw StlNotThreeNumbers(lineNumber_);
                *component = Number(token);
            }
            if (!words.Next().empty()) throw StlNotThreeNumbers(lineNumber_);
        }
        // Widened with the next line, as the render reader does: its values were just stored
        // in two parts, which loading them whole at once would wait for.
        late_ = &corner;
        if (++corners_ == 3) {
            sink_.Facet(face_);
            ++facets_;
        }
    }

    // ParseNumber examines 63 characters and stops at a NUL: a token it would not see whole is refused.
    Extended Number(std::string_view token) const {
        if (token.size() > 63 || token.find('\0') != std::string_view::npos) throw StlNoNumber(lineNumber_, token);
        try {
            return ParseNumberReference(token);
        } catch (const EConvertError&) {
            throw StlNoNumber(lineNumber_, token);
        }
    }

    void WidenLate() noexcept {
        if (late_) run_.Widen(*late_);
        late_ = nullptr;
    }

    // The lines of every facet where they lie, eight bytes at a time: the first word found past
    // its blanks and told by one masked comparison, the vertex line read on from there. What
    // this does not settle (a solid's first and last lines, "end solid", words of other writers)
    // is left to the words: false.
    bool FastLine(std::string_view text) {
        const char* p = text.data();
        const char* const end = p + text.size();
        p = SkipBlanks(p, end);
        const std::ptrdiff_t left = end - p;
        if (left == 0) return true;
        std::uint64_t word;
        std::memcpy(&word, p, 8);  // within the slack behind the line
        // The first n letters in either case, followed by a blank or the line's end.
        auto is = [&](std::uint64_t keyword, int n) {
            const std::uint64_t mask = n == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
            return left >= n && ((word | 0x2020202020202020u) & mask) == keyword && (left == n || IsBlank(p[n]));
        };
        switch (*p | 0x20) {
        case 'v':
            if (is(Letters("vertex"), 6)) Vertex(p + 6, end);
            return true;
        case 'f':
            if (is(Letters("facet"), 5)) CloseFacet();
            return true;
        case 'e':
            if (is(Letters("endfacet"), 8)) CloseFacet();
            else if (!is(Letters("endloop"), 7)) return false;
            return true;
        case 's':
            return false;
        default:
            return true;
        }
    }

    // The eight bytes of up to eight lower-case letters, the first one lowest.
    static constexpr std::uint64_t Letters(std::string_view text) noexcept {
        std::uint64_t word = 0;
        for (std::size_t i = text.size(); i-- > 0;) word = word << 8 | static_cast<unsigned char>(text[i]);
        return word;
    }

    // The first byte at p that is no blank, or end. Mostly spaces: eight are looked at at once.
    static const char* SkipBlanks(const char* p, const char* const end) noexcept {
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            // A byte that is no space has its top bit set here, exactly.
            const std::uint64_t x = word ^ 0x2020202020202020u;
            const std::uint64_t other = (((x & 0x7F7F7F7F7F7F7F7Fu) + 0x7F7F7F7F7F7F7F7Fu) | x) & 0x8080808080808080u;
            if (other == 0) {
                p += 8;
                continue;
            }
            p += std::countr_zero(other) >> 3;
            break;
        }
        while (p < end && IsBlank(*p)) ++p;
        return p;
    }

    // A vertex line from past its keyword: three numbers, then nothing but blanks.
    void Vertex(const char* p, const char* const end) {
        if (!inSolid_) throw StlCornerOutsideSolid(lineNumber_);
        if (corners_ == 3) throw StlNotThreeCorners(lineNumber_);
        T3Pnt& corner = face_.Vertices[corners_];
        {
            PointScope scope;
            p = FastNumber(p, end, corner.X);
            p = FastNumber(p, end, corner.Y);
            p = FastNumber(p, end, corner.Z);
            if (SkipBlanks(p, end) != end) throw StlNotThreeNumbers(lineNumber_);
        }
        late_ = &corner;
        if (++corners_ == 3) {
            sink_.Facet(face_);
            ++facets_;
        }
    }

    // The shapes that most exporters write, digits, maybe the point and digits, maybe an
    // exponent ("-2.699870", "1.000000e+01", "10"), read in a few steps without a loop: the same
    // integer and scale as the direct path finds, and so its value. Null for a sign '+', no
    // digit before the point or none after it, more than three digits in the exponent or a scale
    // beyond 27, which go the long way. Returns where it stops, which the caller refuses unless
    // a blank or the line's end stands there: so also a ninth digit before or after the point.
    // p lies before end; the bytes read past end are the view's slack, and none counts.
    [[gnu::always_inline]] static const char* PointNumber(const char* p, const char* const end, direct::Bits& out) noexcept {
        const bool negative = *p == '-';
        const char* const first = p + negative;
        std::uint64_t integer, fraction = 0;
        // One digit before the point is the most common integer part of all.
        const auto lead = static_cast<unsigned char>(*first - '0');
        const bool one = lead < 10 && first[1] == '.';
        const int digits = one ? 1 : DigitsAt(first, integer);
        if (one) integer = lead;
        const char* const point = first + digits;
        // A run of digits that goes on past end has read the slack: refused, as a longer one.
        if (digits == 0 || point > end) return nullptr;
        int decimals = 0;
        const char* stop = point;
        if (point < end && *point == '.') {
            decimals = DigitsAt(point + 1, fraction);
            stop = point + 1 + decimals;
            if (decimals == 0 || stop > end) return nullptr;
        }
        int scale = -decimals;
        if (stop < end && (*stop | 0x20) == 'e') {
            const char* at = stop + 1;
            const bool down = at < end && *at == '-';
            at += at < end && (*at == '-' || *at == '+');
            std::uint64_t exponent;
            const int n = direct::LeadingDigits(at, end - at, exponent);
            if (n == 0 || n > 3) return nullptr;
            scale += down ? -static_cast<int>(exponent) : static_cast<int>(exponent);
            if (scale < -27 || scale > 27) return nullptr;
            stop = at + n;
        }
        out = direct::ScaledValue(integer * direct::kTens.value[decimals] + fraction, scale, negative);
        return stop;
    }

    // direct::LeadingDigits without its bound, for a caller that checks where the digits end:
    // how many of the eight bytes at p are digits before any other (0 to 8), and their value
    // when there is one or more.
    [[gnu::always_inline]] static int DigitsAt(const char* p, std::uint64_t& value) noexcept {
        std::uint64_t bytes;
        std::memcpy(&bytes, p, 8);
        std::uint64_t d = bytes - 0x3030303030303030u;
        const std::uint64_t other = (d | (bytes + 0x4646464646464646u)) & 0x8080808080808080u;
        const int n = std::countr_zero(other) >> 3;
        // The digits to the top, zeros before them (nothing of use for none).
        d <<= (64 - 8 * n) & 63;
        d = d * 10 + (d >> 8);
        d = (((d & 0x000000FF000000FFu) * (100 + (std::uint64_t{1000000} << 32))) +
             (((d >> 16) & 0x000000FF000000FFu) * (1 + (std::uint64_t{10000} << 32)))) >> 32;
        value = static_cast<std::uint32_t>(d);
        return n;
    }

    static constexpr bool IsLineEnd(char c) noexcept { return c == '\r' || c == '\n'; }

    // Whether the n letters of keyword (as Letters gives them, either case here) stand at p,
    // followed by a blank or a line end, all before end.
    static bool Keyword(const char* p, const char* const end, std::uint64_t keyword, int n) noexcept {
        if (end - p <= n) return false;
        std::uint64_t word;
        std::memcpy(&word, p, 8);  // within the slack behind the bytes ahead
        const std::uint64_t mask = n == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
        return ((word | 0x2020202020202020u) & mask) == keyword && (IsBlank(p[n]) || IsLineEnd(p[n]));
    }

    // Past the line end at p (CR, LF or CR LF), as a line read would take it; null when there is
    // none at p or a CR is the last byte before end, whose LF may follow beyond it.
    static const char* PastLineEnd(const char* p, const char* const end) noexcept {
        if (p == end) return nullptr;
        if (*p == '\n') return p + 1;
        if (*p != '\r' || end - p < 2) return nullptr;
        return p + 1 + (p[1] == '\n');
    }

    // Past the end of the line that p lies in, whatever it holds before it.
    static const char* PastLine(const char* p, const char* const end) noexcept {
        return PastLineEnd(p + line_ends::FindCrOrLf(p, static_cast<std::size_t>(end - p)), end);
    }

    // Past the end of a line whose keyword ends at p: mostly right there.
    static const char* PastWord(const char* p, const char* const end) noexcept {
        return IsLineEnd(*p) ? PastLineEnd(p, end) : PastLine(p, end);
    }

    // Past the end of the line that starts at p with a letter that makes it say nothing: mostly
    // the ten bytes of the eight in word and the two in tail (in either case), then its end.
    static const char* Plain(const char* p, const char* const end, std::uint64_t word, std::uint16_t tail) noexcept {
        if (end - p > 10) {
            std::uint64_t head;
            std::uint16_t rest;
            std::memcpy(&head, p, 8);
            std::memcpy(&rest, p + 8, 2);
            if ((head | 0x2020202020202020u) == word && (rest | 0x2020u) == tail && IsLineEnd(p[10]))
                return PastLineEnd(p + 10, end);
        }
        return PastLine(p, end);
    }

    // A vertex line with its three numbers into corner and its line end; null for anything else.
    static const char* VertexLine(const char* p, const char* const end, T3Pnt& corner) noexcept {
        p = SkipBlanks(p, end);
        if (!Keyword(p, end, Letters("vertex"), 6)) return nullptr;
        p += 6;
        Extended* components[3] = {&corner.X, &corner.Y, &corner.Z};
        for (Extended* component : components) {
            // Mostly one space before it.
            const char* const at = *p == ' ' && !IsBlank(p[1]) ? p + 1 : SkipBlanks(p, end);
            if (at == p || at >= end) return nullptr;  // no blank before it, or no number
            direct::Bits bits;
            // What follows it is checked with the next number's blank, or with the line's end.
            if (!(p = PointNumber(at, end, bits))) return nullptr;
            direct::StoreWhole(*component, bits);
        }
        return PastLineEnd(SkipBlanks(p, end), end);
    }

    // The next token by the render reader's direct path, where it lies: the same value as
    // ParseNumber of the token, and the same refusals as Number. Returns the token's end.
    const char* FastNumber(const char* p, const char* const end, Extended& value) {
        // Mostly one space before it.
        p += p < end && *p == ' ';
        while (p < end && IsBlank(*p)) ++p;
        if (p < end) {
            direct::Bits bits;
            const char* stop = PointNumber(p, end, bits);
            if (stop && (stop == end || IsBlank(*stop))) {
                direct::Store(value, bits);
                return stop;
            }
        }
        // Its end: the first byte up to the blank (no other byte below 0x21 in the common case),
        // eight bytes at a time; a byte is flagged where it is below 0x21, the lowest one exactly.
        const char* q = p;
        while (end - q >= 8) {
            std::uint64_t word;
            std::memcpy(&word, q, 8);
            const std::uint64_t low = (word - 0x2121212121212121u) & ~word & 0x8080808080808080u;
            if (low) {
                q += std::countr_zero(low) >> 3;
                break;
            }
            q += 8;
        }
        while (q < end && static_cast<unsigned char>(*q) > 0x20) ++q;
        bool nul = false;
        // Other control bytes belong to the token.
        while (q < end && !IsBlank(*q)) nul |= *q++ == '\0';
        const std::string_view token(p, static_cast<std::size_t>(q - p));
        if (token.empty()) throw StlNotThreeNumbers(lineNumber_);
        if (token.size() > 63 || nul) throw StlNoNumber(lineNumber_, token);
        try {
            // The token ends at q: a blank, or the line's end, with the line view's slack behind.
            tokens_.Read(p, q, value);
        } catch (const EConvertError&) {
            throw StlNoNumber(lineNumber_, token);
        }
        return q;
    }

    MeshSink& sink_;
    SolidInfo& solid_;
    RunState& run_;
    std::string_view fallbackName_;
    bool reference_;
    TokenCache& tokens_;
    TFace face_;  // the normals stay zero: flat output does not write them, smooth computes its own
    std::uint64_t lineNumber_ = 0;
    std::uint64_t facets_ = 0;
    const T3Pnt* late_ = nullptr;  // the corner read last, not yet in the bounds
    int corners_ = 0;  // corners of the open facet; 3 once its triangle went out
    int untried_ = 0;  // lines between facets still to read one by one before Facet is tried again
    bool inSolid_ = false;
};

}  // namespace

void ReadAsciiStl(LineFile& input, MeshSink& sink, SolidInfo& solid, RunState& run,
                  std::string_view fallbackName) {
    sink.BeginFile("STL");
    AsciiReader reader(sink, solid, run, fallbackName);
    // STL lines have no length limit, and a Ctrl-Z is an ordinary byte (a token holding one is no
    // number); the render format's rules are not STL's.
    if (run.Reference()) {
        std::string line;
        while (!input.AtTextEnd()) {
            input.ReadText(line);
            reader.Line(line);
        }
    } else {
        // Each line where it lies in the buffer; the reader is done with it before the next read.
        // Between facets a whole facet is taken at once where that can be.
        while (!input.AtTextEnd()) {
            if (reader.BetweenFacets()) {
                if (const std::size_t n = reader.Facet(input.TextAhead())) {
                    input.SkipText(n);
                    continue;
                }
            }
            reader.Line(input.ReadTextView());
        }
    }
    reader.Finish();
    sink.EndFile();
}

}  // namespace meshmill
