/*
 * Reads an OFF mesh into memory and passes it on as one object named "OFF". One forward pass takes
 * the keyword, the counts, the vertices and then the faces; the keyword fixes how many numbers a
 * vertex line holds, and the counts fix where vertices stop and faces begin. A line of the usual
 * shape is read in place by PlainVertex or PlainFace; any other is split into words and checked by
 * the general loops. The mesh is handed over only after the last line has been checked, so a fault
 * on the way passes nothing on. Two further functions judge from the start of the content whether
 * it is OFF and estimate the facets from its size.
 */
#include "core/read/off_reader.h"

#include <array>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "core/lines.h"
#include "core/numbers/direct.h"
#include "core/read/held_mesh.h"
#include "core/read/mesh_faults.h"
#include "core/write/colors.h"

namespace meshmill {

namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// A line's words up to a comment.
std::vector<std::string_view>& Split(std::string_view line, std::vector<std::string_view>& words) {
    words.clear();
    // A '#' ends the text even inside a word, so "3#x" gives the word "3". Without one, find
    // returns npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        // Trailing blanks leave start at the end of the line, and that empty word is dropped. The
        // words are views into the line, so they are good only as long as its text is.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// What the keyword says each vertex has: [ST][C][N]OFF.
struct Keyword {
    bool uv = false, colors = false, normals = false;
};

// The prefixes are taken off in one fixed order, each at most once: STCNOFF is accepted, NCOFF is
// not, because after the N the rest is "COFF". Upper case is required.
std::optional<Keyword> KeywordOf(std::string_view word) {
    Keyword k;
    if (word.starts_with("ST")) {
        k.uv = true;
        word.remove_prefix(2);
    }
    if (word.starts_with("C")) {
        k.colors = true;
        word.remove_prefix(1);
    }
    if (word.starts_with("N")) {
        k.normals = true;
        word.remove_prefix(1);
    }
    if (word != "OFF") return std::nullopt;
    return k;
}

// Digits only: a sign, a point or an empty token fails. Length is not limited here, so callers
// limit it themselves before they rely on Count.
bool IsWhole(std::string_view token) {
    if (token.empty()) return false;
    for (char c : token)
        if (c < '0' || c > '9') return false;
    return true;
}

class OffReader {
public:
    // The number parser is chosen once for the run; the reference path also turns off the in-place
    // loops in Read.
    explicit OffReader(const ReadRun& run) : run_(run), parse_(run.state.Reference() ? ParseNumberReference : ParseNumber) {}

    void Read() {
        std::vector<std::string_view> words;
        // Next returns true here only with at least one word, so words[0] exists when the second
        // test runs.
        if (!Next(words) || !KeywordOf(words[0])) {
            throw FileFault("Keine OFF-Datei: das erste Wort ist nicht OFF, COFF, NOFF, STOFF oder eine Verbindung davon",
                            N_("not an OFF file: the first word is not OFF, COFF, NOFF, STOFF or a combination of them"),
                            {});
        }
        const Keyword keyword = *KeywordOf(words[0]);
        VertexLayout layout;
        layout.normals = keyword.normals;
        layout.uv = keyword.uv;
        layout.colors = keyword.colors;
        // The mesh can be made only now, as its layout depends on the keyword.
        mesh_.emplace(false, layout);
        // The counts may follow the keyword on its line.
        words.erase(words.begin());
        if (words.empty() && !Next(words))
            throw FileFault("Die Datei endet vor der Zeile der Anzahlen", N_("the file ends before its counts line"), {});
        // The third number, the edges, may be missing and is not used beyond this check. The
        // limits of 10 and 18 digits keep Count within 64 bits.
        if (words.size() < 2 || words.size() > 3 || !IsWhole(words[0]) || !IsWhole(words[1]) ||
            (words.size() == 3 && !IsWhole(words[2])) || words[0].size() > 10 || words[1].size() > 18)
            throw LineFault(line_, "die Zeile der Anzahlen braucht Ecken, Fl\xE4" "chen und Kanten",
                            N_("the counts line needs the numbers of vertices, faces and edges"), {});
        const std::uint64_t vertices = Count(words[0]), faces = Count(words[1]);
        // Ten digits can exceed 32 bits, while corners are stored as 32-bit indices. Each index is
        // later checked against this count.
        if (vertices >= HeldMesh::kRestart) throw LineFault(line_, "zu viele Ecken", N_("too many vertices"), {});
        const std::size_t base = 3 + (keyword.normals ? 3 : 0);
        // Vertices of numbers alone (no colour) and faces of corner indices alone, as most files
        // have them, are taken in place by loops of their own; the reference path reads every
        // line the general way.
        const bool plain = !run_.state.Reference();
        // Zero turns the in-place loop off. Otherwise this is the exact number of words on a line:
        // 3 for OFF, 6 for NOFF, 8 for STNOFF.
        const std::size_t plainNumbers = keyword.colors || !plain ? 0 : base + (keyword.uv ? 2 : 0);
        const auto plainVertex = [&](std::string_view line) { return plainNumbers > 0 && PlainVertex(line, plainNumbers); };
        for (std::uint64_t i = 0; i < vertices; ++i) {
            if (!Next(words, plainVertex))
                CutShort("Ecken", N_("the file ends after %s of %s vertices"), i, vertices);
            // Empty words after a true result mean that PlainVertex has already added this vertex.
            if (words.empty()) continue;
            // With too few words this subtraction wraps round to a huge value; the first test
            // below refuses such a line before the result is used.
            const std::size_t colors = words.size() - base - (keyword.uv ? 2 : 0);
            if (words.size() < base + (keyword.uv ? 2 : 0) ||
                (keyword.colors ? colors != 3 && colors != 4 : colors != 0))
                throw Expected(keyword);
            for (std::size_t k = 0; k < base; ++k) mesh_->AddVertexValue(Number(words[k]));
            // In the file the texture coordinates come after the colour, but the mesh gets them
            // before it. For STCOFF with nine words, base is 3 and colors is 9 - 3 - 2 = 4, so
            // they are words 7 and 8.
            if (keyword.uv) {
                mesh_->AddVertexValue(Number(words[base + colors]));
                mesh_->AddVertexValue(Number(words[base + colors + 1]));
            }
            if (keyword.colors) {
                const TColor color = ColorOf(std::span(words).subspan(base, 3));
                if (colors == 4) Number(words[base + 3]);  // alpha: read, not used
                mesh_->AddVertexValue(color.R);
                mesh_->AddVertexValue(color.G);
                mesh_->AddVertexValue(color.B);
            }
        }
        std::vector<Material> materials;
        // Maps a colour to its material number, which is its place in materials plus one, since 0
        // stands for a face without colour. The key is the scaled colour, so "255 0 0" and "1.0
        // 0.0 0.0" share one material.
        std::map<std::array<Extended, 3>, std::uint16_t> colorIds;
        const auto plainFace = [&](std::string_view line) { return plain && PlainFace(line, vertices); };
        for (std::uint64_t i = 0; i < faces; ++i) {
            if (!Next(words, plainFace)) CutShort("Fl\xE4" "chen", N_("the file ends after %s of %s faces"), i, faces);
            if (words.empty()) continue;
            // At most nine digits, so that 1 + n below stays small.
            if (!IsWhole(words[0]) || words[0].size() > 9)
                throw LineFault(line_, "eine Fl\xE4" "che beginnt mit der Zahl ihrer Ecken",
                                N_("a face starts with the number of its corners"), {});
            const std::uint64_t n = Count(words[0]);
            if (n < 3) throw LineFault(line_, "eine Fl\xE4" "che braucht drei Ecken", N_("a face needs three corners"), {});
            // The min keeps the subtraction from wrapping when corners are missing. "3 0 1 2 255 0
            // 0" has seven words and gives 7 - 1 - 3 = 3 colour numbers; "4 0 1 2" gives 0 and
            // fails the size test that follows.
            const std::size_t colors = words.size() - 1 - std::min<std::size_t>(n, words.size() - 1);
            if (words.size() < 1 + n || colors == 2 || colors > 4)
                throw LineFault(line_, "eine Fl\xE4" "che braucht " + Decimal(n) + " Ecken und keine, eine, drei oder vier Farbzahlen",
                                N_("a face needs %s corners and none, one, three or four colour numbers"), {Decimal(n)});
            std::uint16_t texture = 0;
            // One number is an index into a colour map the file does not hold: no colour.
            if (colors >= 3) {
                const TColor color = ColorOf(std::span(words).subspan(1 + n, 3));
                if (colors == 4) Number(words[1 + n + 3]);
                // With 65535 materials the number for one more would wrap to 0, but the test below
                // throws before it is used. A colour already known keeps its number and is still
                // accepted then.
                auto [at, added] = colorIds.try_emplace(std::array{color.R, color.G, color.B},
                                                        static_cast<std::uint16_t>(materials.size() + 1));
                if (added) {
                    if (materials.size() == 0xFFFF)
                        throw LineFault(line_, "mehr als 65535 Fl\xE4" "chenfarben", N_("more than 65535 face colours"), {});
                    materials.push_back(Material(ColorOfFractions(color.R, color.G, color.B)));
                }
                texture = at->second;
            } else if (colors == 1) {
                // Parsed only so that a malformed number is still refused.
                Number(words[1 + n]);
            }
            mesh_->BeginFace(0, false, false);
            for (std::size_t k = 1; k <= n; ++k) {
                // Indices count from 0, so the largest allowed is vertices - 1. The length test
                // comes before Count so that the value cannot overflow.
                if (!IsWhole(words[k]) || words[k].size() > 10 || Count(words[k]) >= vertices)
                    throw LineFault(line_,
                                    "Eckenindex " + Shown(words[k]) + " au\xDF" "erhalb der " + Decimal(vertices) +
                                        " Ecken",
                                    N_("vertex index %s out of range (%s vertices)"), {Shown(words[k]), Decimal(vertices)});
                mesh_->AddCorner(static_cast<std::uint32_t>(Count(words[k])));
            }
            mesh_->EndFace();
            mesh_->SetLast(texture, false);
        }
        // Blank lines and comments may follow the last face; Next skips them.
        if (Next(words)) throw LineFault(line_, "Daten nach der letzten Fl\xE4" "che", N_("data after the last face"), {});
        PassObject(run_, *mesh_, materials, 0, "OFF");
    }

private:
    // Builds the fault for the caller to throw. For COFF, n is 3 and the message asks for 6 or 7
    // numbers, the seventh being alpha.
    EConvertError Expected(const Keyword& k) const {
        const std::uint64_t n = 3 + (k.normals ? 3 : 0) + (k.uv ? 2 : 0);
        if (!k.colors) return LineFault(line_, "eine Ecke braucht " + Decimal(n) + " Zahlen", N_("a vertex needs %s numbers"), {Decimal(n)});
        return LineFault(line_, "eine Ecke braucht " + Decimal(n + 3) + " oder " + Decimal(n + 4) + " Zahlen",
                         N_("a vertex needs %s or %s numbers"), {Decimal(n + 3), Decimal(n + 4)});
    }

    // Checks nothing: the token must be digits only and short enough for 64 bits, which up to 19
    // digits are. Leading zeros do no harm.
    static std::uint64_t Count(std::string_view digits) {
        std::uint64_t n = 0;
        for (char c : digits) n = n * 10 + static_cast<std::uint64_t>(c - '0');
        return n;
    }

    [[noreturn]] void CutShort(const std::string& what, const char* english, std::uint64_t done, std::uint64_t of) {
        throw FileFault("Die Datei endet nach " + Decimal(done) + " von " + Decimal(of) + " " + what, english,
                        {Decimal(done), Decimal(of)});
    }

    // The next line with a word, split; false at the end.
    bool Next(std::vector<std::string_view>& words) {
        return Next(words, [](std::string_view) { return false; });
    }
    // The same, but a line that plain takes (and so reads) leaves words empty.
    template <typename Plain>
    bool Next(std::vector<std::string_view>& words, const Plain& plain) {
        // Every line read raises line_, blank and comment lines too, so that faults name the line
        // as the file counts it. plain sees the line before it is split and may add to the mesh,
        // so it must leave the mesh alone when it returns false.
        while (!run_.input.AtTextEnd()) {
            std::string_view line = run_.input.ReadTextView();
            if (++line_ == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
            if (plain(line)) {
                words.clear();
                return true;
            }
            if (!Split(line, words).empty()) return true;
        }
        return false;
    }

    // A vertex line of count numbers and nothing else (no comment): added, and true; false, with
    // nothing added, for any other line, which the general loop then reads or refuses. A number
    // of the common shape is read where it lies (the line's slack behind it), any other by Number.
    bool PlainVertex(std::string_view line, std::size_t count) {
        // The first loop only marks where the words lie and the second reads them, so a line with
        // the wrong number of words is given up before anything is added.
        const char* p = line.data();
        const char* const end = p + line.size();
        const char* starts[kPlainNumbers];
        const char* ends[kPlainNumbers];
        std::size_t n = 0;
        for (;;) {
            while (p < end && IsBlank(*p)) ++p;
            if (p == end) break;
            // One word too many ends the attempt, and the test also keeps n inside the arrays, as
            // count is at most kPlainNumbers.
            if (n == count) return false;
            starts[n] = p;
            while (p < end && !IsBlank(*p)) {
                if (*p == '#') return false;
                ++p;
            }
            ends[n++] = p;
        }
        if (n != count) return false;
        const char mark = DecimalMark;
        for (std::size_t k = 0; k < count; ++k) {
            direct::Bits bits;
            const char* const stop = ends[k] - starts[k] <= 63 ? direct::ReadCommon(starts[k], ends[k], bits, mark) : nullptr;
            Extended value;
            // Only a number read right up to the end of its word counts. If ReadCommon stops
            // elsewhere, or was not tried because the word is over 63 characters, Number reads the
            // word or throws.
            if (stop == ends[k]) direct::StoreWhole(value, bits);
            else value = Number(std::string_view(starts[k], static_cast<std::size_t>(ends[k] - starts[k])));
            mesh_->AddVertexCopy(value);
        }
        return true;
    }
    static constexpr std::size_t kPlainNumbers = 8;  // x y z, nx ny nz, u v

    // A face line of a count of three or more and as many indices of the vertices, digits only,
    // and nothing else: added, and true; false (nothing added) for every other line.
    bool PlainFace(std::string_view line, std::uint64_t vertices) {
        const char* p = line.data();
        const char* const end = p + line.size();
        // Digits up to a blank or the end, at most max of them.
        auto next = [&](std::uint64_t& value, std::ptrdiff_t max) {
            while (p < end && IsBlank(*p)) ++p;
            const char* const start = p;
            std::uint64_t n = 0;
            while (p < end && static_cast<unsigned>(*p - '0') < 10 && p - start < max) n = n * 10 + static_cast<unsigned>(*p++ - '0');
            // Fails when there is no digit, or when something other than a blank follows. A number
            // with more than max digits ends here too, since its next digit is not a blank.
            if (p == start || (p < end && !IsBlank(*p))) return false;
            value = n;
            return true;
        };
        std::uint64_t count = 0;
        // Larger faces are not refused, only left to the general loop, which has no such limit on
        // corners.
        if (!next(count, 9) || count < 3 || count > kPlainCorners) return false;
        // Corners wait here until the whole line has been accepted, since a face begun in the mesh
        // could not be left to the general loop any more.
        std::uint32_t corners[kPlainCorners];
        for (std::uint64_t k = 0; k < count; ++k) {
            std::uint64_t index = 0;
            // An index out of range goes back to the general loop, which reports it with its
            // value.
            if (!next(index, 10) || index >= vertices) return false;
            corners[k] = static_cast<std::uint32_t>(index);
        }
        while (p < end && IsBlank(*p)) ++p;
        // A colour or a comment after the corners leaves the line to the general loop.
        if (p != end) return false;
        mesh_->BeginFace(0, false, false);
        for (std::uint64_t k = 0; k < count; ++k) mesh_->AddCorner(corners[k]);
        mesh_->EndFace();
        mesh_->SetLast(0, false);
        return true;
    }
    static constexpr std::uint64_t kPlainCorners = 32;

    Extended Number(std::string_view token) const {
        // The same limit of 63 characters holds in PlainVertex, so both ways accept the same
        // lengths.
        if (token.size() > 63 || token.find('\0') != std::string_view::npos) throw NumberFault(line_, token);
        try {
            return parse_(token);
        } catch (const EConvertError&) {
            // The parser's own error is replaced by one that names the line and the token.
            throw NumberFault(line_, token);
        }
    }

    // Whole numbers are from 0 to 255, any others from 0 to 1.
    TColor ColorOf(std::span<const std::string_view> channels) const {
        // The three channels are judged together: "255 128 0" is divided by 255, while "1 1 0.5"
        // has a point in one channel and is taken as it stands. Alpha is not passed in and has no
        // say.
        const bool bytes = IsWhole(channels[0]) && IsWhole(channels[1]) && IsWhole(channels[2]);
        const Extended scale = bytes ? 255 : 1;
        return {Number(channels[0]) / scale, Number(channels[1]) / scale, Number(channels[2]) / scale};
    }

    const ReadRun& run_;
    Extended (*parse_)(std::string_view);
    std::optional<HeldMesh> mesh_;
    // The number of the line read last, counted from 1; 0 before the first.
    std::uint64_t line_ = 0;
};

}  // namespace

void ReadOffRun(const ReadRun& run) { OffReader(run).Read(); }

ContentFit OffContentFit(std::string_view head, std::optional<std::uint64_t>) {
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    // The first word after comments and blank lines.
    std::vector<std::string_view> words;
    while (!head.empty()) {
        // Either character ends a line, so "\r\n" gives an empty line in between, which Split
        // finds without words and the loop passes over.
        const std::size_t end = head.find_first_of("\r\n");
        // The first word decides alone: the counts after it are not looked at.
        if (!Split(head.substr(0, end), words).empty()) return KeywordOf(words[0]) ? ContentFit::Likely : ContentFit::No;
        if (end == std::string_view::npos) break;
        head.remove_prefix(end + 1);
    }
    return ContentFit::No;
}

// A rough figure of 35 bytes of file for each facet, its share of the vertices included: 3,500,000
// bytes give about 100,000 facets.
std::uint64_t OffFacetsAbout(std::string_view, std::uint64_t size) { return size / 35; }

}  // namespace meshmill
