#include "cli/progress.h"

#include "cli/print.h"

namespace meshmill::cli {

namespace {

// Return to the line's start and erase to its end.
constexpr std::string_view kClearLine = "\r\x1B[K";

std::string Megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
    return text;
}

}  // namespace

std::string ProgressText(std::uint64_t bytesDone, std::uint64_t bytesTotal, double seconds,
                         std::size_t filesDone, std::size_t filesTotal) {
    std::string text = Megabytes(bytesDone);
    if (bytesTotal > 0) {
        text += " of " + Megabytes(bytesTotal) + " MB, ";
        // Files may grow while they are read.
        text += std::to_string(bytesDone >= bytesTotal ? 100 : bytesDone * 100 / bytesTotal) + " %";
    } else {
        text += " MB";
    }
    if (seconds > 0) text += ", " + Megabytes(static_cast<std::uint64_t>(static_cast<double>(bytesDone) / seconds)) + " MB/s";
    text += ", " + std::to_string(filesDone) + " of " + std::to_string(filesTotal) + (filesTotal == 1 ? " file" : " files");
    return text;
}

bool ProgressWorthShowing(double seconds, std::uint64_t bytesDone, std::uint64_t bytesTotal) noexcept {
    if (seconds < 1) return false;
    if (bytesDone == 0 || bytesTotal == 0) return true;
    return seconds * static_cast<double>(bytesTotal) / static_cast<double>(bytesDone) >= 3;
}

void StderrLines::Message(std::string_view line) {
    std::lock_guard lock(mutex_);
    ClearLocked();
    if (!PrintLine(to_, line) || std::fflush(to_) != 0) failed_ = true;
}

bool StderrLines::Failed() {
    std::lock_guard lock(mutex_);
    return failed_;
}

void StderrLines::Progress(std::string_view text) {
    if (!progress_) return;
    std::lock_guard lock(mutex_);
    std::fwrite(kClearLine.data(), 1, kClearLine.size(), to_);
    std::fwrite(text.data(), 1, text.size(), to_);
    std::fflush(to_);
    shown_ = true;
}

void StderrLines::ClearProgress() {
    std::lock_guard lock(mutex_);
    ClearLocked();
}

void StderrLines::ClearLocked() {
    if (!shown_) return;
    std::fwrite(kClearLine.data(), 1, kClearLine.size(), to_);
    std::fflush(to_);
    shown_ = false;
}

}  // namespace meshmill::cli
