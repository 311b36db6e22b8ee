// meshmill-convert as scripts see it: exit codes, standard error, bounds, locale.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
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
    // Runs a shell script in the test's directory, the tool as $T; its standard error is returned
    // in err, its standard output in out unless the script redirects it.
    RunResult Shell(const std::string& script) {
        std::string command = "cd '" + dir_.Path().string() + "' && env -u LANG -u LC_NUMERIC LC_ALL=C.UTF-8 T='" +
                              MESHMILL_CONVERT_EXE + "' sh -c '" + script + "' > stdout 2> stderr < /dev/null";
        int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(dir_.File("stdout")), ReadFile(dir_.File("stderr"))};
    }
    // A render file whose output is far larger than a pipe holds.
    void WriteBigInput() {
        std::string big;
        for (int i = 0; i < 3000; ++i) big += kCube;
        WriteFile(dir_.File("in.slp"), big);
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

TEST_F(CliTest, YUpBoundsAreTheExchangedOnes) {
    EXPECT_EQ(Convert("--y-up --bounds " + In() + " " + Out()).out, "Min 0.000 0.000 -0.250\nMax 10.000 30.000 20.000\n");
}

TEST_F(CliTest, PreviewWithoutPovrayKeepsTheConvertedFile) {
    // A PATH with the tools a shell needs but no povray.
    const std::string bin = dir_.File("bin");
    ASSERT_EQ(std::system(("mkdir '" + bin + "' && ln -s /usr/bin/env '" + bin + "/env'").c_str()), 0);
    RunResult r = Convert("--preview '" + dir_.File("p.png") + "' " + In() + " " + Out(), "LC_ALL=C.UTF-8 PATH='" + bin + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("povray (POV-Ray 3.7) was not found on the PATH"), std::string::npos) << r.err;
    EXPECT_NE(ReadFile(dir_.File("out.pov")).find("triangle"), std::string::npos);
}

TEST_F(CliTest, PovrayFailureIsReportedWithItsError) {
    // A manipulation line POV-Ray cannot parse.
    RunResult r = Convert("--manip 'no_such_keyword' --scene '" + dir_.File("s.pov") + "' --preview '" + dir_.File("p.png") +
                          "' " + In() + " " + Out());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("povray failed with exit status"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Parse Error"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no_such_keyword"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.File("p.png")));
    EXPECT_NE(ReadFile(dir_.File("s.pov")).find("#include \"out.pov\""), std::string::npos);
}

TEST_F(CliTest, ManipulationTextReachesTheFileAsWindows1252) {
    EXPECT_EQ(Convert("--manip 'scale 2 // \xC3\xA4' " + In() + " " + Out()).status, 0);
    EXPECT_NE(ReadFile(dir_.File("out.pov")).find("\r\n  scale 2 // \xE4\r\n  scale The_Scale\r\n"), std::string::npos);

    // The line holds 253 characters after its two blanks, counted in Windows-1252 bytes: 253
    // two-byte letters fit whole, 254 plain ones are refused before anything is written.
    std::string longest;
    for (int i = 0; i < 253; ++i) longest += "\xC3\xA4";
    EXPECT_EQ(Convert("--manip '" + longest + "' " + In() + " " + Out()).status, 0);
    EXPECT_NE(ReadFile(dir_.File("out.pov")).find("\r\n  " + std::string(253, '\xE4') + "\r\n"), std::string::npos);
    std::filesystem::remove(dir_.File("out.pov"));
    RunResult tooLong = Convert("--manip '" + std::string(254, 'a') + "' " + In() + " " + Out());
    EXPECT_EQ(tooLong.status, 2);
    EXPECT_NE(tooLong.err.find("--manip text has 254 characters, at most 253"), std::string::npos) << tooLong.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out.pov")));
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

TEST_F(CliTest, AnOutputThatCannotBeOpenedIsNamed) {
    // A name component longer than 255 bytes and a missing folder, in both forms.
    const std::string tooLong = dir_.File(std::string(256, 'o') + ".pov");
    const std::string noFolder = dir_.File("missing/out.pov");
    for (const std::string& output : {tooLong, noFolder}) {
        SCOPED_TRACE(output.substr(0, 80));
        RunResult r = Convert(In() + " '" + output + "'");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "meshmill-convert: " + output + ": Ung\xC3\xBCltiger Dateiname.\n");
    }
    // With -o the output's name comes from an input whose own name is short enough.
    const std::string input = dir_.File(std::string(252, 'i'));
    WriteFile(input, kCube);
    std::filesystem::create_directory(dir_.File("out"));
    RunResult many = Convert("--from slp -o '" + dir_.File("out") + "' '" + input + "' " + In());
    EXPECT_EQ(many.status, 1);
    EXPECT_EQ(many.err, "meshmill-convert: " + dir_.File("out/" + std::string(252, 'i') + ".pov") +
                            ": Ung\xC3\xBCltiger Dateiname.\n");
    EXPECT_TRUE(std::filesystem::exists(dir_.File("out/in.pov")));
}

