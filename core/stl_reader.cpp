/*
 * Tells binary from ASCII STL by the first 84 bytes and the file size, then hands the whole run to
 * the matching reader.
 */
#include "core/stl_reader.h"

#include <algorithm>

#include "core/stl_ascii_reader.h"
#include "core/stl_binary_reader.h"

namespace meshmill {

namespace {

constexpr std::size_t HeadBytes = 84;

bool IsControlByte(char c) noexcept {
    // Unsigned, so that bytes from 0x80 up do not turn negative and pass as control bytes.
    auto b = static_cast<unsigned char>(c);
    return (b < 32 && b != '\t' && b != '\r' && b != '\n') || b == 127;
}

}  // namespace

StlKind StlKindOf(std::string_view head, std::optional<std::uint64_t> size) noexcept {
    if (head.size() == HeadBytes && size) {
        auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(head[i])}; };
        std::uint64_t count = byte(80) | byte(81) << 8 | byte(82) << 16 | byte(83) << 24;
        // A count of 12 needs exactly 84 + 50 * 12 = 684 bytes; a match decides before the text is
        // looked at.
        if (*size == HeadBytes + 50 * count) return StlKind::Binary;
    }
    // With no size match, one control byte means binary; an empty head counts as ASCII.
    return std::any_of(head.begin(), head.end(), IsControlByte) ? StlKind::Binary : StlKind::Ascii;
}

void ReadStlFile(LineFile& input, MeshSink& sink, TSolid& solid, StatusSink& status, std::string_view name) {
    if (StlKindOf(input.Peek(HeadBytes), input.Size()) == StlKind::Binary)
        ReadBinaryStl(input, sink, solid, status, name);
    else
        ReadAsciiStl(input, sink, solid, status, name);
}

}  // namespace meshmill
