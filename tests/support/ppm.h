#pragma once
// The pixels of a binary PPM as POV-Ray writes it (+FP), for tests that check a render's colours.

#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

#include "support/png.h"
#include "support/temp_dir.h"

namespace meshmill::test {

struct Picture {
    int width = 0, height = 0;
    std::string bytes;
    Rgb At(int x, int y) const {
        const std::size_t at = static_cast<std::size_t>((y * width + x) * 3);
        return {static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>(bytes[at + 1]),
                static_cast<unsigned char>(bytes[at + 2])};
    }
};

// An empty picture when the file is no 8-bit P6 or is cut short.
inline Picture ReadPpm(const std::string& file) {
    const std::string text = ReadFile(file);
    std::size_t at = 0;
    auto word = [&] {
        for (;;) {
            while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
            if (at < text.size() && text[at] == '#') {
                at = text.find('\n', at);
                continue;
            }
            break;
        }
        const std::size_t from = at;
        while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        return text.substr(from, at - from);
    };
    Picture picture;
    if (word() != "P6") return picture;
    picture.width = std::stoi(word());
    picture.height = std::stoi(word());
    if (std::stoi(word()) != 255) return {};
    picture.bytes = text.substr(at + 1);
    if (picture.bytes.size() < static_cast<std::size_t>(picture.width * picture.height * 3)) return {};
    return picture;
}

}  // namespace meshmill::test
