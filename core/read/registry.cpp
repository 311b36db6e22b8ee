#include "core/read/registry.h"

#include "core/read/gltf_reader.h"
#include "core/read/obj_reader.h"
#include "core/read/off_reader.h"
#include "core/read/ply_reader.h"
#include "core/read/render_reader.h"
#include "core/read/stl_reader.h"
#include "core/read/threemf_reader.h"

namespace meshmill {

namespace {

// Text as the render and STL formats are: no NUL and no control byte but the blanks, line ends
// and the render format's Ctrl-Z.
bool IsText(std::string_view head) {
    for (char c : head) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != '\v' && b != 0x1a) return false;
    }
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

// Whether a line's first word is word, ignoring case.
bool LineStartsWith(std::string_view line, std::string_view word) {
    std::size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (line.size() - i < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if ((line[i + k] | 0x20) != word[k]) return false;
    return line.size() - i == word.size() || IsBlank(line[i + word.size()]);
}

template <typename Test>
bool AnyLine(std::string_view text, Test test) {
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        if (test(text.substr(0, end))) return true;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return false;
}

bool FacetWithNormal(std::string_view line) {
    return LineStartsWith(line, "facet") && line.find("normal") != std::string_view::npos;
}

// A render file is text; one with a line starting with "solid" is most likely one, unless a
// facet line carries its normal, as STL's do (the render format gives the normals lines of
// their own).
ContentFit RenderContentFit(std::string_view head, std::optional<std::uint64_t>) {
    if (!IsText(head)) return ContentFit::No;
    const bool solid = AnyLine(head, [](std::string_view line) { return LineStartsWith(line, "solid"); });
    return solid && !AnyLine(head, FacetWithNormal) ? ContentFit::Likely : ContentFit::Possible;
}

// Binary: the size is the header, the count and 50 bytes a facet. Text: "solid" first, and
// most likely so when a facet line carries its normal.
ContentFit StlContentFit(std::string_view head, std::optional<std::uint64_t> size) {
    if (size && *size >= 84 && head.size() >= 84) {
        std::uint64_t count = 0;
        for (int i = 3; i >= 0; --i) count = count << 8 | static_cast<unsigned char>(head[80 + i]);
        if (*size == 84 + 50 * count) return ContentFit::Certain;
    }
    std::size_t i = 0;
    while (i < head.size() && (IsBlank(head[i]) || head[i] == '\r' || head[i] == '\n')) ++i;
    if (!LineStartsWith(head.substr(i, head.find_first_of("\r\n", i) - i), "solid")) {
        // A binary file read from where its size is unknown can only be tried.
        return !size && head.size() >= 84 ? ContentFit::Possible : ContentFit::No;
    }
    if (!IsText(head)) return ContentFit::Possible;
    return AnyLine(head, FacetWithNormal) ? ContentFit::Likely : ContentFit::Possible;
}

// One line per format.
constexpr ReaderFormat kReaders[] = {
    {"slp", "Render", {"slp"}, TextFacetsAbout, 0, RenderContentFit, ReadRenderRun, UpAxis::Kept, 0},
    {"stl", "STL", {"stl"}, StlFacetsAbout, 160, StlContentFit, ReadStlRun, UpAxis::Z, 0},
    // OBJ holds its vertex tables (30 bytes a position, as many again with vt and vn), PLY and
    // OFF their vertices and faces (16 bytes a triangle), 3MF every mesh until its build is read,
    // glTF its buffers; each besides the normals' sums.
    {"obj", "OBJ", {"obj"}, ObjFacetsAbout, 160, ObjContentFit, ReadObjRun, UpAxis::Y, 40},
    {"ply", "PLY", {"ply"}, PlyFacetsAbout, 160, PlyContentFit, ReadPlyRun, UpAxis::Y, 40},
    {"off", "OFF", {"off"}, OffFacetsAbout, 160, OffContentFit, ReadOffRun, UpAxis::Y, 40},
    {"3mf", "3MF", {"3mf"}, ThreeMfFacetsAbout, 300, ThreeMfContentFit, ReadThreeMfRun, UpAxis::Z, 45},
    {"gltf", "glTF", {"gltf", "glb"}, GltfFacetsAbout, 160, GltfContentFit, ReadGltfRun, UpAxis::Y, 20},
};

}  // namespace

std::span<const ReaderFormat> Readers() { return kReaders; }

const ReaderFormat* ReaderNamed(std::string_view name) {
    for (const ReaderFormat& reader : kReaders)
        if (reader.name == name) return &reader;
    return nullptr;
}

bool HasExtension(std::string_view fileName, std::string_view extension) {
    if (extension.empty() || fileName.size() <= extension.size()) return false;
    const std::string_view tail = fileName.substr(fileName.size() - extension.size());
    if (fileName[fileName.size() - extension.size() - 1] != '.') return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; };
        if (lower(tail[i]) != lower(extension[i])) return false;
    }
    return true;
}

const ReaderFormat* ReaderByExtension(std::string_view fileName) {
    for (const ReaderFormat& reader : kReaders)
        for (std::string_view extension : reader.extensions)
            if (HasExtension(fileName, extension)) return &reader;
    return nullptr;
}

const ReaderFormat& ReaderFor(std::string_view fileName) {
    const ReaderFormat* reader = ReaderByExtension(fileName);
    return reader ? *reader : kReaders[0];
}

}  // namespace meshmill
