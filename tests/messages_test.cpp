// The batch tool's messages as a user reads them: one line naming the file and the real cause, in
// English, and in German by the user's language settings.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/zip_file.h"

namespace {

using meshmill::test::ReadFile;
using meshmill::test::TempDir;
using meshmill::test::WriteFile;

// The smallest render file the tests convert: one solid, one colour, one facet, with CRLF line
// ends. It is also the reference text that victim.slp is compared with after refused runs, so the
// comparison covers the line ends too.
const char* const kCube =
    "solid Cube\r\ncolor 0.5 0.25 1.0\r\nfacet\r\n  normal 0.0 0.0 1.0\r\nouter loop\r\n"
    "  vertex 1.0 2.0 3.0\r\n  vertex 4.5 -0.25 0.0\r\n  vertex 10.0 20.0 30.0\r\nendloop\r\nendfacet\r\n"
    "endsolid Cube\r\n";

// How a user chooses the language; the catalogue is the build tree's.
const char* const kEnglish = "LC_ALL=C.UTF-8";
// Run puts an entry unquoted between env's options and the program, so a space in it separates two
// assignments. LC_ALL overrides the other locale variables and LANG is their fallback; the third
// entry sets only the message language to German and leaves the rest of the locale at C.UTF-8.
const char* const kGerman[] = {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8", "LC_MESSAGES=de_DE.UTF-8 LANG=C.UTF-8",
                               "LANGUAGE=de LANG=de_DE.UTF-8"};

// One command line with its expected outcome. Check runs it once in English and once for each
// entry of kGerman, so a case must give the same result when repeated in a folder that still holds
// the output of earlier runs.
struct Case {
    const char* what;
    // Pasted into a shell command without quotes, so spaces separate the arguments. A double
    // quote, dollar sign or backquote here would be taken by the outer shell.
    std::string args;
    // In these tables 0 goes with a warning, 1 with a file that cannot be read or written, 2 with
    // a usage error or colliding outputs, and 128 plus the signal number with a run ended by a
    // signal.
    int status;
    std::string english, german;  // the whole first line of standard error
};

// Runs the real executable through the shell and compares its standard error byte for byte. Check
// calls Run, which leaves the exit status in status_ for the expectation that follows. GoogleTest
// builds a new fixture for each test, so files do not carry over between tests, but they do
// between the cases and runs of one test.
class MessagesTest : public ::testing::Test {
protected:
    // Gives each test a readable input named in.slp, so a case about something else does not fail
    // on a missing file. A test may overwrite it, as the file-size test does.
    void SetUp() override { WriteFile(dir_.File("in.slp"), kCube); }

    // Standard error of the tool run with args in the test's folder, after the shell's before.
    std::string Run(const std::string& args, const std::string& env, const std::string& before) {
        // The cd lets args use bare names, which then appear in the messages without the temporary
        // path. The four language variables are unset first, so the developer's own settings
        // cannot change the result. The text of before lands directly in front of env, so it can
        // be a complete command ending in a semicolon, such as a ulimit, or a wrapper such as
        // timeout. Input comes from /dev/null, so a run that reads standard input meets its end at
        // once instead of waiting for a terminal.
        const std::string command = "cd '" + dir_.Path().string() + "' && " + before +
                                    "env -u LANG -u LANGUAGE -u LC_ALL -u LC_MESSAGES MESHMILL_LOCALEDIR='" +
                                    MESHMILL_LOCALE_DIR + "' " + env + " '" MESHMILL_CONVERT_EXE "' " + args +
                                    " > stdout 2> stderr < /dev/null";
        // The command is wrapped in double quotes for a second shell, which is why the paths
        // inside it use single quotes. The redirections in the command create stdout and stderr as
        // files in the test's folder.
        const int raw = std::system(("sh -c \"" + command + "\"").c_str());
        // system returns a wait status, not an exit code, so it has to be unpacked. A shell that
        // did not exit normally gives -1, which no case expects.
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        // With any status other than 2 the whole text is compared, so an extra line of output
        // fails the case. With status 2, a text without a newline makes find return npos, and npos
        // + 1 wraps to 0; the result is then empty and cannot match an expected message.
        std::string err = ReadFile(dir_.File("stderr"));
        // A usage error is followed by the usage lines; the message is the first line.
        if (status_ == 2) err = err.substr(0, err.find('\n') + 1);
        return err;
    }

