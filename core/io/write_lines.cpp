// Writing a LineFile: bytes unchanged, CR LF line ends, the buffer passed on when full.
#include <algorithm>

#include "core/io/system_calls.h"
#include "core/lines.h"

namespace meshmill {

void LineFile::RequireWriting() const {
    if (mode_ != Mode::Writing) throw EInOutError(NotOpenForOutput);
}

void LineFile::WriteText(std::string_view text) { WriteBytes(text.substr(0, ShortLine::Capacity)); }

char* LineFile::WriteRoom(std::size_t n) noexcept {
    if (mode_ != Mode::Writing || capacity_ - pos_ < n) return nullptr;
    return buffer_.get() + pos_;
}

void LineFile::Written(const char* end) {
    pos_ = static_cast<std::size_t>(end - buffer_.get());
    if (pos_ == capacity_) Flush();
}

void LineFile::WriteBytes(std::string_view bytes) {
    RequireWriting();
    while (!bytes.empty()) {
        std::size_t n = std::min(bytes.size(), capacity_ - pos_);
        std::copy_n(bytes.data(), n, buffer_.get() + pos_);
        pos_ += n;
        bytes.remove_prefix(n);
        if (pos_ == capacity_) Flush();
    }
}

void LineFile::EndLine() {
    WriteText("\r\n");
}

void LineFile::WriteLine(std::string_view text) {
    WriteText(text);
    EndLine();
}

void LineFile::Flush() {
    std::size_t left = pos_;
    // Whatever happens below, these bytes are handed over once only.
    pos_ = 0;
    io::WriteWhole(fd_, buffer_.get(), left);
}

}  // namespace meshmill