TEST_F(CliTest, UsageErrors) {
    for (const char* args : {"", "only-one", "a b c", "--frobnicate a b", "--manip", "--y-up --rotate a b",
                             "--scene", "--preview= a b", "--size 640x480 a b", "--scene s.pov --size 0x480 a b",
                             "--scene s.pov --size 640 a b", "--preview p.png --size 640x480x1 a b", "--scene s.pov -o . a"}) {
        SCOPED_TRACE(args);
        RunResult r = Convert(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: meshmill-convert"), std::string::npos);
    }
    // The scene or picture must not replace the input or the converted file.
    EXPECT_EQ(Convert("--scene " + In() + " " + In() + " " + Out()).status, 2);
    EXPECT_EQ(Convert("--preview " + Out() + " " + In() + " " + Out()).status, 2);
    EXPECT_EQ(ReadFile(dir_.File("in.slp")), kCube);
    RunResult help = Convert("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--smooth"), std::string::npos);
    for (const char* args : {"--from obj a b", "--color 1 1", "--color 1 x 1 a b", "--color '1 1' 1 1 a b",
                             "--crease 200 a b", "--crease 1,5 a b", "-j 0 -o . a", "-o", "-o ."}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(Convert(args).status, 2);
    }
}

const char* const kTriangleStl =
    "solid part\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"
    "endsolid part\n";

TEST_F(CliTest, StlByNameOrByOption) {
    WriteFile(dir_.File("part.STL"), kTriangleStl);
    RunResult r = Convert("--color 0.5 0.25 1e0 --bounds '" + dir_.File("part.STL") + "' " + Out());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Min 0.000 0.000 0.000\nMax 1.000 1.000 0.000\n");
    std::string out = ReadFile(dir_.File("out.pov"));
    EXPECT_EQ(out.rfind("// converted from STL data by Meshmill\r\n", 0), 0u);
    EXPECT_NE(out.find("\r\n  pigment {color rgb < 0.5,0.25,1e0 >}\r\n"), std::string::npos);

    WriteFile(dir_.File("part.txt"), kTriangleStl);
    EXPECT_EQ(Convert("--from stl '" + dir_.File("part.txt") + "' " + Out()).status, 0);
    EXPECT_NE(ReadFile(dir_.File("out.pov")).find("    triangle { < 0.0000, 0.0000, 0.0000 >"), std::string::npos);
    // Any other name is a render file.
    Convert("'" + dir_.File("part.txt") + "' " + Out());
    EXPECT_EQ(ReadFile(dir_.File("out.pov")).rfind("// converted from render data by Meshmill\r\n", 0), 0u);
}

