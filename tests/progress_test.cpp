// The batch tool's progress line: its text, and when a run is long enough to get one.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/messages.h"
#include "cli/progress.h"
#include "support/temp_dir.h"

namespace meshmill::cli {
namespace {

TEST(Progress, Text) {
    EXPECT_EQ(ProgressText(12'345'678, 45'600'000, 2, 3, 10), "12.3 of 45.6 MB, 27 %, 6.2 MB/s, 3 of 10 files");
    EXPECT_EQ(ProgressText(0, 1'000'000, 0, 0, 1), "0.0 of 1.0 MB, 0 %, 0 of 1 file");
    // A file that grew while it was read, and a pipe whose size nobody knows.
    EXPECT_EQ(ProgressText(2'000'000, 1'000'000, 1, 1, 1), "2.0 of 1.0 MB, 100 %, 2.0 MB/s, 1 of 1 file");
    EXPECT_EQ(ProgressText(5'000'000, 0, 2, 0, 2), "5.0 MB, 2.5 MB/s, 0 of 2 files");
    // The time left after the share done, only with a total to count down.
    EXPECT_EQ(ProgressText(12'345'678, 45'600'000, 2, 3, 10, 41.2), "12.3 of 45.6 MB, 27 %, 0:42 left, 6.2 MB/s, 3 of 10 files");
    EXPECT_EQ(ProgressText(5'000'000, 0, 2, 0, 2, 10), "5.0 MB, 2.5 MB/s, 0 of 2 files");
}

// In the user's language, as the messages are; the numbers keep their point.
TEST(Progress, TextInTheUserLanguage) {
    struct Restore {
        ~Restore() {
            ::unsetenv("LC_ALL");
            std::setlocale(LC_MESSAGES, "C");
        }
    } restore;
    ::setenv("MESHMILL_LOCALEDIR", MESHMILL_LOCALE_DIR, 1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    UseUserLanguage();
    if (std::string(std::setlocale(LC_MESSAGES, nullptr)) == "C") GTEST_SKIP() << "no German locale";
    EXPECT_EQ(ProgressText(12'345'678, 45'600'000, 2, 3, 10, 41.2),
              "12.3 von 45.6 MB, 27 %, noch 0:42, 6.2 MB/s, 3 von 10 Dateien");
    EXPECT_EQ(ProgressText(0, 1'000'000, 0, 0, 1), "0.0 von 1.0 MB, 0 %, 0 von 1 Datei");
}

TEST(Progress, FitsTheTerminalWithoutWrapping) {
    const std::string text = "12.3 of 45.6 MB, 27 %, 6.2 MB/s, 3 of 10 files";
    struct Case {
        std::size_t columns;
        std::string shown;
    };
    for (const Case& c : {Case{80, text}, Case{47, text}, Case{46, "12.3 of 45.6 MB, 27 %, 6.2 MB/s"},
                          Case{40, "12.3 of 45.6 MB, 27 %, 6.2 MB/s"}, Case{20, "12.3 of 45.6 MB"},
                          Case{10, "27 %"}, Case{4, "12."}, Case{1, ""}, Case{0, text}}) {
        SCOPED_TRACE(c.columns);
        EXPECT_EQ(FitProgress(text, c.columns), c.shown);
    }
}

TEST(Progress, OnlyForRunsOfSeveralSeconds) {
    struct Case {
        double seconds;
        std::uint64_t done, total;
        bool shown;
    };
    for (const Case& c : {Case{0.9, 0, 100, false}, Case{1, 50, 100, false}, Case{1, 34, 100, false},
                          Case{1, 33, 100, true}, Case{1.5, 0, 100, true}, Case{1, 10, 0, true},
                          Case{4, 99, 100, true}}) {
        SCOPED_TRACE(c.seconds);
        SCOPED_TRACE(c.done);
        EXPECT_EQ(ProgressWorthShowing(c.seconds, c.done, c.total), c.shown);
    }
}

TEST(Progress, MessagesClearTheLineAndNothingIsDrawnWhereItIsNotAllowed) {
    test::TempDir dir;
    for (bool allowed : {true, false}) {
        std::FILE* file = std::fopen(dir.File("err").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        {
            StderrLines lines(file, allowed);
            lines.Progress("1.0 MB");
            lines.Message("a.stl: failed.");
            lines.Progress("2.0 MB");
            lines.ClearProgress();
            lines.ClearProgress();
        }
        std::fclose(file);
        EXPECT_EQ(test::ReadFile(dir.File("err")),
                  allowed ? "\r\x1B[K1.0 MB\r\x1B[Ka.stl: failed.\n\r\x1B[K2.0 MB\r\x1B[K" : "a.stl: failed.\n");
    }
}

}  // namespace
}  // namespace meshmill::cli

namespace {

TEST(Progress, ClockText) {
    const std::pair<double, const char*> rows[] = {{0, "0:00"}, {0.2, "0:01"}, {59, "0:59"}, {60, "1:00"},
                                                   {754, "12:34"}, {3723, "1:02:03"}, {-3, "0:00"}};
    for (const auto& [seconds, text] : rows) EXPECT_EQ(meshmill::cli::ClockText(seconds), text) << seconds;
}

// The time left follows the rate of the last seconds, not the average since the start.
TEST(Progress, TimeLeftFromTheRecentRate) {
    meshmill::cli::RecentRate rate(5);
    EXPECT_EQ(rate.SecondsLeft(1000), -1);
    // Fast for ten seconds: 100 bytes a second.
    for (int t = 0; t <= 10; ++t) rate.Add(t, static_cast<std::uint64_t>(t) * 100);
    EXPECT_DOUBLE_EQ(rate.SecondsLeft(2000), 10);
    // Then slow: 10 bytes a second for six seconds; the window holds only the slow part.
    for (int t = 11; t <= 16; ++t) rate.Add(t, 1000 + static_cast<std::uint64_t>(t - 10) * 10);
    EXPECT_DOUBLE_EQ(rate.SecondsLeft(2060), 100);
    EXPECT_EQ(rate.SecondsLeft(0), -1);    // no total
    EXPECT_EQ(rate.SecondsLeft(1000), 0);  // all read
    // Nothing read lately: unknown, not forever.
    meshmill::cli::RecentRate stalled(5);
    for (int t = 0; t <= 6; ++t) stalled.Add(t, 500);
    EXPECT_EQ(stalled.SecondsLeft(1000), -1);
}

}  // namespace
