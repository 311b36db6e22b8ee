#pragma once
// The decimal digits of a value, which DisplayNumber and the exact reference build their texts
// from. Included from numbers/ and the tests.

#include <cstdint>
#include <string_view>

#include "core/numbers.h"

namespace meshmill {

// A value rounded to decimal digits: magnitude = 0.Digits × 10^Exponent.
struct DigitRecord {
    std::int16_t Exponent = 0;
    bool Negative = false;
    char Digits[18] = {};        // no leading and no trailing "0"; empty for zero
    unsigned char Count = 0;     // number of digits used
    std::string_view DigitText() const noexcept { return {Digits, Count}; }
};

// First the 18 significant digits of the binary value (nearest), then half away from zero to
// decimals digits after the point, but no more than precision significant ones.
DigitRecord RoundDigits(Extended value, int precision, int decimals) noexcept;

}  // namespace meshmill
