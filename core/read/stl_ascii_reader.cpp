#include "core/read/stl_ascii_reader.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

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

    // The shape that most exporters write, digits, the point, digits and maybe an exponent
    // ("-2.699870", "1.000000e+01"), read in a few steps without a loop: the same integer and
    // scale as the direct path finds, and so its value. Null for anything else (a sign '+', no
    // digit before or after the point, more than eight before or after it, more than three in
    // the exponent, any other byte before the next blank), which goes that way. p
    // lies before end; the bytes read past end are the line view's slack, and none counts.
    static const char* PointNumber(const char* p, const char* const end, direct::Bits& out) noexcept {
        const bool negative = *p == '-';
        const char* const first = p + negative;
        std::uint64_t integer, fraction;
        const int digits = direct::LeadingDigits(first, end - first, integer);
        const char* const point = first + digits;
        if (digits == 0 || point >= end || *point != '.') return nullptr;
        const int decimals = direct::LeadingDigits(point + 1, end - point - 1, fraction);
        const char* stop = point + 1 + decimals;
        if (decimals == 0) return nullptr;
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
        if (stop < end && !IsBlank(*stop)) return nullptr;
        out = direct::ScaledValue(integer * direct::kTens.value[decimals] + fraction, scale, negative);
        return stop;
    }

    // The next token by the render reader's direct path, where it lies: the same value as
    // ParseNumber of the token, and the same refusals as Number. Returns the token's end.
    const char* FastNumber(const char* p, const char* const end, Extended& value) {
        // Mostly one space before it.
        p += p < end && *p == ' ';
        while (p < end && IsBlank(*p)) ++p;
        if (p < end) {
            direct::Bits bits;
            if (const char* stop = PointNumber(p, end, bits)) {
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
        while (!input.AtTextEnd()) reader.Line(input.ReadTextView());
    }
    reader.Finish();
    sink.EndFile();
}

}  // namespace meshmill
