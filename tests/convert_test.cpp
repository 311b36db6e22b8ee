// The conversion run: header and object framing, block structure, status moments, failures.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/convert.h"
#include "core/numbers.h"
#include "core/testing.h"
#include "support/expect_message.h"
#include "support/fault_injection.h"
#include "support/temp_dir.h"

namespace meshmill {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using namespace std::string_literals;

// Expected outputs are built as this text plus one Block per solid, so every byte counts, line
// ends included. The #ifndef guards let a scene that has declared The_Scale or The_Vector
// beforehand keep its own values.
const std::string kHeader =
    "// converted from render data by Meshmill\r\n"
    "// written by T. Vandrel\r\n"
    "\r\n"
    "#ifndef (The_Scale)\r\n"
    "    #declare The_Scale = 1;\r\n"
    "#end\r\n"
    "#ifndef (The_Vector)\r\n"
    "    #declare The_Vector = <0, 0, 0>;\r\n"
    "#end\r\n";

// What the grid and the status line would show at each call.
struct Moment {
    std::string name;
    Extended minX, maxX;
    // Compares the name and both bounds exactly, without tolerance, so expected bounds are chosen
    // as values binary floating point holds exactly, such as 50.5L.
    bool operator==(const Moment&) const = default;
};

// Lets a failed comparison print its moments readably. The bounds are narrowed to double for this,
// so two moments may print alike and still compare unequal.
std::ostream& operator<<(std::ostream& os, const Moment& m) {
    return os << "{" << m.name << ", " << static_cast<double>(m.minX) << ", " << static_cast<double>(m.maxX) << "}";
}

// The tests hand a run both this sink and its own shown member, so ShowStatus reads the very state
// the run is writing.
class RecordingSink final : public StatusSink {
public:
    // Stores copies, so later changes to shown leave earlier moments as they were. Only the X
    // bounds are kept; a test that needs Y or Z must read shown after the run.
    void ShowStatus() override { moments.push_back({shown.StatusName.Str(), shown.MinPnt.X, shown.MaxPnt.X}); }
    ShownState shown;  // what a window keeps between runs
    std::vector<Moment> moments;
};

class ConvertTest : public ::testing::Test {
protected:
    void SetUp() override {
        sink_.shown = ShownState{};
    }

    // Converts the given render text; returns the output file's bytes.
    std::string Convert(std::string_view input, bool rotate = false, bool smooth = false, bool manip = false,
                        std::string_view manipText = "") {
        // Each call overwrites the same two files, so a test must read a result before it converts
        // again. If the run throws, nothing is returned and the test has to read Out() itself to
        // see what was written.
        WriteFile(In(), input);
        ConvertFile(In(), Out(), rotate, smooth, manip, manipText, sink_, sink_.shown);
        return ReadFile(Out());
    }
    std::string In() const { return dir_.File("in.slp"); }
    std::string Out() const { return dir_.File("out.pov"); }

