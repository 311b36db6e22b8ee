#include "core/read/stl_ascii_reader.h"

#include <cstdint>
#include <string>

#include "core/numbers.h"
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
        : sink_(sink), solid_(solid), run_(run), fallbackName_(fallbackName),
          parse_(run.Reference() ? ParseNumberReference : ParseNumber) {}

    void Line(std::string_view text) {
        // Some editors start a text file with the UTF-8 byte order mark.
        if (++lineNumber_ == 1 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        Words words(text);
        std::string_view word = words.Next();
        if (SameWord(word, "vertex")) {
            Vertex(words);
        } else if (SameWord(word, "facet") || SameWord(word, "endfacet")) {
            CloseFacet();
        } else if (SameWord(word, "solid")) {
            if (inSolid_) throw StlSolidNotEnded(lineNumber_, solid_.Name);
            BeginSolid(words.Rest());
        } else if (SameWord(word, "endsolid") || (SameWord(word, "end") && SameWord(words.Next(), "solid"))) {
            EndSolid();
        }
        // Everything else ("outer loop", "endloop", blank lines, words of other writers) says nothing.
    }

    // A file cut short ends inside its solid, so that is refused however whole its last facet.
    void Finish() {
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
                std::string_view token = words.Next();
                if (token.empty()) throw StlNotThreeNumbers(lineNumber_);
                *component = Number(token);
            }
            if (!words.Next().empty()) throw StlNotThreeNumbers(lineNumber_);
        }
        run_.Widen(corner);
        if (++corners_ == 3) {
            sink_.Facet(face_);
            ++facets_;
        }
    }

    // ParseNumber examines 63 characters and stops at a NUL: a token it would not see whole is refused.
    Extended Number(std::string_view token) const {
        if (token.size() > 63 || token.find('\0') != std::string_view::npos) throw StlNoNumber(lineNumber_, token);
        try {
            return parse_(token);
        } catch (const EConvertError&) {
            throw StlNoNumber(lineNumber_, token);
        }
    }

    MeshSink& sink_;
    SolidInfo& solid_;
    RunState& run_;
    std::string_view fallbackName_;
    Extended (*parse_)(std::string_view);
    TFace face_;  // the normals stay zero: flat output does not write them, smooth computes its own
    std::uint64_t lineNumber_ = 0;
    std::uint64_t facets_ = 0;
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