TEST_F(CliTest, ManyFilesGoOnPastABadOne) {
    std::filesystem::create_directory(dir_.File("out"));
    WriteFile(dir_.File("good.stl"), kTriangleStl);
    WriteFile(dir_.File("bad.stl"), "solid bad\nfacet normal 0 0 1\nouter loop\nvertex 0 0 O\n");
    const std::string files = "'" + dir_.File("good.stl") + "' '" + dir_.File("bad.stl") + "' " + In();
    RunResult r = Convert("--bounds -j 2 -o '" + dir_.File("out") + "' " + files);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, dir_.File("bad.stl") + ": Zeile 4: 'O' ist kein g\xC3\xBCltiger Gleitkommawert.\n");
    // Bounds of the files that were converted, in the order given, each named.
    EXPECT_EQ(r.out, dir_.File("good.stl") + ": Min 0.000 0.000 0.000\n" + dir_.File("good.stl") +
                         ": Max 1.000 1.000 0.000\n" + In().substr(1, In().size() - 2) +
                         ": Min 0.000 -0.250 0.000\n" + In().substr(1, In().size() - 2) +
                         ": Max 10.000 20.000 30.000\n");
    // Each output is what the single-file form writes; the bad one keeps what came before its failure.
    const std::string fromMany[] = {ReadFile(dir_.File("out/good.pov")), ReadFile(dir_.File("out/in.pov"))};
    EXPECT_EQ(Convert("'" + dir_.File("good.stl") + "' " + Out()).status, 0);
    EXPECT_EQ(fromMany[0], ReadFile(dir_.File("out.pov")));
    EXPECT_EQ(Convert(In() + " " + Out()).status, 0);
    EXPECT_EQ(fromMany[1], ReadFile(dir_.File("out.pov")));
    EXPECT_TRUE(ReadFile(dir_.File("out/bad.pov")).ends_with("object { \r\n  union { \r\n"));

    // With --verbose every status line is named too.
    r = Convert("--verbose -j 1 -o '" + dir_.File("out") + "' '" + dir_.File("good.stl") + "'");
    EXPECT_EQ(r.status, 0);
    const std::string name = dir_.File("good.stl") + ": converting ";
    EXPECT_EQ(r.err, name + "\n" + name + "part\n" + name + "part\n" + name + "ready\n");
}

TEST_F(CliTest, CollidingOutputNamesAreRefusedBeforeAnything) {
    std::filesystem::create_directories(dir_.File("a"));
    std::filesystem::create_directories(dir_.File("b"));
    std::filesystem::create_directories(dir_.File("out"));
    WriteFile(dir_.File("a/part.stl"), kTriangleStl);
    WriteFile(dir_.File("b/part.slp"), kCube);
    RunResult r = Convert("-o '" + dir_.File("out") + "' '" + dir_.File("a/part.stl") + "' '" + dir_.File("b/part.slp") + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("would both be written to " + dir_.File("out/part.pov")), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(dir_.File("out")));
    EXPECT_EQ(Convert("-o '" + dir_.File("missing") + "' " + In()).status, 2);

    // Different names, one file: an output that links to another output, or to an input.
    std::filesystem::create_symlink("b.pov", dir_.File("out/a.pov"));
    WriteFile(dir_.File("a/a.stl"), kTriangleStl);
    WriteFile(dir_.File("b/b.stl"), kTriangleStl);
    r = Convert("-j 1 -o '" + dir_.File("out") + "' '" + dir_.File("a/a.stl") + "' '" + dir_.File("b/b.stl") + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "meshmill-convert: " + dir_.File("out/b.pov") + " and " +
                                                      dir_.File("out/a.pov") + " are the same file");
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out/b.pov")));
    std::filesystem::remove(dir_.File("out/a.pov"));
    std::filesystem::create_symlink("../b/b.stl", dir_.File("out/a.pov"));
    r = Convert("-o '" + dir_.File("out") + "' '" + dir_.File("a/a.stl") + "' '" + dir_.File("b/b.stl") + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(dir_.File("out/a.pov") + " is the input " + dir_.File("b/b.stl")), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir_.File("b/b.stl")), kTriangleStl);
}