    TempDir dir_;
    RecordingSink sink_;
};

// An empty colour writes no pigment line.
std::string Block(std::string_view name, std::string_view color, std::string_view facets = "",
                  std::string_view extra = "") {
    // The colour is expected with its pieces already joined by commas: "1,2,3" gives "  pigment
    // {color rgb < 1,2,3 >}".
    std::string pigment = color.empty() ? "" : "  pigment {color rgb < " + std::string(color) + " >}\r\n";
    // The order is fixed: facets, the union's closing brace, pigment, extra, then scale and
    // translate. The name goes into both comments and must be passed as they show it, with '?' for
    // a control byte.
    return "\r\n// OBJECT " + std::string(name) + "\r\nobject { \r\n  union { \r\n" + std::string(facets) +
           "}\r\n" + pigment + std::string(extra) + "  scale The_Scale\r\n  translate The_Vector\r\n}  // end of " +
           std::string(name) + "\r\n";
}

const char* const kCube =
    "solid Cube\r\n"
    "color 0.5 0.25 1.0\r\n"
    "facet\r\n"
    "  normal 0.0 0.0 1.0\r\n  normal 0.0 0.0 1.0\r\n  normal 0.0 0.0 1.0\r\n"
    "outer loop\r\n"
    "  vertex 1.0 2.0 3.0\r\n  vertex 4.5 -0.25 0.0\r\n  vertex 10.0 20.0 30.0\r\n"
    "endloop\r\n"
    "endfacet\r\n"
    "endsolid Cube\r\n";

// The coordinates of kCube's vertex lines with four decimals, so -0.25 becomes -0.2500. The
// normals do not appear in this flat form.
const char* const kCubeTriangle =
    "    triangle { < 1.0000, 2.0000, 3.0000 >,  < 4.5000, -0.2500, 0.0000 >,  < 10.0000, 20.0000, 30.0000 > }\r\n";

TEST_F(ConvertTest, EmptyInputGivesTheHeaderOnly) {
    EXPECT_EQ(Convert(""), kHeader);
    // Even an empty input makes two status calls, one at the start and one with "ready" at the
    // end. The start bounds are inverted, minimum 1000 above maximum -1000, and stay so as no
    // coordinate was read.
    EXPECT_EQ(sink_.moments, (std::vector<Moment>{{"", 1000, -1000}, {"ready", 1000, -1000}}));
}

// Runs on one thread with state of their own: neither sees nor changes the other's bounds and name.
TEST_F(ConvertTest, EachRunKeepsToTheBoundsAndNameItWasHanded) {
    Convert(kCube);
    RecordingSink other;
    other.shown.StatusName = "earlier";
    // The text stops two vertices short of a full facet, yet the run still ends normally with its
    // four status calls.
    WriteFile(In(), "solid Far\r\ncolor 1 1 1\r\nfacet\r\nn\r\nn\r\nn\r\nouter loop\r\nv 99 -99 5\r\nendsolid\r\n");
    ConvertFile(In(), Out(), false, false, false, "", other, other.shown);
    // An assertion that stops the test here, because the next lines index into the moments.
    ASSERT_EQ(other.moments.size(), 4u);
    // The first call comes before any block is read, so it still shows the name that was handed
    // in.
    EXPECT_EQ(other.moments[0].name, "earlier");
    EXPECT_EQ(other.moments[1].name, "Far");
    EXPECT_EQ(other.shown.MaxPnt.X, 99);
    EXPECT_EQ(sink_.shown.StatusName, "ready");  // the first run's, untouched
    EXPECT_EQ(sink_.shown.MaxPnt.X, 10);
    EXPECT_EQ(sink_.shown.MinPnt.Y, -0.25L);
}

TEST_F(ConvertTest, ObjectBlockWithRotationAndManipulation) {
    // The flags are rotate, smooth and manip, in that order. The rotation comes before the
    // manipulation text, and both stand between the pigment and the scale line.
    EXPECT_EQ(Convert(kCube, true, false, true, "texture { T_Stone1 }"),
              kHeader + Block("Cube", "0.5,0.25,1.0", kCubeTriangle,
                              "  rotate <-90, 0, 0> \r\n  texture { T_Stone1 }\r\n"));
}

TEST_F(ConvertTest, ManipulationTextMattersOnlyWithTheOptionOnAndNotEmpty) {
    std::string plain = kHeader + Block("Cube", "0.5,0.25,1.0", kCubeTriangle);
    EXPECT_EQ(Convert(kCube, false, false, false, "texture { T_Stone1 }"), plain);
    EXPECT_EQ(Convert(kCube, false, false, true, ""), plain);
}

TEST_F(ConvertTest, StatusMomentsAndBoundsPerBlock) {
    sink_.shown.StatusName = "ready";  // what an earlier run left
    Convert(std::string(kCube) + "solid Two\r\ncolor 1 1 1\r\nfacet\r\nn\r\nn\r\nn\r\nouter loop\r\n"
                                 "v 50.5 0.5 0.5\r\nv 0.5 0.5 0.5\r\nv 0.5 0.5 0.5\r\nendsolid Two\r\n");
    // One call at the start, two per block (on opening and on closing) and one at the end. Bounds
    // carry over from block to block: Two opens with Cube's 0 and 10, and its vertex at 50.5 then
    // raises the maximum. The minimum of 0 lies below Cube's smallest vertex x of 1.0; in Cube's
    // text an x of 0 stands only on the normal lines.
    EXPECT_EQ(sink_.moments, (std::vector<Moment>{{"ready", 1000, -1000},
                                                   {"Cube", 1000, -1000},
                                                   {"Cube", 0, 10},
                                                   {"Two", 0, 10},
                                                   {"Two", 0, 50.5L},
                                                   {"ready", 0, 50.5L}}));
}

TEST_F(ConvertTest, NamesAndColours) {
    // The name is what follows "solid" and a single space: a second space belongs to it, and so
    // does a trailing one. The word is also found inside "endsolid Foo", which therefore opens a
    // block named Foo. Colour pieces are split at runs of spaces and tabs and copied as written,
    // so "+.5" stays "+.5".
    const struct {
        const char* lines;
        const char* name;
        const char* color;
    } cases[] = {
        {"solid Cube\r\ncolor 1 2 3\r\nendsolid\r\n", "Cube", "1,2,3"},
        {"    solid Cube\r\n  color 1 2 3\r\nendsolid\r\n", "Cube", "1,2,3"},
        {"solid  Cube\r\ncolor 1  2 3 \r\nendsolid\r\n", " Cube", "1,2,3"},
        {"solid C\r\ncolor 0.8  0.6 0.2 \r\nendsolid\r\n", "C", "0.8,0.6,0.2"},
        {"solid C\r\ncolor \t1e-1\t+.5 -2. \t\r\nendsolid\r\n", "C", "1e-1,+.5,-2."},
        {"solid C\r\ncolor 1\r\nendsolid\r\n", "C", "1"},
        {"solid\r\ncolor\r\nendsolid\r\n", "", ""},
        {"solid\r\ncolor   \t \r\nendsolid\r\n", "", ""},
        {"header\r\nendsolid Foo\r\ncolor 1 2 3\r\nendsolid\r\n", "Foo", "1,2,3"},
        // A control byte of a name is shown as '?' in the comments.
        {"solid A\tB \r\ncolor\t1 2\r\nendsolid\r\n", "A?B ", "1,2"},
        // A file that ends at its "solid" line: the colour search finds nothing.
        {"solid Last", "Last", ""},
        {"solid Last\r\n", "Last", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        // None of these inputs holds a facet, so each block is expected with an empty union.
        EXPECT_EQ(Convert(c.lines), kHeader + Block(c.name, c.color));
    }
}

TEST_F(ConvertTest, BlockStructureEdges) {
    // In the last case the numbers behind "facet normal" differ from the vertices on purpose: 9.5
    // must not turn up in the output, as the facet's data starts on the line after.
    const struct {
        std::string input;
        std::string blocks;
    } cases[] = {
        // Lines after the last "endsolid" start no block.
        {std::string(kCube) + "\r\n", Block("Cube", "0.5,0.25,1.0", kCubeTriangle)},
        {std::string(kCube) + "\r\n\r\n  \r\nend of file\r\n", Block("Cube", "0.5,0.25,1.0", kCubeTriangle)},
        // A Ctrl-Z after it ends the input there.
        {std::string(kCube) + "\x1A\r\nsolid More\r\n", Block("Cube", "0.5,0.25,1.0", kCubeTriangle)},
        // Without a colour line the search eats the facets and the next block's name line.
        {"solid A\r\nfacet\r\nn\r\nn\r\nn\r\nouter loop\r\nv 1.5 1.5 1.5\r\nv 1.5 1.5 1.5\r\nv 1.5 1.5 1.5\r\n"
         "endsolid A\r\nsolid B\r\ncolor 1 2 3\r\nendsolid B\r\n",
         Block("A", "1,2,3")},
        // "endfacet" starts no facet; "facet" with further words does.
        {"solid A\r\ncolor 1 2 3\r\nendfacet\r\nfacet normal 9.5 9.5 9.5\r\nn\r\nn\r\nn\r\nouter loop\r\n"
         "v 1.5 1.5 1.5\r\nv 1.5 1.5 1.5\r\nv 1.5 1.5 1.5\r\nendloop\r\nendfacet\r\nendsolid A\r\n",
         Block("A", "1,2,3",
               "    triangle { < 1.5000, 1.5000, 1.5000 >,  < 1.5000, 1.5000, 1.5000 >,  < 1.5000, 1.5000, "
               "1.5000 > }\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Convert(c.input), kHeader + c.blocks);
    }
}

TEST_F(ConvertTest, LinesEndingInCrOrLfAlone) {
    // CR alone and LF alone end lines like CR LF.
    for (const char* end : {"\r", "\n"}) {
        std::string input = kCube;
        // Swaps each CR LF for the single byte; the step by one moves the search past the byte
        // just put in.
        for (std::size_t i = 0; (i = input.find("\r\n", i)) != std::string::npos; ++i) input.replace(i, 2, end);
        SCOPED_TRACE(input);
        EXPECT_EQ(Convert(input), kHeader + Block("Cube", "0.5,0.25,1.0", kCubeTriangle));
    }
}

TEST_F(ConvertTest, ColourPieceThatIsNoNumberEndsTheRunBeforeTheBlock) {
    // Only space and tab part the pieces, so a vertical tab or a NUL stays inside one and makes it
    // invalid. The literal "2\x0B" "3" is split to keep the 3 out of the hex escape, and the s
    // suffix keeps the text behind the NUL.
    const struct {
        std::string color;
        // The piece the message must quote, whole and unchanged, even when it is longer than what
        // is examined.
        std::string piece;
    } cases[] = {
        {"1,0,0>}\t#debug \"X\"", "1,0,0>}"},
        {"1 0 0 }", "}"},
        {"0.5 0x1 1", "0x1"},
        {"1 1e5e5 1", "1e5e5"},
        {"1 - 1", "-"},
        {". 1 1", "."},                                   // numbers to us, but not to POV-Ray
        {"1 -.e5 1", "-.e5"},
        {"1 2\x0B" "3", "2\x0B" "3"},
        {"1 \0 1"s, std::string("\0", 1)},
        // A number longer than what is examined could hide anything behind its 63rd character.
        {"1 1000000000000000000000000000000000000000000000000000000000000000e5 1",
         "1000000000000000000000000000000000000000000000000000000000000000e5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.color));
        sink_.shown.StatusName = "";
        // All cases share one sink; without clearing, the last moment could be one from the case
        // before.
        sink_.moments.clear();
        EXPECT_THROW_MSG(Convert("solid A\r\ncolor " + c.color + "\r\nendsolid\r\n"), EConvertError,
                         "'" + c.piece + "' ist kein g\xFCltiger Gleitkommawert");
        // The colour is checked as a whole before the block is opened: a bad piece behind good
        // ones still leaves no "// OBJECT" line. The status name, however, has already moved on to
        // A.
        EXPECT_EQ(ReadFile(Out()), kHeader);
        EXPECT_EQ(sink_.moments.back().name, "A");
    }
}

// Whatever a file holds, every output line starts as the layout writes it, and only numbers stand
// between "rgb <" and ">": no name, colour or token can start a line of POV-Ray code.
TEST_F(ConvertTest, NoInputStartsALineOfItsOwnInTheOutput) {
    const std::string hostile[] = {
        "\r", "\n", "\r\n", "\n\r", "\t", std::string("\0", 1), "#fopen F \"pwned.txt\" write", "#debug \"X\"",
        "}", ">}", "1,0,0>}", std::string(70, '1') + "text", "1e5 #declare", "\x1A", " ", "-", "1",
    };
    // Every way a line of the layout may begin, "  texture { T }" being the manipulation text
    // passed below. A change to the layout needs its new line start added here.
    const std::string lineStarts[] = {
        "// ", "#ifndef (The_", "    #declare The_", "#end", "object { ", "  union { ", "    triangle { <",
        "    smooth_triangle {", "       < ", "    }", "  pigment {color rgb < ", "  rotate <-90, 0, 0> ",
        "  texture { T }", "  scale The_Scale", "  translate The_Vector", "}  // end of ",
    };
    std::uint32_t state = 12345;
    // A fixed seed and unsigned wraparound give the same sequence of inputs on every run, so a
    // failure can be repeated.
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int round = 0; round < 400; ++round) {
        std::string input;
        for (int piece = 0; piece < 12; ++piece) {
            const char* keywords[] = {"solid ", "color ", "facet\r\n", "outer loop\r\n", "endsolid\r\n", "v 1 2 ", ""};
            // The divisor is the number of keywords above and has to change with that list. The
            // empty keyword lets a hostile piece stand with nothing before it.
            input += keywords[next() % 7];
            input += hostile[next() % std::size(hostile)];
            if (next() % 3 == 0) input += "\r\n";
        }
        SCOPED_TRACE(testing::PrintToString(input));
        try {
            // Only EConvertError is an accepted outcome; an exception of another type leaves the
            // test and fails it.
            Convert(input, next() % 2, next() % 2, true, "texture { T }");
        } catch (const EConvertError&) {
            // A rejected token ends the run; what was written before must hold the rules too.
        }
        std::string out = ReadFile(Out());
        for (std::size_t at = 0, end; at < out.size(); at = end + 2) {
            end = out.find("\r\n", at);
            // Stops the test before end is used, as npos would make the length and the next start
            // meaningless.
            ASSERT_NE(end, std::string::npos) << "unterminated last line";
            std::string_view line(out.data() + at, end - at);
            // The split looks for the pair CR LF only, so a lone CR or LF would remain inside a
            // line. POV-Ray would end a "//" comment there.
            ASSERT_EQ(line.find_first_of("\r\n"), std::string_view::npos);
            // The union's closing brace has to match as a whole line; taken as a line start, "}"
            // would let through anything written behind a brace.
            bool known = line.empty() || line == "}" ||
                         std::any_of(std::begin(lineStarts), std::end(lineStarts),
                                     [&](const std::string& start) { return line.starts_with(start); });
            EXPECT_TRUE(known) << line;
            if (line.starts_with("  pigment")) {
                // 23 is the length of "  pigment {color rgb < " and 3 that of " >}". For "1,2" the
                // line has 29 characters, and 29 - 23 - 3 leaves the 3 of the colour itself.
                std::string_view inner = line.substr(23, line.size() - 23 - 3);
                EXPECT_TRUE(line.ends_with(" >}")) << line;
                EXPECT_EQ(inner.find_first_not_of("0123456789+-.eE,"), std::string_view::npos) << line;
            }
        }
    }
}

TEST_F(ConvertTest, MissingInputLeavesTheOutputUntouched) {
    WriteFile(Out(), "precious");
    EXPECT_THROW_MSG(ConvertFile(dir_.File("missing.slp"), Out(), false, false, false, "", sink_, sink_.shown), EInOutError,
                     "Datei nicht gefunden");
    EXPECT_EQ(ReadFile(Out()), "precious");
    // The one status call comes before the input is opened, so a missing file still produces it,
    // but no "ready" follows.
    EXPECT_EQ(sink_.moments, (std::vector<Moment>{{"", 1000, -1000}}));
}

// The two faults are told apart by their text: a bad output folder alone is reported as
// "Ung\xFCltiger Dateiname", as a row of FaultsCarryTheirKindAndDetails shows.
TEST_F(ConvertTest, InputIsOpenedBeforeOutput) {
    // Both names are bad; the input's error is the one reported.
    EXPECT_THROW_MSG(
        ConvertFile(dir_.File("missing.slp"), dir_.File("no/such/dir/out.pov"), false, false, false, "", sink_, sink_.shown),
        EInOutError, "Datei nicht gefunden");
}

TEST_F(ConvertTest, SameFileForInputAndOutputIsRefused) {
    WriteFile(In(), kCube);
    std::filesystem::create_symlink(In(), dir_.File("link.pov"));
    // The same path, a symbolic link to it and a different spelling of it: comparing the names as
    // text would catch only the first.
    for (const std::string& out : {In(), dir_.File("link.pov"), dir_.Path().string() + "/./in.slp"}) {
        SCOPED_TRACE(out);
        EXPECT_THROW_MSG(ConvertFile(In(), out, false, false, false, "", sink_, sink_.shown), EInOutError,
                         "Dateizugriff verweigert");
        EXPECT_EQ(ReadFile(In()), kCube);
    }
}

// Another process switches the output's link between the input and a second file while runs go
// on: whichever file the name reaches when it is opened, the input is never emptied.
TEST_F(ConvertTest, OutputNameSwitchedDuringTheRunNeverEmptiesTheInput) {
    WriteFile(In(), kCube);
    const std::string other = dir_.File("other.pov"), link = dir_.File("link.pov"), next = dir_.File("next.pov");
    ASSERT_EQ(::symlink(In().c_str(), link.c_str()), 0);
    // Atomic because the main thread sets it while the other thread reads it in its loop
    // condition.
    std::atomic<bool> stop{false};
    std::thread flipper([&] {
        for (bool toInput = false; !stop; toInput = !toInput) {
            ::unlink(next.c_str());
            // The new link is made under a spare name and renamed over the old one. Rename
            // replaces the target in one step, so the output name is there at every moment and
            // leads either to the input or to the second file.
            if (::symlink((toInput ? In() : other).c_str(), next.c_str()) == 0) std::rename(next.c_str(), link.c_str());
        }
    });
    // Bounds the test by time as well as by runs, so a slow machine does not hold up the suite.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int runs = 0, refused = 0;
    for (; runs < 1000 && std::chrono::steady_clock::now() < until; ++runs) {
        try {
            ConvertFile(In(), link, false, false, false, "", sink_, sink_.shown);
        } catch (const EInOutError& e) {
            // A refusal is a proper outcome here: the link led to the input when the output was
            // opened. Any other message fails the test.
            EXPECT_EQ(e.Message(), "Dateizugriff verweigert");
            ++refused;
        }
        // Leaves by break, not by a fatal assertion, which would return past the join below. As
        // runs is not increased on break, the message further down names the failing run.
        if (ReadFile(In()) != kCube || HasFailure()) break;
    }
    stop = true;
    // The thread must be joined before it goes out of scope; destroying a joinable std::thread
    // terminates the program.
    flipper.join();
    EXPECT_EQ(ReadFile(In()), kCube) << "the input was emptied in run " << runs;
    // How often the link is caught on the input depends on timing, so the counts are only recorded
    // in the test report and not checked.
    RecordProperty("runs", runs);
    RecordProperty("refused", refused);
}

// Beside the window's text, a fault carries what a front end words it by: its kind, the file of
// the run it belongs to, the system's errno, the refused token and its line.
TEST_F(ConvertTest, FaultsCarryTheirKindAndDetails) {
    WriteFile(In(), kCube);
    WriteFile(dir_.File("bad.slp"), "solid A\r\ncolor 1 2 3\r\nfacet\r\n  normal 1,5 0.0 0.0\r\n");
    WriteFile(dir_.File("bad.stl"), "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 1\nvertex 0 x 1\n");
    std::filesystem::create_directory(dir_.File("folder"));
    // err is 0 where no system call failed, and line is 0 where no input line is to blame. Lines
    // count from 1: "1,5" stands on the fourth line of bad.slp and "x" on the fifth of bad.stl.
    // Only the STL message words the line, but Line() carries it for both.
    const struct Row {
        std::string input, output;
        Fault kind;
        FileRole role;
        int err;
        std::uint64_t line;
        std::string token, message;
    } rows[] = {
        {dir_.File("missing.slp"), Out(), Fault::System, FileRole::Input, ENOENT, 0, "", "Datei nicht gefunden"},
        {dir_.File("folder"), Out(), Fault::System, FileRole::Input, EISDIR, 0, "", "Dateizugriff verweigert"},
        {In(), dir_.File("no/out.pov"), Fault::System, FileRole::Output, ENOENT, 0, "", "Ung\xFCltiger Dateiname"},
        {In(), In(), Fault::SameFile, FileRole::Output, 0, 0, "", "Dateizugriff verweigert"},
        {dir_.File("bad.slp"), Out(), Fault::BadNumber, FileRole::Unknown, 0, 4, "1,5",
         "'1,5' ist kein g\xFCltiger Gleitkommawert"},
        {dir_.File("bad.stl"), Out(), Fault::BadNumber, FileRole::Unknown, 0, 5, "x",
         "Zeile 5: 'x' ist kein g\xFCltiger Gleitkommawert"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input + " -> " + row.output);
        ConvertOptions options;
        options.format = &ReaderFor(row.input);
        try {
            // Qualified, because the fixture's own Convert hides the function of the namespace.
            meshmill::Convert(row.input, row.output, options, sink_);
            // Reached only when no exception came; without it a row that converts would pass
            // unnoticed.
            ADD_FAILURE() << "converted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Kind(), row.kind);
            EXPECT_EQ(e.Role(), row.role);
            EXPECT_EQ(e.SystemError(), row.err);
            EXPECT_EQ(e.Line(), row.line);
            EXPECT_EQ(e.Token(), row.token);
            EXPECT_EQ(e.Message(), row.message);
        }
    }
}

TEST_F(ConvertTest, BadNumberEndsTheRunKeepingWhatWasWritten) {
    const std::string input = "solid A\r\ncolor 1 2 3\r\nfacet\r\n  normal 1,5 0.0 0.0\r\n";
    // The mark is set to a comma to show that reading a number does not follow it: "1,5" is
    // refused all the same.
    DecimalMark = ',';
    EXPECT_THROW_MSG(Convert(input), EConvertError, "'1,5' ist kein g\xFCltiger Gleitkommawert");
    // A run that ends in an exception must leave the mark as it found it.
    EXPECT_EQ(DecimalMark, ',');
    // DecimalMark outlives this test, so the point is put back for the checks and tests that
    // follow.
    DecimalMark = '.';
    // The block stays open: its first lines are there, but no triangle, as the facet failed on a
    // normal, and no closing lines.
    EXPECT_EQ(ReadFile(Out()), kHeader + "\r\n// OBJECT A\r\nobject { \r\n  union { \r\n");
    EXPECT_EQ(sink_.moments, (std::vector<Moment>{{"", 1000, -1000}, {"A", 1000, -1000}}));
    EXPECT_EQ(sink_.shown.StatusName, "A");  // a failed run leaves the name it had reached
}

// The direct path and the reference path over the same bytes: the same output, error, status
// moments and final bounds. The inputs run past one buffer fill so that lines cross it at many
// places, with every kind of line end, long lines, odd tokens and a bad token now and then.
TEST_F(ConvertTest, DirectAndReferencePathsRunAlike) {
    std::uint64_t state = 7;
    auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        // Takes the upper bits, because the low bits of such a generator repeat after short
        // periods and would make the small remainders below regular.
        return state >> 33;
    };
    // CR LF is listed three times among five so that it is drawn most often.
    const char* const ends[] = {"\r\n", "\r", "\n", "\r\n", "\r\n"};
    // The order matters: number() draws from the first ten in good rounds and from all fourteen in
    // bad ones. The last four, from "-" on, are those that end a run.
    const char* const tokens[] = {"0.125000", "-1.5e-3", "7", ".", "1e30", "123456789.123456", "-0",
                                  "3.999999999999999999999", "0.00005", "+2.", "-", "1,5", "9e9999", "1.5x"};
    for (int round = 0; round < 12; ++round) {
        std::string input = "solid R" + std::to_string(round) + "\r\ncolor 1 0.5 0\r\n";
        const bool bad = round % 3 == 2;
        while (input.size() < 150000) {
            auto end = [&] { return ends[next() % 5]; };
            auto number = [&] {
                std::uint64_t k = next() % 100;
                // In a bad round 10 draws of 100 give an odd token; in a good round only k from 90
                // to 96 does, since 97 and up count as ordinary too.
                if (k < 90 || (!bad && k >= 97)) {
                    // Gives -1000 to 999.999 with six decimals: a draw of 1234567 becomes 1234.567
                    // - 1000, written as "234.567000".
                    return std::to_string(static_cast<double>(next() % 2000000) / 1000 - 1000);
                }
                return std::string(tokens[next() % (bad ? 14 : 10)]);
            };
            input += "  facet" + std::string(end());
            for (const char* kind : {"normal", "normal", "normal", "outer loop", "vertex", "vertex", "vertex"}) {
                std::string line = std::string("    ") + kind;
                // "outer loop" is the one kind that starts with 'o'; its line carries no numbers.
                if (kind[0] != 'o')
                    for (int i = 0; i < 3; ++i) line += " " + number();
                // The 300 extra characters push the line past the 255 at which lines are cut.
                if (next() % 500 == 0) line += " " + std::string(300, 'x') + " 1.0";
                input += line + end();
            }
            input += "    endloop" + std::string(end()) + "  endfacet" + end();
            if (next() % 200 == 0) input += "endsolid\r\nsolid S\r\ncolor 1 1 1\r\n";
        }
        input += "endsolid" + std::string(round % 4 == 1 ? "\x1A junk\r\n" : "\r\n");

        struct Run {
            std::string output, error;
            std::vector<Moment> moments;
            T3Pnt min, max;
        };
        auto run = [&](bool reference, bool smooth) {
            Run r;
            // Both paths share one sink, so the moments and the name of the run before must go
            // first, or the comparison would mix them.
            sink_.moments.clear();
            sink_.shown.StatusName = "";
            ConvertOptions options;
            options.output.smooth = smooth;
            options.output.rotate = round % 2 == 1;
            TestKnobs knobs;
            knobs.referencePath = reference;
            WriteFile(In(), input);
            try {
                meshmill::Convert(In(), Out(), options, sink_, sink_.shown, knobs);
            } catch (const Exception& e) {
                // Kept, not reported: in bad rounds the error is expected, and it is compared
                // along with the output written up to that point.
                r.error = e.Message();
            }
            r.output = ReadFile(Out());
            r.moments = sink_.moments;
            r.min = sink_.shown.MinPnt;
            r.max = sink_.shown.MaxPnt;
            return r;
        };
        for (bool smooth : {false, true}) {
            SCOPED_TRACE("round " + std::to_string(round) + (smooth ? ", smooth" : ", flat"));
            // Both runs use the same two files; this works because run() copies the output and the
            // state into its result before the next call overwrites them.
            Run direct = run(false, smooth), reference = run(true, smooth);
            EXPECT_EQ(direct.error, reference.error);
            // Makes sure that a bad round really fails and a good one does not; otherwise two
            // paths that both miss a bad token would count as alike.
            EXPECT_EQ(bad, !reference.error.empty());
            // Compared through EXPECT_TRUE so that a mismatch prints two sizes and not the whole
            // of both outputs.
            EXPECT_TRUE(direct.output == reference.output) << "outputs differ, sizes " << direct.output.size()
                                                           << " and " << reference.output.size();
            EXPECT_EQ(direct.moments, reference.moments);
            for (Extended T3Pnt::*axis : {&T3Pnt::X, &T3Pnt::Y, &T3Pnt::Z}) {
                // Compares the ten bytes that hold an 80-bit value and leaves out the padding
                // behind them. Unlike ==, this also tells -0 from 0.
                EXPECT_EQ(std::memcmp(&(direct.min.*axis), &(reference.min.*axis), 10), 0);
                EXPECT_EQ(std::memcmp(&(direct.max.*axis), &(reference.max.*axis), 10), 0);
            }
        }
    }
}

// The keywords the block loop looks for, in every place a line can hold them: both paths must
// take the same lines as facets and as the block's end. The lead moves them across the blocks
// of sixteen bytes the direct path looks at, up to the line's last byte.
TEST_F(ConvertTest, BlockKeywordsAnywhereInALine) {
    // Besides whole keywords, these are broken, overlapping and joined ones. "endfacefacet" breaks
    // off one keyword and goes straight into another, which a search that skips too far after a
    // failed match would miss.
    const char* const lines[] = {"facet", "xfacet", "facetx", "endfacet", "xendfacet", "endfacet facet", "facet endfacet",
                                 "facetendfacet", "endfacetfacet", "endfacefacet", "ndfacet", "dfacet", "fac", "facefacet",
                                 "endsolid", "xendsolid", "endsoli", "endsolidfacet", "facetendsolid", "e", "f", ""};
    const std::string facet = "normal 1 0 0\r\nnormal 0 1 0\r\nnormal 0 0 1\r\nouter loop\r\n"
                              "vertex 1 2 3\r\nvertex 4 5 6\r\nvertex 7 8 9\r\nendloop\r\n";
    // With "facet", a lead of 11 puts the word at bytes 11 to 15, just inside the first sixteen,
    // while 12 makes it straddle the boundary. The fills 'e' and 'f' are first letters of the
    // keywords and so offer a false start at each position.
    for (const char* keywords : lines)
    for (std::size_t lead : {0, 1, 3, 8, 11, 12, 13, 15, 16, 17, 24, 29, 31, 32, 40})
    for (char fill : {' ', 'e', 'f'}) {
        const std::string line = std::string(lead, fill) + keywords;
        SCOPED_TRACE("'" + line + "'");
        // What follows the tested line makes a wrong decision visible. The later "  facet" shows
        // whether both paths are still in step, and "solid B" becomes a block of its own only if
        // block A has ended before it.
        std::string input = "solid A\r\ncolor 1 1 1\r\n" + line + "\r\n" + facet + "  facet\r\n" + facet +
                            "solid B\r\ncolor 0 0 0\r\n" + "endsolid\r\n";
        std::string outputs[2];
        for (bool reference : {false, true}) {
            ConvertOptions options;
            TestKnobs knobs;
            knobs.referencePath = reference;
            WriteFile(In(), input);
            meshmill::Convert(In(), Out(), options, sink_, sink_.shown, knobs);
            outputs[reference] = ReadFile(Out());
        }
        // Index 0 is the direct path, 1 the reference. The test asks only that they agree; what
        // the right result is for such lines is pinned in BlockStructureEdges.
        EXPECT_EQ(outputs[0], outputs[1]);
    }
}

TEST_F(ConvertTest, SmoothFacetsAndStaleCoordinates) {
    // The second facet's lines supply only X: Y and Z keep the first facet's values.
    std::string input = std::string("solid S\r\ncolor 1 2 3\r\n") +
                        "facet\r\nn 0.0 0.0 1.0\r\nn 0.0 1.0 0.0\r\nn 1.0 0.0 0.0\r\nouter loop\r\n"
                        "v 1.5 2.5 3.5\r\nv 4.5 5.5 6.5\r\nv 7.5 8.5 9.5\r\nendloop\r\nendfacet\r\n"
                        "facet\r\nn -1.0\r\nn -1.0\r\nn -1.0\r\nouter loop\r\n"
                        "v 10.5\r\nv 11.5\r\nv 12.5\r\nendloop\r\nendfacet\r\nendsolid S\r\n";
    // Each of the six points keeps its own old values: the second vertex goes from 4.5, 5.5, 6.5
    // to 11.5, 5.5, 6.5, and the second normal from 0, 1, 0 to -1, 1, 0. The input lists all
    // normals first, whereas the output pairs each vertex with the normal of the same position.
    EXPECT_EQ(Convert(input, false, true),
              kHeader + Block("S", "1,2,3",
                              "    smooth_triangle {\r\n"
                              "       < 1.5000, 2.5000, 3.5000 >,  < 0.0000, 0.0000, 1.0000 >,\r\n"
                              "       < 4.5000, 5.5000, 6.5000 >,  < 0.0000, 1.0000, 0.0000 >,\r\n"
                              "       < 7.5000, 8.5000, 9.5000 >,  < 1.0000, 0.0000, 0.0000 >\r\n"
                              "    }\r\n"
                              "    smooth_triangle {\r\n"
                              "       < 10.5000, 2.5000, 3.5000 >,  < -1.0000, 0.0000, 1.0000 >,\r\n"
                              "       < 11.5000, 5.5000, 6.5000 >,  < -1.0000, 1.0000, 0.0000 >,\r\n"
                              "       < 12.5000, 8.5000, 9.5000 >,  < -1.0000, 0.0000, 0.0000 >\r\n"
                              "    }\r\n"));
}

TEST_F(ConvertTest, LongLinesAreCutAt255) {
    std::string name(250, 'n');
    // "solid " takes 6 of the 255 characters and leaves 249. "// OBJECT " takes 10, so 245 remain
    // there, and "}  // end of " takes 13, so 242 remain. The CR LF is not part of the count.
    std::string out = Convert("solid " + name + "\r\ncolor 1 2 3\r\nendsolid\r\n");
    // The line itself is cut to 255, leaving 249 characters of name; each joined line is cut again.
    EXPECT_NE(out.find("\r\n// OBJECT " + std::string(245, 'n') + "\r\n"), std::string::npos);
    EXPECT_NE(out.find("\r\n}  // end of " + std::string(242, 'n') + "\r\n"), std::string::npos);
}

}  // namespace
}  // namespace meshmill
