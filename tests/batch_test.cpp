// The batch tool's plan before anything runs: which outputs may be written.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/batch.h"
#include "cli/options.h"
#include "support/temp_dir.h"

namespace meshmill::cli {
namespace {

using test::TempDir;
using test::WriteFile;
namespace fs = std::filesystem;

// Links are laid in the output folder before OutputsInDirectory plans the jobs. A clash is judged
// by where a path leads, not by its spelling, so a.pov and b.pov differ as text and still meet
// through a link.
TEST(Batch, OutputsMeetingAnInputOrEachOtherThroughLinksAreRefused) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> links;
        std::vector<std::string> named;  // empty: no clash
    };
    // The two inputs are in/a.stl and in/b.stl, so the planned outputs are out/a.pov and
    // out/b.pov. A link alone is no reason to refuse: the last two cases lead to a place that no
    // job reads or writes.
    const Case cases[] = {
        {"plain outputs", [](const TempDir&) {}, {}},
        {"a.pov links to b.pov", [](const TempDir& d) { WriteFile(d.File("out/b.pov"), "old");
             // A symlink's target is read from the folder the link lies in, so b.pov here means
             // out/b.pov.
             fs::create_symlink("b.pov", d.File("out/a.pov")); }, {"out/a.pov", "out/b.pov"}},
        {"a.pov links to b.pov, not there yet", [](const TempDir& d) {
             // The target does not exist yet, so a check that compares only existing files would
             // miss that both jobs write it.
             fs::create_symlink("b.pov", d.File("out/a.pov")); }, {"out/a.pov", "out/b.pov"}},
        {"a.pov links to a link to b.pov", [](const TempDir& d) { fs::create_symlink("b.pov", d.File("out/c"));
             fs::create_symlink("c", d.File("out/a.pov")); }, {"out/a.pov", "out/b.pov"}},
        {"b.pov links to the other input", [](const TempDir& d) {
             // The clash crosses jobs: the output of the second would overwrite the input of the
             // first.
             fs::create_symlink("../in/a.stl", d.File("out/b.pov")); }, {"out/b.pov", "in/a.stl"}},
        {"a.pov is a hard link of its own input", [](const TempDir& d) {
             // A hard link has no target to follow. Only the identity of the file shows that both
             // names are one.
             fs::create_hard_link(d.File("in/a.stl"), d.File("out/a.pov")); }, {"out/a.pov", "in/a.stl"}},
        {"a.pov links elsewhere", [](const TempDir& d) { WriteFile(d.File("other.pov"), "");
             fs::create_symlink("../other.pov", d.File("out/a.pov")); }, {}},
        {"a.pov dangles elsewhere", [](const TempDir& d) {
             fs::create_symlink("../nowhere/x.pov", d.File("out/a.pov")); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, since links left by one would change the outcome of the
        // next.
        TempDir dir;
        fs::create_directories(dir.File("in"));
        fs::create_directories(dir.File("out"));
        WriteFile(dir.File("in/a.stl"), "a");
        WriteFile(dir.File("in/b.stl"), "b");
        // After the inputs are written, because a hard link can only be made to a file that
        // exists.
        c.links(dir);
        std::vector<Job> jobs(2);
        jobs[0].input = dir.File("in/a.stl");
        jobs[1].input = dir.File("in/b.stl");
        // An empty text means no clash. The call also fills in each job's output, which the next
        // check expects even when the plan is refused.
        const std::string problem = OutputsInDirectory(jobs, dir.File("out"));
        EXPECT_EQ(jobs[1].output, dir.File("out/b.pov"));
        if (c.named.empty()) {
            EXPECT_EQ(problem, "");
        }
        // The message must give both sides of the clash by their full paths.
        for (const std::string& name : c.named) EXPECT_NE(problem.find(dir.File(name)), std::string::npos) << problem;
    }
}

// Jobs that each take a while, so that those allowed to run together do.
struct Observed {
    std::size_t mostAtOnce = 0;
    std::uint64_t mostHeld = 0;
    std::vector<int> runs;
};

// Runs one sleeping job per estimate and records the peaks. The counters are locals that the jobs
// reach by reference, so RunWithinBudget must not return before the last job has ended.
Observed RunObserved(const std::vector<std::uint64_t>& estimates, std::uint64_t budget, unsigned threads) {
    Observed seen;
    seen.runs.assign(estimates.size(), 0);
    std::mutex mutex;
    std::size_t running = 0;
    std::uint64_t held = 0;
    RunWithinBudget(estimates, budget, threads, [&](std::size_t i) {
        {
            std::lock_guard lock(mutex);
            ++seen.runs[i];
            // The job counts itself before the peak is taken, so a job running alone gives 1. The
            // line below does the same with its memory.
            seen.mostAtOnce = std::max(seen.mostAtOnce, ++running);
            seen.mostHeld = std::max(seen.mostHeld, held += estimates[i]);
        }
        // Slept without the lock. Holding it here would let the jobs through one at a time, and
        // the peak would be 1 whatever the budget.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::lock_guard lock(mutex);
        --running;
        held -= estimates[i];
    });
    return seen;
}

// The peaks are compared exactly, not as upper limits, so a scheduler that leaves room unused
// fails as well as one that exceeds the budget.
TEST(Batch, JobsStartOnlyWhileTheirMemoryFitsTheBudget) {
    struct Case {
        const char* what;
        std::vector<std::uint64_t> estimates;
        std::uint64_t budget;
        unsigned threads;
        std::size_t mostAtOnce;
        std::uint64_t mostHeld;
    };
    // A job larger than the budget runs, but alone, so the memory held may pass the budget: 500
    // against 400. In that case the small jobs behind the large one must not overtake it, or four
    // of 100 would run together instead of two. With unequal jobs, 300 + 50 + 50 fills 400 and
    // makes three at once.
    const Case cases[] = {
        {"four of eight fit", std::vector<std::uint64_t>(8, 100), 400, 8, 4, 400},
        {"the threads are fewer", std::vector<std::uint64_t>(8, 100), 10'000, 3, 3, 300},
        {"no budget", std::vector<std::uint64_t>(6, 1'000), kNoMemoryBudget, 6, 6, 6'000},
        {"every one too large runs alone", {500, 600, 700}, 400, 8, 1, 700},
        {"a large one between small ones", {100, 100, 500, 100, 100}, 400, 8, 2, 500},
        {"unequal ones", {300, 50, 50, 300, 100}, 400, 8, 3, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Observed seen = RunObserved(c.estimates, c.budget, c.threads);
        EXPECT_EQ(seen.runs, std::vector<int>(c.estimates.size(), 1));
        EXPECT_EQ(seen.mostAtOnce, c.mostAtOnce);
        EXPECT_EQ(seen.mostHeld, c.mostHeld);
    }
}

// Facets are counted from the binary header or guessed from the file size, at a number of bytes
// per facet that depends on the format. Each file is sized to give 20,000 either way, so the
// expected values differ only by what the options make the run hold.
TEST(Batch, HeldMemoryFollowsTheInputAndTheOptions) {
    TempDir dir;
    constexpr std::uint64_t buffers = 4 << 20, facets = 20'000;
    std::string binary(80, 'x');
    // The length is passed because the count's upper two bytes are zero and would end a plain
    // literal.
    binary += std::string("\x20\x4E\0\0", 4);  // 20,000 facets
    binary += std::string(facets * 50, '\0');
    WriteFile(dir.File("part.stl"), binary);
    // The 8 bytes of the first line are taken off again, so the file has exactly 5,000,000 bytes,
    // or 20,000 facets at 250 each.
    WriteFile(dir.File("text.stl"), "solid t\n" + std::string(facets * 250 - 8, ' '));
    WriteFile(dir.File("part.slp"), std::string(facets * 250, ' '));
    WriteFile(dir.File("part.off"), "OFF\n" + std::string(facets * 35 - 4, ' '));
    WriteFile(dir.File("part.obj"), std::string(facets * 40, ' '));
    // Nobody writes to this pipe, so an estimate that opened it for reading would block the test.
    ASSERT_EQ(::mkfifo(dir.File("pipe.stl").c_str(), 0600), 0);
    // Smoothing adds 160 bytes a facet unless the file has normals; mesh2 adds 65, or 115 with
    // normals. A smoothed STL as mesh2 thus holds 4,194,304 + 20,000 * 275 = 9,694,304 bytes. A
    // missing file gives the buffers alone, not an error.
    struct Case {
        const char* file;
        const ReaderFormat* format;
        bool smooth, mesh2;
        std::uint64_t held;
    } cases[] = {
        {"part.stl", ReaderNamed("stl"), false, false, buffers},
        {"part.stl", ReaderNamed("stl"), true, false, buffers + facets * 160},
        {"part.stl", ReaderNamed("stl"), true, true, buffers + facets * (160 + 115)},
        {"text.stl", ReaderNamed("stl"), true, false, buffers + facets * 160},
        {"part.slp", ReaderNamed("slp"), true, false, buffers},  // the file carries its normals
        {"part.slp", ReaderNamed("slp"), false, true, buffers + facets * 65},
        {"part.slp", ReaderNamed("slp"), true, true, buffers + facets * 115},
        // Held to the end of the file whatever the output.
        {"part.off", ReaderNamed("off"), false, false, buffers + facets * 40},
        {"part.off", ReaderNamed("off"), true, true, buffers + facets * (40 + 160 + 115)},
        {"part.obj", ReaderNamed("obj"), false, false, buffers + facets * 40},
        {"pipe.stl", ReaderNamed("stl"), true, false, buffers},  // never opened: its bytes are the run's
        {"missing.stl", ReaderNamed("stl"), true, false, buffers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.smooth ? " smooth" : "") + (c.mesh2 ? " mesh2" : ""));
        Job job;
        job.input = dir.File(c.file);
        job.options.format = c.format;
        job.options.output.smooth = c.smooth;
        job.options.output.form = c.mesh2 ? WriterNamed("mesh2") : WriterNamed("union");
        EXPECT_EQ(HeldMemoryEstimate(job), c.held);
    }
    // The default depends on the machine, so only its being above zero can be checked.
    EXPECT_GT(DefaultMemoryBudget(), 0u);
}

// Suffixes are powers of 1024. 16777216T is 2^24 * 2^40 = 2^64, one more than 64 bits hold, and
// must be refused rather than wrap to 0.
TEST(Batch, MemoryOption) {
    struct Case {
        std::vector<const char*> words;
        std::uint64_t bytes;  // 0: a usage error
    } cases[] = {
        {{"--memory", "512M"}, 512ull << 20}, {{"--memory=4G"}, 4ull << 30}, {{"--memory", "1000"}, 1000},
        {{"--memory", "3k"}, 3072}, {{"--memory", "2T"}, 2ull << 40},
        {{"--memory", "0"}, 0}, {{"--memory", ""}, 0}, {{"--memory", "12X"}, 0}, {{"--memory", "1.5G"}, 0},
        {{"--memory", "-1"}, 0}, {{"--memory", "M"}, 0}, {{"--memory", "16777216T"}, 0}, {{"--memory"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back());
        std::vector<const char*> argv = {"meshmill-convert"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        // These words complete a valid command, so a usage error can only come from the memory
        // option. With --memory alone, the word after it is -o, which is no size.
        for (const char* word : {"-o", ".", "a.stl"}) argv.push_back(word);
        const Arguments arguments = ParseArguments(static_cast<int>(argv.size()), argv.data());
        if (c.bytes == 0) {
            EXPECT_EQ(arguments.action, Arguments::Action::Usage);
        } else {
            ASSERT_EQ(arguments.action, Arguments::Action::Convert) << arguments.problem;
            EXPECT_EQ(arguments.options.memory, c.bytes);
        }
    }
}

}  // namespace
}  // namespace meshmill::cli
