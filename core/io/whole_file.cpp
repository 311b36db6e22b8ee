// Reading a file whole, for the formats whose parts point anywhere into them (glTF).
#include <string>
#include <vector>

#include "core/lines.h"

namespace meshmill {

namespace {

template <typename Bytes>
void Append(LineFile& input, Bytes& to) {
    // A regular file's size is room enough; a pipe grows the bytes as they arrive.
    if (const auto size = input.Size(); size && *size <= to.max_size() - to.size()) to.reserve(to.size() + *size);
    // Read into a piece of its own and appended, so that reserved bytes never grow past the size.
    std::vector<char> piece(std::size_t{1} << 16);
    while (const std::size_t got = input.ReadBytes(piece.data(), piece.size()))
        to.insert(to.end(), piece.data(), piece.data() + got);
}

}  // namespace

void ReadAll(LineFile& input, std::string& to) { Append(input, to); }

void ReadWholeFile(std::string_view name, std::vector<unsigned char>& to) {
    LineFile file;
    file.OpenRead(name);
    Append(file, to);
    file.Close();
}

}  // namespace meshmill
