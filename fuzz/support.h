#pragma once
// What the fuzz targets share: the abort that names its rule, a private folder for their files,
// reading and writing a file whole, and extended values from raw bytes.

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "core/numbers.h"

namespace meshmill::fuzz {

// Names the broken rule before aborting, so that a crash file explains itself.
#define Require(condition) \
    ((condition) ? void() : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

// A folder of the target's own, made at the first call and removed when the fuzzer ends.
inline const std::string& Directory() {
    class Private {
    public:
        Private() : path_((std::filesystem::temp_directory_path() / "meshmill-fuzz-XXXXXX").string()) {
            Require(mkdtemp(path_.data()) != nullptr);
        }
        ~Private() {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
        std::string path_;
    };
    static const Private dir;
    return dir.path_;
}

inline std::string ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& name, std::string_view bytes) {
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A finite value in the encoding that arithmetic produces: the leading bit set exactly when the
// exponent field is not zero. Ten bytes; false for an infinity or a NaN.
inline bool ValueFrom(const std::uint8_t* bytes, Extended& v) {
    std::uint64_t significand;
    std::uint16_t signExponent;
    std::memcpy(&significand, bytes, 8);
    std::memcpy(&signExponent, bytes + 8, 2);
    if ((signExponent & 0x7FFF) == 0x7FFF) return false;
    if (signExponent & 0x7FFF) significand |= std::uint64_t{1} << 63;
    else significand &= ~(std::uint64_t{1} << 63);
    unsigned char raw[sizeof(Extended)] = {};
    std::memcpy(raw, &significand, 8);
    std::memcpy(raw + 8, &signExponent, 2);
    std::memcpy(&v, raw, sizeof v);
    return true;
}

}  // namespace meshmill::fuzz
