/*
 * Measures, words and draws the progress of a run on a stream shared by several threads.
 * RecentRate turns samples of time and bytes into the seconds left, ProgressText words them with
 * the totals, FitProgress cuts that text to a width such as Columns gives, and StderrLines draws
 * it. One mutex guards the drawing, and shown_ records whether a progress line must be cleared
 * before a message. WindowChanges reports a resize through a process-wide flag.
 */
#include "cli/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <vector>

#include "cli/messages.h"
#include "cli/print.h"

namespace meshmill::cli {

namespace {

// Return to the line's start and erase to its end.
constexpr std::string_view kClearLine = "\r\x1B[K";

// Decimal megabytes with one digit after the point: 12345678 bytes give "12.3".
std::string Megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
    return text;
}

}  // namespace

// 3723.2 is rounded up to 3724 and gives "1:02:04"; a negative time counts as 0.
std::string ClockText(double seconds) {
    const auto whole = static_cast<std::uint64_t>(std::ceil(std::max(0.0, seconds)));
    const std::uint64_t h = whole / 3600, m = whole / 60 % 60, s = whole % 60;
    auto two = [](std::uint64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    return h > 0 ? std::to_string(h) + ":" + two(m) + ":" + two(s) : std::to_string(m) + ":" + two(s);
}

// With a window of 5 and a sample each second, adding second 7 drops the sample at 1, because the
// one at 2 already reaches back to 7 - 5.
void RecentRate::Add(double seconds, std::uint64_t bytes) {
    samples_.emplace_back(seconds, bytes);
    // Keep one sample at or before the window's start, so that the window is always spanned.
    while (samples_.size() > 2 && samples_[1].first <= seconds - window_) samples_.pop_front();
}

double RecentRate::SecondsLeft(std::uint64_t total) const {
    if (samples_.size() < 2 || total == 0) return -1;
    const auto& [t0, b0] = samples_.front();
    const auto& [t1, b1] = samples_.back();
    // A span under a second gives no steady rate, and a zero span or no gain would spoil the
    // divisions below.
    if (t1 - t0 < 1 || b1 <= b0) return -1;
    // Files may outgrow the total; the unsigned subtraction below would then wrap round.
    if (b1 >= total) return 0;
    const double rate = static_cast<double>(b1 - b0) / (t1 - t0);
    return static_cast<double>(total - b1) / rate;
}

std::string ProgressText(std::uint64_t bytesDone, std::uint64_t bytesTotal, double seconds,
                         std::size_t filesDone, std::size_t filesTotal, double secondsLeft) {
    // Parts joined by ", ", each worded whole: the terminal's width drops the last ones first.
    std::string text;
    if (bytesTotal > 0) {
        text = Fill(Tr("%s of %s MB"), {Megabytes(bytesDone), Megabytes(bytesTotal)}) + ", ";
        // Files may grow while they are read.
        text += std::to_string(bytesDone >= bytesTotal ? 100 : bytesDone * 100 / bytesTotal) + " %";
        if (secondsLeft >= 0) text += ", " + Fill(Tr("%s left"), {ClockText(secondsLeft)});
    } else {
        text = Megabytes(bytesDone) + " MB";
    }
    // The average since the start, not the recent rate.
    if (seconds > 0) text += ", " + Megabytes(static_cast<std::uint64_t>(static_cast<double>(bytesDone) / seconds)) + " MB/s";
    const std::vector<std::string> files{std::to_string(filesDone), std::to_string(filesTotal)};
    text += ", " + Fill(filesTotal == 1 ? Tr("%s of %s file") : Tr("%s of %s files"), files);
    return text;
}

// "12.3 of 45.6 MB, 27 %, 0:42 left" in 20 columns has room for 19 and keeps "12.3 of 45.6 MB"; in
// 15 columns that part is too long and "27 %" is shown.
std::string FitProgress(std::string_view text, std::size_t columns) {
    if (columns == 0 || text.size() < columns) return std::string(text);
    const std::size_t room = columns - 1;
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(", ", start);
        // For the last part end is npos, and substr stops at the end of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) break;
        start = end + 2;
    }
    std::string fitted;
    for (std::string_view part : parts) {
        if (fitted.empty() && part.size() > room) continue;  // a later part may say something
        if (!fitted.empty() && fitted.size() + 2 + part.size() > room) break;
        if (!fitted.empty()) fitted += ", ";
        fitted += part;
    }
    if (fitted.empty()) fitted = parts[0].substr(0, room);
    return fitted;
}

namespace {

// Set by the signal handler, taken by the progress thread: a lock-free atomic is all that a
// handler may touch and another thread read.
std::atomic<bool> windowChanged{false};
// A lock inside the handler could wait for the very thread it interrupted.
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnWindowChange(int) { windowChanged.store(true, std::memory_order_relaxed); }

// One place for the whole process, so only one WindowChanges may live at a time: a second would
// save OnWindowChange over the action to be restored.
struct sigaction previousAction;

}  // namespace

WindowChanges::WindowChanges() {
    struct sigaction action {};
    action.sa_handler = OnWindowChange;
    sigemptyset(&action.sa_mask);
    // Reads and writes under way go on; the core repeats any that an interruption cut short.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &action, &previousAction);
}

WindowChanges::~WindowChanges() { ::sigaction(SIGWINCH, &previousAction, nullptr); }

// Read and reset in one step, so a resize arriving just afterwards is kept for the next call.
bool WindowChanges::Changed() noexcept { return windowChanged.exchange(false, std::memory_order_relaxed); }

std::size_t StderrLines::Columns() const noexcept {
    struct winsize size {};
    if (::ioctl(::fileno(to_), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

// After 1 s, 10 of 20 MB foretells 2 s and shows nothing; 10 of 40 MB foretells 4 s and does.
bool ProgressWorthShowing(double seconds, std::uint64_t bytesDone, std::uint64_t bytesTotal) noexcept {
    if (seconds < 1) return false;
    if (bytesDone == 0 || bytesTotal == 0) return true;
    return seconds * static_cast<double>(bytesTotal) / static_cast<double>(bytesDone) >= 3;
}

// The lock is held from clearing to flushing, so no progress line can slip in between.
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
    // The text has no line end, so the cursor stays on its line and ClearLocked can erase it.
    shown_ = true;
}

void StderrLines::ClearProgress() {
    std::lock_guard lock(mutex_);
    ClearLocked();
}

// The caller holds mutex_, which cannot be locked twice by one thread. With nothing shown, no
// escape sequence reaches the stream.
void StderrLines::ClearLocked() {
    if (!shown_) return;
    std::fwrite(kClearLine.data(), 1, kClearLine.size(), to_);
    std::fflush(to_);
    shown_ = false;
}

}  // namespace meshmill::cli
