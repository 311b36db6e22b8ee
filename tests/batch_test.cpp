// The batch tool's plan before anything runs: which outputs may be written.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "support/temp_dir.h"

namespace meshmill::cli {
namespace {

using test::TempDir;
using test::WriteFile;
namespace fs = std::filesystem;

TEST(Batch, OutputsMeetingAnInputOrEachOtherThroughLinksAreRefused) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> links;
        std::vector<std::string> named;  // empty: no clash
    };
    const Case cases[] = {
        {"plain outputs", [](const TempDir&) {}, {}},
        {"a.pov links to b.pov", [](const TempDir& d) { WriteFile(d.File("out/b.pov"), "old");
             fs::create_symlink("b.pov", d.File("out/a.pov")); }, {"out/a.pov", "out/b.pov"}},
        {"a.pov links to b.pov, not there yet", [](const TempDir& d) {
             fs::create_symlink("b.pov", d.File("out/a.pov")); }, {"out/a.pov", "out/b.pov"}},
        {"a.pov links to a link to b.pov", [](const TempDir& d) { fs::create_symlink("b.pov", d.File("out/c"));
             fs::create_symlink("c", d.File("out/a.pov")); }, {"out/a.pov", "out/b.pov"}},
        {"b.pov links to the other input", [](const TempDir& d) {
             fs::create_symlink("../in/a.stl", d.File("out/b.pov")); }, {"out/b.pov", "in/a.stl"}},
        {"a.pov is a hard link of its own input", [](const TempDir& d) {
             fs::create_hard_link(d.File("in/a.stl"), d.File("out/a.pov")); }, {"out/a.pov", "in/a.stl"}},
        {"a.pov links elsewhere", [](const TempDir& d) { WriteFile(d.File("other.pov"), "");
             fs::create_symlink("../other.pov", d.File("out/a.pov")); }, {}},
        {"a.pov dangles elsewhere", [](const TempDir& d) {
             fs::create_symlink("../nowhere/x.pov", d.File("out/a.pov")); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directories(dir.File("in"));
        fs::create_directories(dir.File("out"));
        WriteFile(dir.File("in/a.stl"), "a");
        WriteFile(dir.File("in/b.stl"), "b");
        c.links(dir);
        std::vector<Job> jobs(2);
        jobs[0].input = dir.File("in/a.stl");
        jobs[1].input = dir.File("in/b.stl");
        const std::string problem = OutputsInDirectory(jobs, dir.File("out"));
        EXPECT_EQ(jobs[1].output, dir.File("out/b.pov"));
        if (c.named.empty()) {
            EXPECT_EQ(problem, "");
        }
        for (const std::string& name : c.named) EXPECT_NE(problem.find(dir.File(name)), std::string::npos) << problem;
    }
}

}  // namespace
}  // namespace meshmill::cli
