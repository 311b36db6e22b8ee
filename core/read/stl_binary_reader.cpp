#include "core/read/stl_binary_reader.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/numbers/direct.h"
#include "core/write/colors.h"
#include "core/read/stl_messages.h"

namespace meshmill {

namespace {

constexpr std::size_t HeaderBytes = 80;
constexpr std::size_t CountBytes = 4;
constexpr std::size_t FacetBytes = 50;
constexpr std::size_t FacetsPerRead = 1024;

std::uint32_t Word32(const unsigned char* p) noexcept {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

float Float32(const unsigned char* p) noexcept { return std::bit_cast<float>(Word32(p)); }

// The nine corner coordinates of one facet, exactly as the file has them.
using Corners = std::array<float, 9>;

// A facet's colour: NoColor, or the five-bit components packed as red << 10 | green << 5 | blue.
constexpr int NoColor = -1;

struct ColorRule {
    bool headerConvention = false;  // the header holds "COLOR="
    int FacetColor(std::uint16_t attribute) const noexcept {
        int low = attribute & 31, mid = (attribute >> 5) & 31, high = (attribute >> 10) & 31;
        bool marked = (attribute & 0x8000) != 0;
        if (headerConvention) return marked ? NoColor : low << 10 | mid << 5 | high;
        return marked ? high << 10 | mid << 5 | low : NoColor;
    }
};

ShortLine ColorOfPacked(int packed) {
    return ColorOfFractions(Extended((packed >> 10) & 31) / 31, Extended((packed >> 5) & 31) / 31,
                            Extended(packed & 31) / 31);
}

// Every colour the five bits can hold.
constexpr std::size_t PackedColors = 1 << 15;

class BinaryReader {
public:
    BinaryReader(MeshSink& sink, SolidInfo& solid, RunState& run, std::string_view name)
        : sink_(sink), solid_(solid), run_(run), name_(name), runColor_(solid.Color) {}

    void Read(LineFile& input, WarningSink* warnings) {
        unsigned char head[HeaderBytes + CountBytes];
        std::size_t got = input.ReadBytes(reinterpret_cast<char*>(head), sizeof head);
        if (got < sizeof head) throw StlCutShort(sizeof head, got);
        const std::uint64_t count = Word32(head + HeaderBytes);
        const std::uint64_t expected = sizeof head + FacetBytes * count;
        // A file's size settles it before anything is reported; a pipe is read to its end.
        const std::optional<std::uint64_t> size = input.Size();
        if (size) {
            CheckSize(count, expected, *size);
            if (count == 0) throw StlNoFacet();
        }
        ReadHeaderColor(std::string_view(reinterpret_cast<const char*>(head), HeaderBytes));

        sink_.BeginFile("STL");
        std::vector<unsigned char> chunk(FacetBytes * FacetsPerRead);
        std::uint64_t done = 0;
        while (done < count) {
            std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, FacetsPerRead));
            std::size_t bytes = input.ReadBytes(reinterpret_cast<char*>(chunk.data()), want * FacetBytes);
            if (bytes < want * FacetBytes)
                throw StlCountDisagrees(count, expected, sizeof head + done * FacetBytes + bytes);
            for (std::size_t i = 0; i < want; ++i) Facet(chunk.data() + i * FacetBytes, ++done);
        }
        std::uint64_t trailing = 0;
        if (size) {
            trailing = *size - expected;
        } else {
            while (std::size_t n = input.ReadBytes(reinterpret_cast<char*>(chunk.data()), chunk.size())) trailing += n;
            CheckSize(count, expected, expected + trailing);
            if (count == 0) throw StlNoFacet();
        }
        if (trailing > 0 && warnings) WarnStlBytesIgnored(*warnings, trailing);
        if (!begun_) Begin();
        sink_.EndSolid(solid_);
        run_.EndSolid();
        sink_.EndFile();
    }

private:
    // Fewer bytes than one facet after the counted ones may be a writer's padding and hide no
    // facet; any more, or fewer than counted, and count and size disagree: no valid file.
    static void CheckSize(std::uint64_t count, std::uint64_t expected, std::uint64_t size) {
        if (size < expected || size - expected >= FacetBytes) throw StlCountDisagrees(count, expected, size);
    }

    void ReadHeaderColor(std::string_view header) {
        auto at = header.find("COLOR=");
        if (at == std::string_view::npos) return;
        rule_.headerConvention = true;
        if (at + 10 > header.size()) return;
        auto byte = [&](std::size_t i) { return Extended(static_cast<unsigned char>(header[at + 6 + i])) / 255; };
        runColor_ = ColorOfFractions(byte(0), byte(1), byte(2));
    }

    void Facet(const unsigned char* record, std::uint64_t number) {
        Corners corners;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            corners[i] = Float32(record + 12 + 4 * i);
            if (!std::isfinite(corners[i])) throw StlNotFinite(number);
        }
        for (int c = 0; c < 3; ++c) run_.Widen(corners[3 * c], corners[3 * c + 1], corners[3 * c + 2]);
        if (!begun_) Begin();
        int color = rule_.FacetColor(static_cast<std::uint16_t>(record[48] | record[49] << 8));
        face_.Texture = color == NoColor ? 0 : TextureOf(color);
        Report(corners);
    }

    // The file's one object, in the colour of facets without one of their own.
    void Begin() {
        begun_ = true;
        solid_.Name = name_;
        solid_.Color = runColor_;
        run_.BeginSolid(solid_.Name);
        sink_.BeginSolid(solid_);
    }

    // Each colour is defined where it is first met; at most PackedColors, so always a uint16.
    std::uint16_t TextureOf(int color) {
        std::uint16_t& id = textureOf_[static_cast<std::size_t>(color)];
        if (id == 0) {
            id = ++textures_;
            sink_.DefineTexture(id, ColorOfPacked(color));
        }
        return id;
    }

    // Every float32 is exactly an extended value; stored whole by integer steps, as the sinks
    // after this one load the corners at once.
    void Report(const Corners& corners) {
        for (int c = 0; c < 3; ++c) {
            T3Pnt& corner = face_.Vertices[c];
            direct::StoreWhole(corner.X, direct::BitsOfDouble(corners[3 * c]));
            direct::StoreWhole(corner.Y, direct::BitsOfDouble(corners[3 * c + 1]));
            direct::StoreWhole(corner.Z, direct::BitsOfDouble(corners[3 * c + 2]));
        }
        sink_.Facet(face_);
    }

    MeshSink& sink_;
    SolidInfo& solid_;
    RunState& run_;
    ShortLine name_;
    ShortLine runColor_;
    ColorRule rule_;
    bool begun_ = false;
    std::uint16_t textures_ = 0;
    std::vector<std::uint16_t> textureOf_ = std::vector<std::uint16_t>(PackedColors);  // by packed colour; 0: none yet
    TFace face_;  // the normals stay zero, as for ASCII files
};

}  // namespace

void ReadBinaryStl(LineFile& input, MeshSink& sink, SolidInfo& solid, RunState& run, std::string_view name,
                   WarningSink* warnings) {
    BinaryReader(sink, solid, run, name).Read(input, warnings);
}

}  // namespace meshmill