    // The case in English and in every German way of asking for it.
    void Check(const Case& c, const std::string& before = "") {
        // The label and, below, the language setting are attached to any failure, since the
        // expectations sit in shared code and their line numbers would not tell which case failed.
        SCOPED_TRACE(c.what);
        // Run has to come before the check of status_, because it is what sets it. The two are
        // separate statements so that the order is fixed.
        EXPECT_EQ(Run(c.args, kEnglish, before), c.english);
        EXPECT_EQ(status_, c.status);
        for (const char* german : kGerman) {
            SCOPED_TRACE(german);
            EXPECT_EQ(Run(c.args, german, before), c.german);
            EXPECT_EQ(status_, c.status);
        }
    }

    // Holds the inputs, the outputs and the captured stdout and stderr of the test's runs.
    TempDir dir_;
    // Exit status of the latest Run; each run overwrites it.
    int status_ = -1;
};

// Faults of the file system and of the file's text, each with status 1. The two bad numbers use a
// decimal comma, which must be refused under de_DE as well, where the comma is the locale's
// decimal sign: reading numbers may not follow the user's locale.
TEST_F(MessagesTest, FaultsOfFilesNameTheFileAndTheCause) {
    std::filesystem::create_directory(dir_.File("folder"));
    WriteFile(dir_.File("bad.slp"), "solid A\r\ncolor 1 2 3\r\nfacet\r\n  normal 1,5 0.0 0.0\r\n");
    WriteFile(dir_.File("bad.stl"), "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 1\nvertex 0 0,5 1\n");
    WriteFile(dir_.File("victim.slp"), kCube);
    const std::string m = "meshmill-convert: ";
    // A vector rather than an array, because the two cases that depend on special files of the
    // system are appended only where those files exist.
    std::vector<Case> cases = {
        {"missing input", "missing.slp out.pov", 1, m + "missing.slp: No such file or directory\n",
         m + "missing.slp: Datei nicht gefunden\n"},
        {"directory as input", "folder out.pov", 1, m + "folder: Is a directory\n", m + "folder: Ist ein Verzeichnis\n"},
        {"missing output folder", "in.slp none/out.pov", 1, m + "none/out.pov: the folder none does not exist\n",
         m + "none/out.pov: der Ordner none existiert nicht\n"},
        {"directory as output", "in.slp folder", 1, m + "folder: Is a directory\n", m + "folder: Ist ein Verzeichnis\n"},
        {"output is the input", "victim.slp victim.slp", 1,
         m + "victim.slp: is the input file too; the output would destroy it\n",
         m + "victim.slp: ist auch die Eingabedatei; die Ausgabe w\xC3\xBCrde sie zerst\xC3\xB6ren\n"},
        {"bad number in a render file", "bad.slp out.pov", 1, m + "bad.slp:4: '1,5' is not a valid number\n",
         m + "bad.slp:4: '1,5' ist kein g\xC3\xBCltiger Gleitkommawert\n"},
        {"bad number in an STL file", "bad.stl out.pov", 1, m + "bad.stl:5: '0,5' is not a valid number\n",
         m + "bad.stl:5: '0,5' ist kein g\xC3\xBCltiger Gleitkommawert\n"},
    };
    // Writing to /dev/full fails with ENOSPC, which imitates a full disk without filling one.
    if (std::filesystem::exists("/dev/full"))
        cases.push_back({"full disk", "in.slp /dev/full", 1, m + "/dev/full: No space left on device\n",
                         m + "/dev/full: Kapazit\xC3\xA4t des Datentr\xC3\xA4gers ersch\xC3\xB6pft\n"});
    // A file without a write operation refuses even the superuser.
    if (std::filesystem::exists("/sys/kernel/notes"))
        cases.push_back({"unwritable output", "in.slp /sys/kernel/notes", 1,
                         m + "/sys/kernel/notes: cannot create a temporary file in /sys/kernel: Permission denied\n",
                         m + "/sys/kernel/notes: im Ordner /sys/kernel kann keine tempor\xC3\xA4re Datei angelegt werden: "
                             "Dateizugriff verweigert\n"});
    for (const Case& c : cases) Check(c);
    // The message promises that the input was not destroyed; this checks the bytes after five runs
    // that named victim.slp as both input and output.
    EXPECT_EQ(ReadFile(dir_.File("victim.slp")), kCube);
}

TEST_F(MessagesTest, UnreadableInput) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads a file whatever its mode";
    WriteFile(dir_.File("secret.slp"), kCube);
    // The mode is taken away only after the content is written, as the test itself could not open
    // the file for writing afterwards.
    std::filesystem::permissions(dir_.File("secret.slp"), std::filesystem::perms::none);
    Check({"unreadable input", "secret.slp out.pov", 1, "meshmill-convert: secret.slp: Permission denied\n",
           "meshmill-convert: secret.slp: Dateizugriff verweigert\n"});
}

