// ParseNumber against its exact reference: the same bits or both refuse. For accepted values the
// two output texts hold only their allowed characters.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/numbers.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

bool Refuses(meshmill::Extended (*parse)(std::string_view), std::string_view text, meshmill::Extended& value) {
    try {
        value = parse(text);
        return false;
    } catch (const meshmill::EConvertError& e) {
        // The message names the whole token, cut to 255 bytes.
        Require(e.Message().size() <= 255 && e.Message().front() == '\'');
        return true;
    }
}

bool OnlyAllowed(std::string_view text, std::string_view allowed) {
    return !text.empty() && text.find_first_not_of(allowed) == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the separator, as a user's locale would; the rest is the token.
    if (size == 0) return 0;
    char mark = data[0] & 1 ? ',' : '.';
    meshmill::DecimalMark = mark;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    meshmill::Extended fast = 0, exact = 0;
    bool fastRefused = Refuses(&meshmill::ParseNumber, text, fast);
    bool exactRefused = Refuses(&meshmill::ParseNumberReference, text, exact);
    Require(fastRefused == exactRefused);
    if (fastRefused) return 0;
    Require(std::memcmp(&fast, &exact, 10) == 0);

    {
        meshmill::PointScope scope;
        Require(OnlyAllowed(meshmill::FormatNumber(fast, "0.0000").View(), "-0123456789.E"));
    }
    Require(meshmill::DecimalMark == mark);
    std::string_view allowed = mark == ',' ? std::string_view("-0123456789,E") : std::string_view("-0123456789.E");
    Require(OnlyAllowed(meshmill::DisplayNumber(fast).View(), allowed));
    return 0;
}
