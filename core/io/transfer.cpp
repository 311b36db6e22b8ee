// Overlapped transfers: the read one buffer ahead, the write one buffer behind.
#include "core/io/transfer.h"

#include <atomic>
#include <memory>

#include "core/lines.h"

namespace meshmill {

std::size_t LineFile::ReadAhead() {
    std::size_t got;
    if (transfer_->Busy()) {
        got = transfer_->Wait();
        std::swap(buffer_, spare_);
        if (readCounter_) readCounter_->fetch_add(static_cast<std::uint64_t>(got), std::memory_order_relaxed);
    } else {
        got = ReadSystem(buffer_.get(), capacity_);
    }
    // The next buffer is read while this one is taken apart; after the end, no further read.
    if (got > 0) transfer_->Read(fd_, spare_.get(), capacity_);
    return got;
}

void LineFile::Overlap() {
    if (!IsOpen()) throw EInOutError(FileNotOpen);
    if (transfer_) return;
    spare_.reset(new char[capacity_ + ViewSlack]());
    transfer_ = std::make_unique<Transfer>();
}

void LineFile::Settle() {
    if (!transfer_ || mode_ != Mode::Writing || !transfer_->Busy()) return;
    try {
        transfer_->Wait();
    } catch (...) {
        writeFailed_ = true;
        throw;
    }
}

void LineFile::EndTransfers() noexcept {
    if (!transfer_) return;
    if (transfer_->Busy()) {
        try {
            transfer_->Wait();
        } catch (...) {
            // A read ahead that nobody asked for, or a write whose failure Close has raised.
        }
    }
    transfer_.reset();
    spare_.reset();
}

}  // namespace meshmill