TEST_F(MessagesTest, FileSizeLimitNamesTheOutput) {
    // kCube has 178 bytes, so 3000 copies make 534000 bytes of input, enough for the output to
    // pass the small limit set below. The test process writes this file itself, outside the
    // limited shell.
    std::string big;
    for (int i = 0; i < 3000; ++i) big += kCube;
    WriteFile(dir_.File("in.slp"), big);
    // The limit is set in the shell that then starts the tool, so the tool inherits it. Passing
    // the limit raises SIGXFSZ, whose default action ends the process; status 1 with a message
    // therefore needs the tool to survive the signal and see the write fail with EFBIG. The German
    // text is the same as for a full disk, while the English one differs.
    Check({"file-size limit", "in.slp out.pov", 1, "meshmill-convert: out.pov: File too large\n",
           "meshmill-convert: out.pov: Kapazit\xC3\xA4t des Datentr\xC3\xA4gers ersch\xC3\xB6pft\n"},
          "ulimit -f 8; ");
}

// Status 2 throughout, so Run keeps only the first line and the usage text that follows is not
// compared. The --up cases name in.stl, which is never created here: the fault in the options has
// to be reported before a missing input is.
TEST_F(MessagesTest, UsageErrorsNameTheOptionAtFault) {
    const std::string m = "meshmill-convert: ";
    // Some German literals are cut in two after a byte such as \x9F because a hexadecimal escape
    // takes as many hex digits as follow. Without the cut, the e of "Bytes"-style neighbours like
    // Größe would be read as part of the escape; letters such as r or l need no cut.
    const Case cases[] = {
        {"colour words that are file names", "--color red in.slp out.pov", 2,
         m + "--color needs three numbers R G B, not 'red'\n", m + "--color braucht drei Zahlen R G B, nicht 'red'\n"},
        {"colour cut short", "in.slp out.pov --color 1", 2, m + "--color needs three numbers R G B\n",
         m + "--color braucht drei Zahlen R G B\n"},
        {"unknown option", "--colour 1 1 1 in.slp out.pov", 2, m + "unknown option --colour\n",
         m + "unbekannte Option --colour\n"},
        {"crease", "--crease 200 in.slp out.pov", 2, m + "--crease needs an angle from 0 to 180 degrees\n",
         m + "--crease braucht einen Winkel von 0 bis 180 Grad\n"},
        {"jobs", "-j 0 -o d in.slp", 2, m + "-j needs a number of threads, 1 or more\n",
         m + "-j braucht eine Anzahl von Threads, 1 oder mehr\n"},
        {"memory", "--memory 1X -o d in.slp", 2,
         m + "--memory needs a size in bytes, or with K, M, G or T, such as 512M\n",
         m + "--memory braucht eine Gr\xC3\xB6\xC3\x9F" "e in Bytes oder mit K, M, G oder T, etwa 512M\n"},
        {"size", "--size 0x1 --scene s.pov in.slp out.pov", 2, m + "--size needs WxH, from 1x1 to 16384x16384\n",
         m + "--size braucht BxH, von 1x1 bis 16384x16384\n"},
        {"size alone", "--size 2x2 in.slp out.pov", 2, m + "--size needs --scene or --preview\n",
         m + "--size braucht --scene oder --preview\n"},
        {"from", "--from dxf in.slp out.pov", 2, m + "--from takes slp, stl, obj, ply, off, 3mf or gltf, not dxf\n",
         m + "--from nimmt slp, stl, obj, ply, off, 3mf oder gltf, nicht dxf\n"},
        {"preview's format", "--preview p.gif in.slp out.pov", 2,
         m + "--preview p.gif: the picture's name must end in .png, .jpg, .jpeg, .tga, .ppm, .bmp, .exr or .hdr\n",
         m + "--preview p.gif: der Name des Bildes muss auf .png, .jpg, .jpeg, .tga, .ppm, .bmp, .exr oder .hdr "
             "enden\n"},
        {"json and bounds", "--json --bounds in.slp out.pov", 2, m + "--json and --bounds exclude each other\n",
         m + "--json und --bounds schlie\xC3\x9F" "en einander aus\n"},
        {"scene name", "--scene= in.slp out.pov", 2, m + "--scene needs a file name\n",
         m + "--scene braucht einen Dateinamen\n"},
        {"manip", "in.slp out.pov --manip", 2, m + "--manip needs a text\n", m + "--manip braucht einen Text\n"},
        {"y-up and rotate", "--y-up --rotate in.slp out.pov", 2, m + "--y-up and --rotate exclude each other\n",
         m + "--y-up und --rotate schlie\xC3\x9F" "en einander aus\n"},
        {"up", "--up x in.stl out.pov", 2, m + "--up needs z or y\n", m + "--up braucht z oder y\n"},
        {"up and keep-axes", "--up=y --keep-axes in.stl out.pov", 2, m + "--up and --keep-axes exclude each other\n",
         m + "--up und --keep-axes schlie\xC3\x9F" "en einander aus\n"},
        {"up and rotate", "--rotate --up z in.stl out.pov", 2, m + "--up and --rotate exclude each other\n",
         m + "--up und --rotate schlie\xC3\x9F" "en einander aus\n"},
        {"too many names", "in.slp out.pov more.pov", 2, m + "too many file names\n", m + "zu viele Dateinamen\n"},
    };
    for (const Case& c : cases) Check(c);
}

