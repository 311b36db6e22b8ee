// Reading a LineFile: render lines, text lines of any length and raw bytes.
#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>

#include "core/io/system_calls.h"
#include "core/lines.h"

namespace meshmill {

using line_ends::CR;
using line_ends::CtrlZ;
using line_ends::EndsTake;
using line_ends::LF;

bool LineFile::Fill() {
    if (stopped_) return false;
    if (pos_ < count_) return true;
    pos_ = 0;
    count_ = 0;
    count_ = ReadSystem(buffer_.get(), capacity_);
    return count_ > 0;
}

std::size_t LineFile::ReadSystem(char* to, std::size_t n) {
    const std::size_t got = io::ReadOnce(fd_, to, n);
    if (readCounter_) readCounter_->fetch_add(static_cast<std::uint64_t>(got), std::memory_order_relaxed);
    return got;
}

std::size_t LineFile::ReadBytes(char* to, std::size_t n) {
    RequireReading();
    std::size_t done = 0;
    while (done < n) {
        if (pos_ == count_) {
            pos_ = 0;
            count_ = ReadSystem(buffer_.get(), capacity_);
            if (count_ == 0) break;
        }
        std::size_t k = std::min(n - done, count_ - pos_);
        std::copy_n(buffer_.get() + pos_, k, to + done);
        pos_ += k;
        done += k;
    }
    return done;
}

std::string_view LineFile::Peek(std::size_t n) {
    RequireReading();
    n = std::min(n, capacity_);
    if (count_ - pos_ < n) {
        // Keep the unread bytes and read behind them until n are there or the file ends.
        std::copy(buffer_.get() + pos_, buffer_.get() + count_, buffer_.get());
        count_ -= pos_;
        pos_ = 0;
        while (count_ < n) {
            std::size_t got = ReadSystem(buffer_.get() + count_, capacity_ - count_);
            if (got == 0) break;
            count_ += got;
        }
    }
    return {buffer_.get() + pos_, std::min(n, count_ - pos_)};
}

void LineFile::RequireReading() const {
    if (mode_ != Mode::Reading) throw EInOutError(NotOpenForInput);
}

ShortLine LineFile::ReadLine() {
    ShortLine line;
    ReadLine(line);
    return line;
}

void LineFile::ReadLine(ShortLine& line) {
    RequireReading();
    line.Clear();
    ++linesRead_;

    // Take: up to a CR, LF or Ctrl-Z (left unread), the end of input, or 255 characters.
    std::size_t length = 0;
    while (length < ShortLine::Capacity && Fill()) {
        const char* from = buffer_.get() + pos_;
        std::size_t n = std::min(count_ - pos_, ShortLine::Capacity - length);
        std::size_t i = 0;
        while (i < n && !EndsTake(from[i])) ++i;
        std::copy_n(from, i, line.Data() + length);
        length += i;
        pos_ += i;
        line.SetLength(length);
        if (i < n) {
            if (from[i] == CtrlZ) stopped_ = true;
            break;
        }
    }

    // Skip: the rest of the line up to and including its line end; a CR takes one LF right after it.
    while (Fill()) {
        const char* from = buffer_.get() + pos_;
        std::size_t n = count_ - pos_;
        std::size_t i = 0;
        while (i < n && !EndsTake(from[i])) ++i;
        pos_ += i;
        if (i == n) continue;
        if (from[i] == CtrlZ) {
            stopped_ = true;
            return;
        }
        ++pos_;
        // The LF of a CR LF pair may lie in the next fill.
        if (from[i] == CR && Fill() && buffer_[pos_] == LF) ++pos_;
        return;
    }
}

std::string_view LineFile::ReadLineViewSlow() {
    RequireReading();
    ReadLine(spill_);
    std::copy_n(spill_.Data(), spill_.Length(), spillText_);
    return {spillText_, spill_.Length()};
}

namespace {

constexpr bool IsBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Appends the n bytes at from to line, where run counts the blanks that line ends in, and keeps
// no more than LineFile::MaxBlanks of a run.
void AppendShortening(std::string& line, const char* from, std::size_t n, std::size_t& run) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!IsBlank(from[i])) {
            run = 0;
        } else if (++run > LineFile::MaxBlanks) {
            line.append(from + start, i - start);
            start = i + 1;
        }
    }
    line.append(from + start, n - start);
}

}  // namespace

void LineFile::ReadText(std::string& line) {
    RequireReading();
    line.clear();
    std::size_t run = 0;
    while (Fill()) {
        const char* from = buffer_.get() + pos_;
        const std::size_t n = count_ - pos_;
        const std::size_t i = line_ends::FindCrOrLf(from, n);
        AppendShortening(line, from, i, run);
        pos_ += i;
        if (i == n) continue;
        ++pos_;
        // The LF of a CR LF pair may lie in the next fill.
        if (from[i] == CR && Fill() && buffer_[pos_] == LF) ++pos_;
        return;
    }
}

std::string_view LineFile::ReadTextViewSlow() {
    ReadText(textSpill_);
    const std::size_t length = textSpill_.size();
    textSpill_.append(ViewSlack, '\0');
    return {textSpill_.data(), length};
}

bool LineFile::AtTextEndSlow() {
    RequireReading();
    return !Fill();
}

bool LineFile::AtEndSlow() {
    RequireReading();
    if (!Fill()) return true;
    if (buffer_[pos_] == CtrlZ) stopped_ = true;
    return stopped_;
}

}  // namespace meshmill
