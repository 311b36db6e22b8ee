// meshmill-convert as scripts see it: exit codes, standard error, bounds, locale.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "support/temp_dir.h"

namespace {

using meshmill::test::ReadFile;
using meshmill::test::TempDir;
using meshmill::test::WriteFile;

const char* const kCube =
    "solid Cube\r\ncolor 0.5 0.25 1.0\r\nfacet\r\n"
    "  normal 0.0 0.0 1.0\r\n  normal 0.0 0.0 1.0\r\n  normal 0.0 0.0 1.0\r\nouter loop\r\n"
    "  vertex 1.0 2.0 3.0\r\n  vertex 4.5 -0.25 0.0\r\n  vertex 10.0 20.0 30.0\r\n"
    "endloop\r\nendfacet\r\nendsolid Cube\r\n";

struct RunResult {
    int status;
    std::string out, err;
};

class CliTest : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(dir_.File("in.slp"), kCube); }

    // Runs the tool with the given arguments (shell words) and environment prefix.
    RunResult Convert(const std::string& args, const std::string& env = "LC_ALL=C.UTF-8") {
        std::string command = "env -u LANG -u LC_NUMERIC " + env + " '" MESHMILL_CONVERT_EXE "' " + args +
                              " > '" + dir_.File("stdout") + "' 2> '" + dir_.File("stderr") + "' < /dev/null";
        int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(dir_.File("stdout")), ReadFile(dir_.File("stderr"))};
    }
    std::string In() const { return "'" + dir_.File("in.slp") + "'"; }
    std::string Out() const { return "'" + dir_.File("out.pov") + "'"; }

    TempDir dir_;
};

TEST_F(CliTest, SuccessIsSilent) {
    RunResult r = Convert(In() + " " + Out());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_NE(ReadFile(dir_.File("out.pov")).find("    triangle { < 1.0000, 2.0000, 3.0000 >"), std::string::npos);
}

TEST_F(CliTest, VerboseShowsEveryStatus) {
    RunResult r = Convert("--verbose " + In() + " " + Out());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "converting \nconverting Cube\nconverting Cube\nconverting ready\n");
}

TEST_F(CliTest, BoundsAsTheGridShowsThem) {
    EXPECT_EQ(Convert("--bounds " + In() + " " + Out()).out, "Min 0.000 -0.250 0.000\nMax 10.000 20.000 30.000\n");
    // Rotated, each row is the image of its own point: (x, y, z) becomes (x, z, -y).
    EXPECT_EQ(Convert("--rotate --bounds " + In() + " " + Out()).out,
              "Min 0.000 0.000 0.250\nMax 10.000 30.000 -20.000\n");
    // The user's separator on screen, the point in the file.
    RunResult german = Convert("--bounds " + In() + " " + Out(), "LC_ALL=de_DE.UTF-8");
    EXPECT_EQ(german.out, "Min 0,000 -0,250 0,000\nMax 10,000 20,000 30,000\n");
    EXPECT_NE(ReadFile(dir_.File("out.pov")).find("< 4.5000, -0.2500, 0.0000 >"), std::string::npos);
}

TEST_F(CliTest, ManipulationTextReachesTheFileAsWindows1252) {
    EXPECT_EQ(Convert("--manip 'scale 2 // \xC3\xA4' " + In() + " " + Out()).status, 0);
    EXPECT_NE(ReadFile(dir_.File("out.pov")).find("\r\n  scale 2 // \xE4\r\n  scale The_Scale\r\n"), std::string::npos);
}

TEST_F(CliTest, FailuresPrintTheMessageWithAFullStop) {
    WriteFile(dir_.File("out.pov"), "precious");
    RunResult missing = Convert("'" + dir_.File("missing.slp") + "' " + Out());
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Datei nicht gefunden.\n");
    EXPECT_EQ(ReadFile(dir_.File("out.pov")), "precious");

    WriteFile(dir_.File("in.slp"), "solid A\r\ncolor 1 2 3\r\nfacet\r\n normal 1,5 0.0 0.0\r\n");
    RunResult bad = Convert(In() + " " + Out());
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "'1,5' ist kein g\xC3\xBCltiger Gleitkommawert.\n");  // UTF-8 on the terminal
}

TEST_F(CliTest, UsageErrors) {
    for (const char* args : {"", "only-one", "a b c", "--frobnicate a b", "--manip"}) {
        SCOPED_TRACE(args);
        RunResult r = Convert(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: meshmill-convert"), std::string::npos);
    }
    RunResult help = Convert("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--smooth"), std::string::npos);
}

}  // namespace
