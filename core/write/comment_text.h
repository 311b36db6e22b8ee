#pragma once
// Text of the input (solid names, file names) inside a "//" comment of a POV-Ray file. POV-Ray
// ends such a comment at CR and at LF, so a name holding one would go on as scene code; other
// control bytes have no business in a comment either. Every byte 0x00-0x1F and DEL (0x7F) becomes
// '?', which keeps the length; bytes 0x80-0xFF stay, as the Windows-1252 text they are.

#include <string>
#include <string_view>

namespace meshmill {

// text with every control byte replaced; the one rule for every comment a writer puts out.
std::string CommentText(std::string_view text);

}  // namespace meshmill
