// ParseNumber against the independent model of the number text: the same bits, or both refuse
// with the fixed message. For accepted values FormatNumber and DisplayNumber give the model's texts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/numbers.h"
#include "tests/support/bits.h"
#include "tests/support/number_oracle.h"
#include "fuzz/support.h"

namespace {

using namespace meshmill;
using namespace meshmill::fuzz;

bool Refuses(Extended (*parse)(std::string_view), std::string_view text, Extended& value) {
    try {
        value = parse(text);
        return false;
    } catch (const EConvertError& e) {
        std::string expected = "'" + std::string(text) + "' ist kein g\xFC" "ltiger Gleitkommawert";
        Require(e.Message() == expected.substr(0, 255));
        return true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the separator, as a user's locale would; the rest is the token.
    if (size == 0) return 0;
    const char mark = data[0] & 1 ? ',' : '.';
    DecimalMark = mark;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    Extended fast = 0, exact = 0, model = 0;
    const bool fastRefused = Refuses(&ParseNumber, text, fast);
    const bool exactRefused = Refuses(&ParseNumberReference, text, exact);
    const bool modelRefused = !test::OracleParse(text, mark, model);
    Require(fastRefused == modelRefused && exactRefused == modelRefused);
    if (modelRefused) return 0;
    Require(test::SameBits(fast, model) && test::SameBits(exact, model));

    const test::Exact expanded = test::Expand(fast);
    {
        PointScope scope;
        Require(FormatNumber(fast, "0.0000").View() == test::ExpectedFormat(expanded));
    }
    Require(DecimalMark == mark);
    Require(DisplayNumber(fast).View() == test::ExpectedDisplay(expanded, mark));
    return 0;
}
