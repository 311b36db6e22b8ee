#pragma once
// Faults and warnings of the indexed readers (PLY, OFF), each in the core's German text with its
// English form for the batch tool; the place is a line where the file is text, else an element.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"

namespace meshmill {

std::string Decimal(std::uint64_t n);
// Text of the file as a message shows it: its first 64 bytes, "..." after a longer one, so that
// the reason still fits.
std::string Shown(std::string_view text);

// At a line (from 1) of a text file: the German text gets "Zeile N: " before it, the English
// form (without the line, which the front end puts beside the file's name) the line of the error.
EConvertError LineFault(std::uint64_t line, std::string_view german, const char* english,
                        std::vector<std::string> values);
// Anywhere else: the texts say where themselves.
EConvertError FileFault(std::string_view german, const char* english, std::vector<std::string> values);
// A token at a line that is no number, as the number path words it.
EConvertError NumberFault(std::uint64_t line, std::string_view token);

}  // namespace meshmill
