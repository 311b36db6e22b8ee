#pragma once
// The batch tool's wording of a run's faults: one line, "meshmill-convert: FILE: cause", in the
// user's language through the message catalogue, English when it has none.

#include <string>
#include <vector>

#include "core/errors.h"

namespace meshmill::cli {

// The catalogue's text for an English message; the message itself without a catalogue.
const char* Tr(const char* english) noexcept;

// Chooses the catalogue by LANGUAGE, LC_ALL, LC_MESSAGES and LANG; numbers keep the C locale.
void UseUserLanguage() noexcept;

// format with each "%s" replaced by the next of values, in order.
std::string Fill(const char* format, const std::vector<std::string>& values);

// The items as a list in the user's language: "a, b or c".
std::string JoinedOr(const std::vector<std::string>& items);

// The core's English form (format, Windows-1252 values) in the user's language, as UTF-8.
std::string Worded(const char* englishFormat, const std::vector<std::string>& values);

// The system's reason for errno err in the user's language.
std::string SystemCause(int err);

// The cause of error in the user's language: the system's reason, the refused number, the core's
// English form, or else the core's own text.
std::string Cause(const Exception& error);

// The whole line for error in a run from input to output: named after the file at fault.
std::string FaultLine(const Exception& error, const std::string& input, const std::string& output);

}  // namespace meshmill::cli
