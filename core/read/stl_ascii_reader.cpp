#include "core/read/stl_ascii_reader.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/lines.h"
#include "core/numbers.h"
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
    // The rest of the line from the last word taken on, for reading it where it lies.
    const char* At() const noexcept { return line_.data() + pos_; }
    const char* End() const noexcept { return line_.data() + line_.size(); }
    void MoveTo(const char* at) noexcept { pos_ = static_cast<std::size_t>(at - line_.data()); }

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

    void Vertex(Words& words) {
        // Every facet belongs to a solid, which its end line closes; no name is made up for it.
        if (!inSolid_) throw StlCornerOutsideSolid(lineNumber_);
        if (corners_ == 3) throw StlNotThreeCorners(lineNumber_);
        T3Pnt& corner = face_.Vertices[corners_];
        {
            PointScope scope;
            Extended* components[3] = {&corner.X, &corner.Y, &corner.Z};
            for (Extended* component : components) {
                if (reference_) {
                    std::string_view token = words.Next();
                    if (token.empty()) throw StlNotThreeNumbers(lineNumber_);
                    *component = Number(token);
                } else {
                    FastNumber(words, *component);
                }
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

    // The next token by the render reader's direct path, where it lies: the same value as
    // ParseNumber of the token, and the same refusals as Number.
    void FastNumber(Words& words, Extended& value) {
        const char* p = words.At();
        const char* const end = words.End();
        while (p < end && IsBlank(*p)) ++p;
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
        words.MoveTo(q);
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
