#pragma once
// The tool's own texts on its standard streams. Every write is checked. Text from the input (solid
// names, rejected tokens) may hold control characters: on a terminal they are shown escaped, as
// \x1b, so that they cannot retitle or recolour it; a file or pipe gets the bytes as they are.

#include <cstdio>
#include <string>
#include <string_view>

namespace meshmill::cli {

// text (UTF-8) and a line end; false when the stream refused any of it.
bool PrintLine(std::FILE* to, std::string_view text);
// A fixed text of the tool, line ends included, unchanged.
bool PrintFixed(std::FILE* to, std::string_view text);

// C0 controls, DEL and the C1 controls (U+0080..U+009F) of UTF-8 text as \xHH; all else unchanged.
std::string EscapeControls(std::string_view text);

}  // namespace meshmill::cli
