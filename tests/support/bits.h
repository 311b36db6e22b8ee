#pragma once
// The ten bytes of an extended value as hex (sign and exponent, then significand), for messages.

#include <cstdio>
#include <cstring>
#include <string>

#include "core/numbers.h"

namespace meshmill::test {

inline std::string Bits(Extended v) {
    unsigned char raw[10];
    std::memcpy(raw, &v, 10);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02x%02x:%02x%02x%02x%02x%02x%02x%02x%02x", raw[9], raw[8], raw[7], raw[6],
                  raw[5], raw[4], raw[3], raw[2], raw[1], raw[0]);
    return buf;
}

inline bool SameBits(Extended a, Extended b) { return std::memcmp(&a, &b, 10) == 0; }

}  // namespace meshmill::test
