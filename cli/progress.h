#pragma once
// Standard error of a batch: messages of several threads as whole lines, and on a terminal one
// progress line that is updated in place and cleared before each message and at the end.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace meshmill::cli {

// "12.3 of 45.6 MB, 27 %, 0:42 left, 80.1 MB/s, 3 of 10 files"; without a known total only what
// was read; the time left only when secondsLeft is known (not negative).
std::string ProgressText(std::uint64_t bytesDone, std::uint64_t bytesTotal, double seconds,
                         std::size_t filesDone, std::size_t filesTotal, double secondsLeft = -1);

// A time as "0:07", "12:34" or "1:02:03", rounded up to the whole second.
std::string ClockText(double seconds);

// The rate of the last few seconds of a run, for the time it has left: a run whose speed
// changes (a slow file after fast ones, a disk that fills its cache) is judged by its present.
class RecentRate {
public:
    explicit RecentRate(double window = 5) : window_(window) {}
    // bytes read in all at seconds since the start; times must not go back.
    void Add(double seconds, std::uint64_t bytes);
    // The seconds the rest of total takes at the recent rate; -1 while that is not known (less
    // than a second seen, nothing read in it, or no total).
    double SecondsLeft(std::uint64_t total) const;

private:
    double window_;
    std::deque<std::pair<double, std::uint64_t>> samples_;
};

// A run is worth a progress line once it has lasted a second and, at the rate so far, will last
// three seconds at least; a run that has read nothing yet after a second counts as long.
bool ProgressWorthShowing(double seconds, std::uint64_t bytesDone, std::uint64_t bytesTotal) noexcept;

// The progress text for a terminal of columns columns, leaving the last column free so that the
// line never wraps: from the first part (parts are separated by ", ") that fits alone, as many
// whole parts as fit; when none fits, the first one cut. columns 0 (not known): the whole text.
std::string FitProgress(std::string_view text, std::size_t columns);

// While it lives, a change of the terminal's size (SIGWINCH) sets a flag that Changed takes.
class WindowChanges {
public:
    WindowChanges();
    ~WindowChanges();
    WindowChanges(const WindowChanges&) = delete;
    WindowChanges& operator=(const WindowChanges&) = delete;
    static bool Changed() noexcept;
};

class StderrLines {
public:
    // progress: whether a progress line may be drawn at all (standard error is a terminal).
    StderrLines(std::FILE* to, bool progress) : to_(to), progress_(progress) {}

    bool ProgressAllowed() const noexcept { return progress_; }
    // The width of the terminal the lines go to; 0 when it is no terminal or does not say.
    std::size_t Columns() const noexcept;
    // One whole line (UTF-8, control characters escaped on a terminal); the progress line, if one
    // is shown, is cleared first and drawn again later.
    void Message(std::string_view line);
    // Whether standard error refused any message.
    bool Failed();
    void Progress(std::string_view text);
    void ClearProgress();

private:
    void ClearLocked();

    std::mutex mutex_;
    std::FILE* to_;
    bool progress_;
    bool shown_ = false;
    bool failed_ = false;
};

}  // namespace meshmill::cli
