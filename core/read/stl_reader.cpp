#include "core/read/stl_reader.h"

#include <algorithm>
#include <string>

#include "core/convert.h"
#include "core/filter/vertex_normals.h"
#include "core/read/stl_ascii_reader.h"
#include "core/read/stl_binary_reader.h"
#include "core/read/stl_messages.h"

namespace meshmill {

namespace {

constexpr std::size_t HeadBytes = 84;
constexpr std::uint64_t FacetBytes = 50;

bool IsControlByte(char c) noexcept {
    auto b = static_cast<unsigned char>(c);
    return (b < 32 && b != '\t' && b != '\r' && b != '\n') || b == 127;
}

std::uint64_t CountOf(std::string_view head) noexcept {
    auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(head[i])}; };
    return byte(80) | byte(81) << 8 | byte(82) << 16 | byte(83) << 24;
}

// A byte order mark, or an ASCII character and a NUL in every pair of bytes (in either order):
// text saved as UTF-16, whose NULs would otherwise make it a binary file.
bool IsUtf16(std::string_view head) noexcept {
    if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) return true;
    auto isText = [](char c) { return (c >= ' ' && c <= '~') || c == '\t' || c == '\r' || c == '\n'; };
    const std::size_t pairs = head.size() / 2;
    for (std::size_t nul : {0, 1}) {
        std::size_t i = 0;
        while (i < pairs && head[2 * i + nul] == '\0' && isText(head[2 * i + 1 - nul])) ++i;
        if (pairs > 0 && i == pairs) return true;
    }
    return false;
}

// Whether head starts as an ASCII file does: blanks, then "solid" in any case.
bool StartsWithSolid(std::string_view head) noexcept {
    std::size_t i = 0;
    if (head.starts_with("\xEF\xBB\xBF")) i = 3;  // UTF-8's byte order mark
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
    if (head.size() - i < 5) return false;
    for (std::size_t k = 0; k < 5; ++k)
        if ((head[i + k] | 0x20) != "solid"[k]) return false;
    return true;
}

}  // namespace

StlKind StlKindOf(std::string_view head, std::optional<std::uint64_t> size) noexcept {
    if (head.size() == HeadBytes && size && *size == HeadBytes + FacetBytes * CountOf(head)) return StlKind::Binary;
    if (IsUtf16(head)) return StlKind::Utf16;
    return std::any_of(head.begin(), head.end(), IsControlByte) ? StlKind::Binary : StlKind::Ascii;
}

void ReadStlFile(LineFile& input, MeshSink& sink, SolidInfo& solid, RunState& run, std::string_view name,
                 WarningSink* warnings) {
    const std::string head(input.Peek(HeadBytes));
    const std::optional<std::uint64_t> size = input.Size();
    switch (StlKindOf(head, size)) {
    case StlKind::Utf16:
        throw StlUtf16Text();
    case StlKind::Binary:
        // Text that starts as ASCII STL but holds a control byte, and whose size does not fit a
        // binary count either: the control byte is the likelier cause, so it is named.
        if (size && StartsWithSolid(head)) {
            const std::uint64_t expected = head.size() == HeadBytes ? HeadBytes + FacetBytes * CountOf(head) : HeadBytes;
            if (*size < expected || *size - expected >= FacetBytes) {
                const auto at = std::find_if(head.begin(), head.end(), IsControlByte);
                if (at != head.end())
                        throw StlTextWithControlByte(static_cast<std::uint64_t>(at - head.begin()) + 1,
                                                 static_cast<unsigned char>(*at), expected, *size);
            }
        }
        ReadBinaryStl(input, sink, solid, run, name, warnings);
        break;
    case StlKind::Ascii:
        ReadAsciiStl(input, sink, solid, run, name);
        break;
    }
}

void ReadStlRun(const ReadRun& run) {
    const ConvertOptions& options = run.options;
    run.solid.Color = options.stl.color;
    const std::string name = BaseNameOf(run.inputName);
    // STL's facet normals are no vertex normals: smooth output computes them, from the corners as
    // read, before any exchange of axes.
    if (options.output.smooth) {
        VertexNormals normals(run.sink, options.stl.creaseDegrees, run.state.Reference());
        ReadStlFile(run.input, normals, run.solid, run.state, name, options.warnings);
    } else {
        ReadStlFile(run.input, run.sink, run.solid, run.state, name, options.warnings);
    }
}

std::uint64_t StlFacetsAbout(std::string_view head, std::uint64_t size) {
    if (StlKindOf(head, size) == StlKind::Binary) return (size - std::min<std::uint64_t>(size, HeadBytes)) / FacetBytes;
    return size / 250;
}

}  // namespace meshmill