// Files refused before anything is written: a kind no reader takes, an output that would destroy a
// mesh or an input, outputs that meet; and a scene that cannot be written after the output.
TEST_F(MessagesTest, RefusalsNameTheKindOrTheClash) {
    // The length is given because the text holds zero bytes, at which a plain literal would end.
    // The 16 bytes are the PNG signature of 8, a chunk length of 4 and the name IHDR; the ZIP file
    // below likewise gets just the first 8 bytes of an entry header.
    WriteFile(dir_.File("p.png"), std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
    WriteFile(dir_.File("a.zip"), std::string("PK\x03\x04\x14\0\0\0", 8));
    WriteFile(dir_.File("victim.slp"), kCube);
    // Two inputs with the same file name in different folders: with -o d both would become
    // d/p.pov, so the names must clash although the inputs differ.
    std::filesystem::create_directories(dir_.File("a"));
    std::filesystem::create_directories(dir_.File("b"));
    WriteFile(dir_.File("a/p.slp"), kCube);
    WriteFile(dir_.File("b/p.slp"), kCube);
    // The target is relative to the link's own folder, so alias.pov leads to in.slp. The two names
    // differ, and the clash shows only when the link is followed.
    std::filesystem::create_symlink("in.slp", dir_.File("alias.pov"));
    const std::string m = "meshmill-convert: ";
    // The clash of outputs has status 2 like a usage error, the others 1. In the last case out.pov
    // is already written when the scene fails, and the message has to say so, because status 1
    // alone would suggest that nothing was produced.
    const Case cases[] = {
        {"PNG input", "p.png out.pov", 1, m + "p.png: a PNG image, not a mesh file\n",
         m + "p.png: ein PNG-Bild, keine Mesh-Datei\n"},
        {"ZIP input", "a.zip out.pov", 1, m + "a.zip: a ZIP archive, not a mesh file\n",
         m + "a.zip: ein ZIP-Archiv, keine Mesh-Datei\n"},
        {"swapped arguments", "in.slp victim.slp", 1,
         m + "victim.slp: is a mesh file (Render), not replaced; are INPUT and OUTPUT swapped? (--force replaces it)\n",
         m + "victim.slp: ist eine Mesh-Datei (Render) und wird nicht ersetzt; sind EINGABE und AUSGABE vertauscht? "
             "(--force ersetzt sie)\n"},
        {"output is the input by a link", "in.slp alias.pov", 1, m + "alias.pov is the input in.slp\n",
         m + "alias.pov ist die Eingabedatei in.slp\n"},
        {"outputs collide", "-o d a/p.slp b/p.slp", 2, m + "a/p.slp and b/p.slp would both be written to d/p.pov\n",
         m + "a/p.slp und b/p.slp w\xC3\xBCrden beide nach d/p.pov geschrieben\n"},
        {"scene not written", "--scene none/s.pov in.slp out.pov", 1,
         m + "cannot write the scene none/s.pov: the folder none does not exist (out.pov is written)\n",
         m + "die Szene none/s.pov kann nicht geschrieben werden: der Ordner none existiert nicht (out.pov ist "
             "geschrieben)\n"},
    };
    for (const Case& c : cases) Check(c);
    // victim.slp was the output of the swapped-arguments case, without --force, so it must still
    // hold its original bytes.
    EXPECT_EQ(ReadFile(dir_.File("victim.slp")), kCube);
}

// Worded before the signal comes: a handler cannot ask the catalogue.
TEST_F(MessagesTest, SignalSaysWhatItRemoved) {
    // An input no one writes to keeps the run waiting, its temporary file made; the signal comes
    // late enough for a loaded machine to have started the run and set its handlers.
    ASSERT_EQ(::mkfifo(dir_.File("slow.slp").c_str(), 0600), 0);
    // Opening a FIFO for reading blocks until a writer opens it, so each run lasts until timeout
    // sends SIGTERM after 3 seconds, and the five runs take about 15. env replaces itself with the
    // tool, so the signal reaches the tool directly. With --preserve-status the result is the
    // tool's own, here 128 + 15 = 143, instead of timeout's 124.
    Check({"terminated", "slow.slp out.pov", 128 + SIGTERM,
           "meshmill-convert: terminated (SIGTERM); unfinished outputs removed\n",
           "meshmill-convert: beendet (SIGTERM); unfertige Ausgaben entfernt\n"},
          "timeout --preserve-status -s TERM 3 ");
}

// A binary STL file of the given facets (each one triangle, normal 0) that says it holds count.
std::string BinaryStl(int facets, std::uint32_t count) {
    // The layout is a header of 80 bytes, a count of 4 and 50 bytes for each facet. The facets
    // written and the count stated are separate parameters so that a file can contradict itself.
    std::string bytes(80, '\0');
    // The count is stored lowest byte first whatever the machine's order: 2 becomes 02 00 00 00.
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((count >> (8 * i)) & 0xFF);
    // Three floats for the normal 0 0 1, then the corners 0 0 0, 1 0 0 and 0 1 0.
    const float facet[12] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    for (int f = 0; f < facets; ++f) {
        char raw[sizeof facet];
        // The 48 bytes are copied as they lie in memory, so the floats take the host's byte order.
        // The two zero bytes added after them are the attribute field that completes the 50.
        std::memcpy(raw, facet, sizeof facet);
        bytes.append(raw, sizeof raw);
        bytes += std::string(2, '\0');
    }
    return bytes;
}

// The STL readers' faults and warnings in the user's language, not the core's German.
TEST_F(MessagesTest, StlFaultsAndWarnings) {
    const std::string facet = "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n";
    // The fourth line has two coordinates instead of three. open.stl has a complete facet, so the
    // only thing wrong with it is the absent endsolid.
    WriteFile(dir_.File("two.stl"), "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0\n");
    WriteFile(dir_.File("open.stl"), "solid s\n" + facet);
    // One facet gives 80 + 4 + 50 = 134 bytes, while a count of 2 calls for 184. pad.stl states
    // its count correctly and has 10 bytes too many, which is worth a warning but still converts
    // with status 0.
    WriteFile(dir_.File("short.stl"), BinaryStl(1, 2));
    WriteFile(dir_.File("pad.stl"), BinaryStl(1, 1) + std::string(10, '\0'));
    const std::string m = "meshmill-convert: ";
    // In the German texts of warnings the word "warning:" itself stays English; only the sentence
    // after it is translated.
    const std::vector<Case> cases = {
        {"two numbers", "two.stl out.pov", 1, m + "two.stl:4: a corner needs three numbers\n",
         m + "two.stl:4: eine Ecke braucht drei Zahlen\n"},
        {"no endsolid", "open.stl out.pov", 1, m + "open.stl: the file ends inside solid 's' (no endsolid)\n",
         m + "open.stl: Die STL-Datei endet in Solid 's' ohne endsolid\n"},
        {"count disagrees", "short.stl out.pov", 1,
         m + "short.stl: a binary STL file of 2 facets needs 184 bytes, the file has 134\n",
         m + "short.stl: Keine g\xC3\xBCltige bin\xC3\xA4re STL-Datei: 2 Facetten brauchen 184 Bytes, vorhanden sind 134\n"},
        {"trailing bytes", "pad.stl out.pov", 0, m + "pad.stl: warning: 10 bytes after the last facet ignored\n",
         m + "pad.stl: warning: 10 Bytes nach der letzten Facette ignoriert\n"},
    };
    for (const Case& c : cases) Check(c);
}

// The PLY and OFF readers' faults and warning, by line or by element, in the user's language.
TEST_F(MessagesTest, PlyAndOffFaultsAndWarnings) {
    const std::string head = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                             "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";
    WriteFile(dir_.File("index.ply"), head + "0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n");
    WriteFile(dir_.File("cut.ply"), head + "0 0 0\n");
    std::string nan = "ply\nformat binary_big_endian 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
                      "property float z\nend_header\n";
    // Three big-endian floats: 0, the NaN 7f c0 00 00, and 0. A binary file has no lines, so the
    // message names the element instead, counting from 1. The explicit length keeps the zero
    // bytes.
    nan += std::string("\0\0\0\0\x7f\xc0\0\0\0\0\0\0", 12);
    WriteFile(dir_.File("nan.ply"), nan);
    // The second face uses the points 0, 1 and 2 with the last repeated, all on the x axis, so it
    // has no area and is left out. The first face is a proper triangle, which leaves something to
    // convert and keeps the status 0.
    WriteFile(dir_.File("line.off"), "OFF\n4 2 0\n0 0 0\n1 0 0\n2 0 0\n0 1 0\n3 0 1 3\n4 0 1 2 2\n");
    const std::string m = "meshmill-convert: ";
    const std::vector<Case> cases = {
        {"index out of range", "index.ply out.pov", 1, m + "index.ply:13: vertex index 7 out of range (3 vertices)\n",
         m + "index.ply:13: Eckenindex 7 au\xC3\x9F" "erhalb der 3 Ecken\n"},
        {"cut short", "cut.ply out.pov", 1, m + "cut.ply: the file ends in element vertex after 1 of 3\n",
         m + "cut.ply: Die Datei endet im Element vertex nach 1 von 3\n"},
        {"not finite", "nan.ply out.pov", 1, m + "nan.ply: vertex 1: a value is not a finite number\n",
         m + "nan.ply: vertex 1: ein Wert ist keine endliche Zahl\n"},
        {"faces on a line", "line.off out.pov", 0, m + "line.off: warning: 1 face with every corner on one line left out\n",
         m + "line.off: warning: 1 Fl\xC3\xA4" "che mit allen Ecken auf einer Geraden ausgelassen\n"},
    };
    for (const Case& c : cases) Check(c);
}

// The OBJ reader's faults with their line, and its warnings, in the user's language.
TEST_F(MessagesTest, ObjFaultsAndWarnings) {
    WriteFile(dir_.File("far.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\n\nf 1 2 4\n");
    // gone.mtl is never created. The geometry does not depend on it, so the run warns and
    // succeeds.
    WriteFile(dir_.File("gone.obj"), "mtllib gone.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n");
    WriteFile(dir_.File("lines.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\nf 1 2 3\n");
    const std::string m = "meshmill-convert: ";
    const std::vector<Case> cases = {
        {"index out of range", "far.obj out.pov", 1, m + "far.obj:5: index 4 is out of range: 3 vertices (v) read so far\n",
         m + "far.obj:5: Index 4 au\xC3\x9F" "erhalb der 3 bisher gelesenen Ecken\n"},
        {"material file missing", "gone.obj out.pov", 0,
         m + "gone.obj: warning: material file 'gone.mtl' cannot be read; its materials take the default pigment\n",
         m + "gone.obj: warning: Materialdatei 'gone.mtl' nicht lesbar; ihre Materialien erhalten das Standardpigment\n"},
        {"lines skipped", "lines.obj out.pov", 0, m + "lines.obj: warning: 1 line or point statement (l, p) skipped\n",
         m + "lines.obj: warning: 1 Linie oder Punkt (l, p) \xC3\xBC" "bersprungen\n"},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(MessagesTest, ThreeMfFaultsAndWarningsNameTheEntryAndLine) {
    const std::string head =
        "<?xml version=\"1.0\"?>\n<model xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n"
        "<resources>\n<object id=\"1\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"1\" y=\"0\" "
        "z=\"0\"/><vertex x=\"0\" y=\"1\" z=\"0\"/></vertices>\n<triangles><triangle v1=\"0\" v2=\"1\" v3=";
    // Begins by closing the triangle whose last attribute the caller has just filled in.
    const std::string tail = "/></triangles></mesh></object>\n</resources>\n<build><item objectid=\"1\"/></build>\n</model>\n";
    // Vertex indices count from 0, so with 3 vertices 3 is the first one out of range and 2, used
    // in skip.3mf, the last good one.
    meshmill::test::Write3mf(dir_.File("bad.3mf"), head + "\"3\"" + tail);
    meshmill::test::Write3mf(dir_.File("skip.3mf"), head + "\"2\"" + tail.substr(0, tail.find("</resources>")) +
                                              "<x:note xmlns:x=\"urn:example:notes\"/>\n" +
                                              tail.substr(tail.find("</resources>")));
    const std::string m = "meshmill-convert: ";
    const std::vector<Case> cases = {
        {"index out of range", "bad.3mf out.pov", 1,
         m + "bad.3mf: 3D/3dmodel.model:5: vertex 3 is out of range (the mesh has 3)\n",
         m + "bad.3mf: 3D/3dmodel.model, Zeile 5: Ecke 3 au\xC3\x9F" "erhalb der Ecken des Netzes (es hat 3)\n"},
        {"extension skipped", "skip.3mf out.pov", 0,
         m + "skip.3mf: warning: 3D/3dmodel.model:6: the extension urn:example:notes is not read; its elements are "
             "skipped\n",
         m + "skip.3mf: warning: 3D/3dmodel.model, Zeile 6: die Erweiterung urn:example:notes wird nicht gelesen, ihre "
             "Elemente sind \xC3\xBC" "bergangen\n"},
        {"standard input", "--from 3mf - out.pov", 1,
         m + "standard input: a 3MF package cannot be read from a pipe or the standard input, only from a file\n",
         m + "Standardeingabe: Ein 3MF-Paket kann nicht aus einer Pipe oder der Standardeingabe gelesen werden, nur "
             "aus einer Datei\n"},
    };
    for (const Case& c : cases) Check(c);
}

// The glTF reader's faults name the file and the place in it; its warnings keep the status 0.
TEST_F(MessagesTest, GltfFaultsAndWarnings) {
    // Every 4 base64 characters give 3 bytes, so 48 times A decodes to 36 zero bytes, matching the
    // byteLength below without padding.
    const std::string zeros = "\"data:application/octet-stream;base64," + std::string(48, 'A') + "\"";
    // count and mode are pasted in as JSON text. The second primitive has no mode, which in glTF
    // means triangles, so when the first one is skipped the mesh still has something to convert.
    const auto model = [&](const std::string& count, const std::string& mode) {
        return "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":36,\"uri\":" + zeros +
               "}],\"bufferViews\":[{\"buffer\":0,\"byteLength\":36}],\"accessors\":[{\"bufferView\":0,"
               "\"componentType\":5126,\"count\":" + count + ",\"type\":\"VEC3\"}],\"meshes\":[{\"primitives\":["
               "{\"attributes\":{\"POSITION\":0},\"mode\":" + mode + "},{\"attributes\":{\"POSITION\":0}}]}],"
               "\"nodes\":[{\"mesh\":0}]}";
    };
    // ../x.bin does not exist either; the message must name its place outside the folder, not its
    // absence.
    WriteFile(dir_.File("up.gltf"), "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":36,\"uri\":\"../x.bin\"}]}");
    // A VEC3 of floats takes 12 bytes, so the 36 bytes hold 3 and a count of 4 would need 48.
    // points.gltf keeps the right count of 3 and differs in the mode, 0 for points.
    WriteFile(dir_.File("long.gltf"), model("4", "4"));
    WriteFile(dir_.File("points.gltf"), model("3", "0"));
    const std::string m = "meshmill-convert: ";
    const std::vector<Case> cases = {
        {"URI outside", "up.gltf out.pov", 1, m + "up.gltf: the URI ../x.bin lies outside the glTF file's folder\n",
         m + "up.gltf: Die URI ../x.bin liegt au\xC3\x9F" "erhalb des Ordners der glTF-Datei\n"},
        {"accessor past its buffer", "long.gltf out.pov", 1, m + "long.gltf: accessor 0 runs past the end of its buffer\n",
         m + "long.gltf: Accessor 0 reicht \xC3\xBC" "ber das Ende seines Puffers hinaus\n"},
        {"points skipped", "points.gltf out.pov", 0,
         m + "points.gltf: warning: mesh 0, primitive 0: points or lines (mode 0) skipped\n",
         m + "points.gltf: warning: Mesh 0, Primitiv 0: Punkte oder Linien (Modus 0) \xC3\xBC" "bersprungen\n"},
        {"standard input", "--from gltf - out.pov", 1,
         m + "standard input: a glTF file is read only by its name: its buffers and images lie beside it\n",
         m + "Standardeingabe: Eine glTF-Datei wird nur \xC3\xBC" "ber ihren Namen gelesen: Puffer und Bilder liegen neben "
             "ihr\n"},
    };
    for (const Case& c : cases) Check(c);
}

}  // namespace
