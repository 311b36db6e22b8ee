/*
 * Overwrites control bytes in a copy of the text.
 */
#include "core/write/comment_text.h"

namespace meshmill {

std::string CommentText(std::string_view text) {
    std::string safe(text);
    for (char& c : safe) {
        // Unsigned, or bytes from 0x80 up could be negative and be replaced too.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return safe;
}

}  // namespace meshmill