// A binary STL whose facets arrive 1.5 seconds after its header, through a pipe: long enough for
// a progress line, which only a terminal gets.
class ProgressTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        std::string head(80, 'x');
        head += std::string("\2\0\0\0", 4);
        std::string facet(50, '\0');
        WriteFile(dir_.File("head"), head);
        WriteFile(dir_.File("rest"), facet + facet);
        ASSERT_EQ(std::system(("mkfifo '" + dir_.File("slow.stl") + "'").c_str()), 0);
    }
    // The command that feeds the pipe in the background, then runs the tool on it.
    std::string Feeding(const std::string& args) {
        return "(cat '" + dir_.File("head") + "'; sleep 1.5; cat '" + dir_.File("rest") + "') > '" +
               dir_.File("slow.stl") + "' & '" MESHMILL_CONVERT_EXE "' " + args + " '" + dir_.File("slow.stl") + "' " + Out();
    }
    // What a terminal shows while the tool runs with its standard error on it.
    std::string OnTerminal(const std::string& args) {
        std::string seen = dir_.File("terminal");
        std::string command = "script -qefc \"" + Feeding(args) + "\" /dev/null < /dev/null > '" + seen + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return ReadFile(seen);
    }
};

TEST_F(ProgressTest, OnlyOnATerminalAndNotWhenQuiet) {
    std::string shown = OnTerminal("");
    EXPECT_NE(shown.find("\r\x1B[K0.0 MB, "), std::string::npos) << shown;
    EXPECT_NE(shown.find(", 0 of 1 file"), std::string::npos);
    EXPECT_TRUE(shown.ends_with("\r\x1B[K")) << "cleared at the end";
    EXPECT_EQ(OnTerminal("--quiet"), "");

    std::string err = dir_.File("stderr");
    ASSERT_EQ(std::system((Feeding("") + " 2> '" + err + "'").c_str()), 0);
    EXPECT_EQ(ReadFile(err), "");
    EXPECT_NE(ReadFile(dir_.File("out.pov")).find("    triangle { < 0.0000, 0.0000, 0.0000 >"), std::string::npos);
}

