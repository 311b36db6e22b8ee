// The faster number paths against their exact references. The first byte picks what the rest
// is: a number token (read by both parsers, then written by both formatters) or the ten bytes of
// an extended value (written by both formatters). Any difference aborts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/numbers.h"

namespace {

using meshmill::Extended;

void Require(bool condition) {
    if (!condition) std::abort();
}

// The value, or the rejection message.
std::string Parse(Extended (*parse)(std::string_view), std::string_view text, Extended& value) {
    try {
        value = parse(text);
        return {};
    } catch (const meshmill::EConvertError& e) {
        return e.Message();
    }
}

void CompareTexts(Extended v) {
    Require(meshmill::FormatNumber(v, "0.0000") == meshmill::FormatNumberReference(v, "0.0000").View());
}

// A finite value in the encoding that arithmetic produces: the leading bit set exactly when the
// exponent field is not zero.
bool ValueFrom(const std::uint8_t* bytes, Extended& v) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    ++data;
    --size;
    meshmill::PointScope scope;

    if ((mode & 1) == 0) {
        std::string_view token(reinterpret_cast<const char*>(data), size);
        Extended fast = 0, exact = 0;
        std::string fastRefusal = Parse(&meshmill::ParseNumber, token, fast);
        std::string exactRefusal = Parse(&meshmill::ParseNumberReference, token, exact);
        Require(fastRefusal == exactRefusal);
        if (!fastRefusal.empty()) return 0;
        Require(std::memcmp(&fast, &exact, 10) == 0);
        CompareTexts(fast);
        return 0;
    }

    Extended v;
    if (size >= 10 && ValueFrom(data, v)) CompareTexts(v);
    return 0;
}