TEST_F(ProgressTest, FitsANarrowTerminalAndFollowsItsWidth) {
    // 20 columns at first, 60 from half a second after the line appears; the data comes later.
    const std::string command = "stty cols 20; (sleep 1.5; stty cols 60 < /dev/tty) & (cat '" + dir_.File("head") +
                                "'; sleep 2.5; cat '" + dir_.File("rest") + "') > '" + dir_.File("slow.stl") +
                                "' & '" MESHMILL_CONVERT_EXE "' '" + dir_.File("slow.stl") + "' " + Out();
    const std::string seen = dir_.File("terminal");
    ASSERT_EQ(std::system(("script -qefc \"" + command + "\" /dev/null < /dev/null > '" + seen + "'").c_str()), 0);
    const std::string shown = ReadFile(seen);
    // "0.0 MB, 0.0 MB/s, 0 of 1 file" is 29 characters: cut to whole parts within 19, then whole.
    EXPECT_NE(shown.find("\r\x1B[K0.0 MB, 0.0 MB/s\r"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\r\x1B[K0.0 MB, 0.0 MB/s, 0 of 1 file\r"), std::string::npos) << shown;
    EXPECT_LT(shown.find("0.0 MB/s\r"), shown.find("0 of 1 file")) << shown;
}

TEST_F(CliTest, ReaderOfTheOutputGoingAwayIsAnOrdinaryWriteFailure) {
    WriteBigInput();
    for (const char* output : {"/dev/stdout", "-"}) {
        SCOPED_TRACE(output);
        RunResult r = Shell(std::string("{ \"$T\" in.slp ") + output + "; echo $? > status; } | head -c 10 > /dev/null");
        EXPECT_EQ(ReadFile(dir_.File("status")), "1\n");
        EXPECT_EQ(r.err, "I/O-Fehler 32.\n");
    }
}

TEST_F(CliTest, FileSizeLimitIsAFullDisk) {
    WriteBigInput();
    RunResult r = Shell("ulimit -f 8; \"$T\" in.slp out.pov");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Kapazit\xC3\xA4t des Datentr\xC3\xA4gers ersch\xC3\xB6pft.\n");
    EXPECT_EQ(std::filesystem::file_size(dir_.File("out.pov")) % 512, 0u) << "cut at the limit, no further";
}

TEST_F(CliTest, StandardStreamsByDashAndBoundsKeptOutOfTheFile) {
    ASSERT_EQ(Convert(In() + " " + Out()).status, 0);
    const std::string expected = ReadFile(dir_.File("out.pov"));
    const std::string bounds = "Min 0.000 -0.250 0.000\nMax 10.000 20.000 30.000\n";
    struct Row {
        const char* script;
        const char* file;
        std::string contents;
    };
    const Row rows[] = {
        {"\"$T\" --bounds in.slp /dev/stdout > res.pov", "res.pov", expected},
        {"\"$T\" --bounds - - < in.slp > res.pov", "res.pov", expected},
        {"\"$T\" --bounds in.slp res.pov > res.pov", "res.pov", expected},
        {"printf before > res.pov; \"$T\" --bounds in.slp - >> res.pov", "res.pov", "before" + expected},
        {"cat in.slp | \"$T\" --bounds - res.pov", "res.pov", expected},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        std::filesystem::remove(dir_.File(row.file));
        RunResult r = Shell(row.script);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(ReadFile(dir_.File(row.file)), row.contents);
        const bool toStdout = std::string_view(row.script).find("- res.pov") != std::string_view::npos;
        EXPECT_EQ(toStdout ? r.out : r.err, bounds);
    }
    // A file named "-" is written by any other name of it.
    EXPECT_EQ(Shell("\"$T\" in.slp ./-").status, 0);
    EXPECT_EQ(ReadFile(dir_.File("-")), expected);
    // Standard output that is the input is refused like any other name of it.
    RunResult same = Shell("\"$T\" in.slp - >> in.slp");
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.err, "Dateizugriff verweigert.\n");
    EXPECT_EQ(ReadFile(dir_.File("in.slp")), kCube);
}

TEST_F(CliTest, ControlCharactersAreEscapedOnATerminalOnly) {
    WriteFile(dir_.File("in.slp"), "solid \x1b]0;title\x07\xC2\x9B" "2J\r\ncolor 1 2 3\r\nendsolid\r\n");
    // Through a file the bytes stay as they are (Windows-1252 0x9B is a printable character).
    RunResult file = Convert("--verbose " + In() + " " + Out());
    EXPECT_NE(file.err.find("converting \x1b]0;title\x07\xC3\x82\xE2\x80\xBA" "2J\n"), std::string::npos) << file.err;
    // On a terminal, every control character is shown escaped.
    RunResult tty = Shell("script -qec \"\\\"$T\\\" --verbose in.slp out.pov\" /dev/null");
    EXPECT_EQ(tty.status, 0);
    EXPECT_NE(tty.out.find("converting \\x1b]0;title\\x07"), std::string::npos) << tty.out;
    EXPECT_EQ(tty.out.find('\x1b'), std::string::npos) << tty.out;
    EXPECT_EQ(tty.out.find('\x07'), std::string::npos) << tty.out;
}

TEST_F(CliTest, RefusedWritesOfTheToolsOwnTextsFailTheRun) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const struct {
        const char* script;
        const char* err;
    } rows[] = {
        {"\"$T\" --bounds in.slp out.pov > /dev/full", "meshmill-convert: cannot write the bounds to standard output\n"},
        {"\"$T\" --bounds in.slp - > /dev/full", "Kapazit\xC3\xA4t des Datentr\xC3\xA4gers ersch\xC3\xB6pft.\n"},
        {"\"$T\" --verbose in.slp out.pov 2> /dev/full", ""},
        {"\"$T\" --help > /dev/full", ""},
        {"\"$T\" --version > /dev/full", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.script);
        RunResult r = Shell(row.script);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, row.err);
    }
}

}  // namespace
