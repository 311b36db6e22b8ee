// meshmill-convert as scripts see it: exit codes, standard error, bounds, locale.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/wait.h>

#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace {

using meshmill::test::kCube;
using meshmill::test::ReadFile;
using meshmill::test::TempDir;
using meshmill::test::WriteFile;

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

// A coordinate POV-Ray would read as infinite is converted, with one warning line for its solid.
TEST_F(CliTest, CoordinateBeyondPovRaysRangeIsAWarning) {
    std::string input = kCube;
    input.replace(input.find("vertex 1.0"), 10, "vertex -1E400");
    WriteFile(dir_.File("in.slp"), input);
    RunResult r = Convert(In() + " " + Out());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "meshmill-convert: " + dir_.File("in.slp") +
                         ": warning: solid 'Cube': a coordinate lies outside POV-Ray's number range\n");
    EXPECT_NE(ReadFile(dir_.File("out.pov")).find("triangle { < -1E400, 2.0000"), std::string::npos);
}

TEST_F(CliTest, VerboseShowsEveryStatus) {
    RunResult r = Convert("--verbose " + In() + " " + Out());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "converting \nconverting Cube\nconverting Cube\nconverting ready\n");
}

TEST_F(CliTest, GridAsTheWindowShowsIt) {
    EXPECT_EQ(Convert("--grid " + In() + " " + Out()).out, "Min 0.000 -0.250 0.000\nMax 10.000 20.000 30.000\n");
    // Rotated, each row is the image of its own point: (x, y, z) becomes (x, z, -y).
    EXPECT_EQ(Convert("--rotate --grid " + In() + " " + Out()).out,
              "Min 0.000 0.000 0.250\nMax 10.000 30.000 -20.000\n");
    // The user's separator on screen, the point in the file.
    RunResult german = Convert("--grid " + In() + " " + Out(), "LC_ALL=de_DE.UTF-8");
    EXPECT_EQ(german.out, "Min 0,000 -0,250 0,000\nMax 10,000 20,000 30,000\n");
    EXPECT_NE(ReadFile(dir_.File("out.pov")).find("< 4.5000, -0.2500, 0.0000 >"), std::string::npos);
    EXPECT_EQ(Convert("--y-up --grid " + In() + " " + Out()).out, "Min 0.000 0.000 -0.250\nMax 10.000 30.000 20.000\n");
    // A render file told its up axis is turned like a mesh file, each row as its corners were.
    EXPECT_EQ(Convert("--up y --grid " + In() + " " + Out()).out, "Min 0.000 -0.250 0.000\nMax 10.000 20.000 -30.000\n");
    EXPECT_EQ(Convert("--up z --grid " + In() + " " + Out()).out, "Min 0.000 0.000 -0.250\nMax 10.000 30.000 20.000\n");
}

// The box of the corners as the file places them: no normals, no floor at 1000, Min <= Max after
// a turn, the output's number text whatever the locale.
TEST_F(CliTest, BoundsAreTheBoxOfTheCornersWritten) {
    WriteFile(dir_.File("far.stl"),
              "solid far\nfacet normal 0 0 1\nouter loop\nvertex 2000 2500 2999.99995\nvertex 3000 2000.5 2000\n"
              "vertex 2500 3000 2100\nendloop\nendfacet\nendsolid far\n");
    const std::string far = "'" + dir_.File("far.stl") + "' " + Out();
    struct Row {
        const char* options;
        std::string out;
    };
    const Row rows[] = {
        {"--keep-axes", "Min 2000.0000 2000.5000 2000.0000\nMax 3000.0000 3000.0000 3000.0000\n"},
        {"--rotate", "Min 2000.0000 2000.0000 -3000.0000\nMax 3000.0000 3000.0000 -2000.5000\n"},
        {"--y-up", "Min 2000.0000 2000.0000 2000.5000\nMax 3000.0000 3000.0000 3000.0000\n"},
        // STL is z up: upright by default, Y and Z exchanged; told y is up, Z is negated.
        {"", "Min 2000.0000 2000.0000 2000.5000\nMax 3000.0000 3000.0000 3000.0000\n"},
        {"--up y", "Min 2000.0000 2000.5000 -3000.0000\nMax 3000.0000 3000.0000 -2000.0000\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.options);
        for (const char* locale : {"LC_ALL=C.UTF-8", "LC_ALL=de_DE.UTF-8"}) {
            RunResult r = Convert(std::string(row.options) + " --bounds " + far, locale);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, row.out) << locale;
        }
    }
    // The numbers are the file's: the render cube's corners without its normals.
    EXPECT_EQ(Convert("--bounds " + In() + " " + Out()).out, "Min 1.0000 -0.2500 0.0000\nMax 10.0000 20.0000 30.0000\n");
    // A bound of 0 turned by the rotation is written 0.0000, not -0.0000.
    EXPECT_EQ(Convert("--rotate --bounds " + In() + " " + Out()).out,
              "Min 1.0000 0.0000 -20.0000\nMax 10.0000 30.0000 0.2500\n");
}

// One object per input, in the order given, read back by a JSON library: a success with its
// counts and box, a failure with its error; a warning is in the report and on standard error.
TEST_F(CliTest, JsonReportsEveryInput) {
    // Two facets, the second with its corners on one line.
    WriteFile(dir_.File("flat.stl"),
              "solid flat\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
              "endfacet\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 1 1\nvertex 2 2 2\nendloop\n"
              "endfacet\nendsolid flat\n");
    WriteFile(dir_.File("bad.stl"), "solid bad\nfacet normal 0 0 1\nouter loop\nvertex 0 0 O\n");
    std::string far = kCube;
    far.replace(far.find("vertex 1.0"), 10, "vertex -1E400");
    WriteFile(dir_.File("far.slp"), far);
    std::filesystem::create_directory(dir_.File("out"));
    RunResult r = Convert("--json -j 1 -o '" + dir_.File("out") + "' '" + dir_.File("flat.stl") + "' '" +
                          dir_.File("bad.stl") + "' '" + dir_.File("far.slp") + "'");
    EXPECT_EQ(r.status, 1);
    std::vector<nlohmann::json> reports;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) reports.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(reports.size(), 3u) << r.out;

    const nlohmann::json& flat = reports[0];
    EXPECT_EQ(flat["input"], dir_.File("flat.stl"));
    EXPECT_EQ(flat["format"], "stl");
    EXPECT_EQ(flat["success"], true);
    EXPECT_EQ(flat["solids"], 1);
    EXPECT_EQ(flat["triangles"], 2);
    EXPECT_EQ(flat["zero_area_triangles"], 1);
    EXPECT_EQ(flat["box"]["min"], nlohmann::json::parse("[0, 0, 0]"));
    EXPECT_EQ(flat["box"]["max"], nlohmann::json::parse("[2, 2, 2]"));
    EXPECT_EQ(flat["output"], dir_.File("out/flat.pov"));
    EXPECT_EQ(flat["bytes"], std::filesystem::file_size(dir_.File("out/flat.pov")));
    EXPECT_TRUE(flat["seconds"].is_number());
    EXPECT_EQ(flat["warnings"], nlohmann::json::array());

    const nlohmann::json& bad = reports[1];
    EXPECT_EQ(bad["success"], false);
    EXPECT_EQ(bad["error"]["kind"], "convert");
    EXPECT_NE(bad["error"]["message"].get<std::string>().find("'O'"), std::string::npos) << bad;
    EXPECT_FALSE(bad.contains("triangles"));

    const nlohmann::json& warned = reports[2];
    EXPECT_EQ(warned["success"], true);
    EXPECT_EQ(warned["format"], "slp");
    ASSERT_EQ(warned["warnings"].size(), 1u);
    EXPECT_NE(r.err.find(": warning: " + warned["warnings"][0].get<std::string>() + "\n"), std::string::npos) << r.err;
}

// A warning keeps the status 0 unless --strict; the file is written either way.
TEST_F(CliTest, StrictMakesAWarningAFailure) {
    std::string input = kCube;
    input.replace(input.find("vertex 1.0"), 10, "vertex -1E400");
    WriteFile(dir_.File("in.slp"), input);
    for (const auto& [options, status] : {std::pair("", 0), std::pair("--strict ", 1)}) {
        SCOPED_TRACE(options);
        std::filesystem::remove(dir_.File("out.pov"));
        RunResult r = Convert(std::string(options) + In() + " " + Out());
        EXPECT_EQ(r.status, status);
        EXPECT_NE(r.err.find(": warning: "), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(dir_.File("out.pov")));
    }
    // Without a warning, --strict changes nothing.
    WriteFile(dir_.File("in.slp"), kCube);
    EXPECT_EQ(Convert("--strict " + In() + " " + Out()).status, 0);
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

// A picture that shows more than the sky and floor: a PNG of the size asked for.
bool IsPicture(const std::string& file, const std::string& size) {
    return std::system(("test \"$(identify -format %wx%h '" + file + "' 2>/dev/null)\" = " + size).c_str()) == 0;
}

TEST_F(CliTest, PreviewTakesNothingFromTheScenesFolder) {
    // A povray.ini whose header would leave a marker, and a povray of the folder's own that would
    // leave another; the tool starts in the test's folder, not the scene's.
    const std::string s = dir_.File("s");
    std::filesystem::create_directory(s);
    WriteFile(s + "/povray.ini", "Include_Header=hdr.inc\n");
    WriteFile(s + "/hdr.inc", "#fopen Marker \"header_ran\" write\n#fclose Marker\n#debug \"header ran\\n\"\n");
    WriteFile(s + "/povray", "#!/bin/sh\ntouch fake_ran\nexit 1\n");
    std::filesystem::permissions(s + "/povray", std::filesystem::perms::owner_all);
    for (const char* path : {".:/usr/bin:/bin", ":/usr/bin:/bin", "s:/usr/bin:/bin", "/usr/bin:/bin"}) {
        SCOPED_TRACE(path);
        RunResult r = Shell(std::string("PATH=") + path + " \"$T\" --scene s/scene.pov --preview p.png --size 64x48 in.slp s/out.pov");
        if (std::string_view(path).starts_with("s:")) {
            // A relative entry is the tool's own start folder's: s/povray is found there and run.
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("povray failed with exit status 1"), std::string::npos) << r.err;
            EXPECT_TRUE(std::filesystem::exists(s + "/fake_ran"));
            std::filesystem::remove(s + "/fake_ran");
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(IsPicture(dir_.File("p.png"), "64x48"));
        EXPECT_FALSE(std::filesystem::exists(s + "/fake_ran"));
        EXPECT_FALSE(std::filesystem::exists(s + "/header_ran"));
    }
}

TEST_F(CliTest, PreviewOnAFullDiskKeepsTheOldPicture) {
    std::string old(20000, 'k');
    WriteFile(dir_.File("keep.png"), old);
    std::filesystem::permissions(dir_.File("keep.png"), std::filesystem::perms(0640));
    // 8 KiB of file size: room for the converted file, the scene and POV-Ray's log, not the
    // picture, which reaches the tool through a pipe.
    RunResult r = Shell("ulimit -f 16; \"$T\" --preview keep.png in.slp out.pov");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "meshmill-convert: no preview: cannot write the picture keep.png: the disk is full: File too large "
                     "(out.pov is written)\n");
    EXPECT_EQ(ReadFile(dir_.File("keep.png")), old);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 5u) << "in.slp, out.pov, keep.png, stdout, stderr: no temporary file left";

    // Without the limit the picture replaces the old one and keeps its permission bits.
    r = Shell("\"$T\" --preview keep.png in.slp out.pov");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(IsPicture(dir_.File("keep.png"), "640x480"));
    EXPECT_EQ(std::filesystem::status(dir_.File("keep.png")).permissions(), std::filesystem::perms(0640));
}

// The picture's format is its extension's, in any case; POV-Ray writes JPEG and OpenEXR only
// into files, the others into the pipe. ImageMagick names what it reads; it reads no OpenEXR,
// so that one is known by its signature.
TEST_F(CliTest, PreviewFormatByExtension) {
    const std::pair<const char*, const char*> rows[] = {
        {"p.png", "PNG"}, {"p.jpg", "JPEG"}, {"p.JPEG", "JPEG"}, {"p.tga", "TGA"},
        {"p.ppm", "PPM"}, {"p.bmp", "BMP3"}, {"p.hdr", "HDR"}, {"p.exr", ""},
    };
    for (const auto& [name, kind] : rows) {
        SCOPED_TRACE(name);
        const std::string picture = dir_.File(name);
        RunResult r = Convert("--preview '" + picture + "' --size 32x24 " + In() + " " + Out());
        EXPECT_EQ(r.status, 0) << r.err;
        if (*kind != '\0') {
            EXPECT_EQ(std::system(("test \"$(identify -format '%m %wx%h' '" + picture + "' 2>/dev/null)\" = '" + kind +
                                   " 32x24'").c_str()),
                      0);
        } else {
            EXPECT_EQ(ReadFile(picture).substr(0, 4), std::string("\x76\x2F\x31\x01", 4));
        }
    }
    std::filesystem::remove(dir_.File("out.pov"));
    RunResult r = Convert("--preview '" + dir_.File("p.gif") + "' " + In() + " " + Out());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "meshmill-convert: --preview " + dir_.File("p.gif") +
                                                      ": the picture's name must end in .png, .jpg, .jpeg, .tga, "
                                                      ".ppm, .bmp, .exr or .hdr");
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out.pov")));
}

TEST_F(CliTest, PreviewOfASceneFarDown) {
    std::string deep = dir_.Path().string();
    for (int i = 0; i < 6; ++i) deep += "/" + std::string(50, static_cast<char>('a' + i));
    std::filesystem::create_directories(deep);
    ASSERT_GT(deep.size(), 300u);
    RunResult r = Convert("--scene '" + deep + "/scene.pov' --preview '" + deep + "/p.png' --size 64x48 " + In() + " '" +
                          deep + "/out.pov'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(IsPicture(deep + "/p.png", "64x48"));
}

TEST_F(CliTest, PreviewAndSceneWithOddFolderNames) {
    struct Row {
        const char* folder;
        bool sceneIncludes;  // whether a scene outside the folder can #include the file inside it
    } rows[] = {{"back\\slash", true}, {"quo\"te", true}, {"bl ank", true}, {"\xC3\xBC" "ber", false},
                {"tab\there", true}, {"ctl\x01" "x", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.folder);
        const std::string folder = dir_.File(row.folder);
        std::filesystem::create_directory(folder);
        const std::string out = " '" + folder + "/out.pov'";
        // The scene outside, the file inside: the include names the folder.
        RunResult r = Convert("--scene '" + dir_.File("scene.pov") + "' --preview '" + folder + "/p.png' --size 64x48 " +
                              In() + out);
        if (row.sceneIncludes) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(IsPicture(folder + "/p.png", "64x48"));
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "meshmill-convert: cannot write the scene " + dir_.File("scene.pov") +
                                 ": POV-Ray 3.7 cannot read the path " + row.folder +
                                 "/out.pov back from an #include (it allows no control or non-ASCII bytes, no "
                                 "backslash before a quote or at the end, and 255 characters at most) (" +
                                 folder + "/out.pov is written)\n");
        }
        // The scene inside too, under a name of the same kind; and a preview of its own.
        const std::string scene = folder + "/" + row.folder + ".pov";
        r = Convert("--scene '" + scene + "' --preview '" + folder + "/q.png' --size 64x48 " + In() + out);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(IsPicture(folder + "/q.png", "64x48"));
        r = Convert("--preview '" + folder + "/r.png' --size 64x48 " + In() + out);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(IsPicture(folder + "/r.png", "64x48"));
    }
}

TEST_F(CliTest, SceneThatCannotBeWrittenSaysSo) {
    // A folder that is a file stops a write also for root.
    RunResult r = Convert("--scene '" + dir_.File("in.slp") + "/scene.pov' " + In() + " " + Out());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("meshmill-convert: cannot write the scene " + dir_.File("in.slp") + "/scene.pov: ")) << r.err;
    EXPECT_TRUE(r.err.ends_with(" (" + dir_.File("out.pov") + " is written)\n")) << r.err;
    EXPECT_NE(ReadFile(dir_.File("out.pov")).find("triangle"), std::string::npos);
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

TEST_F(CliTest, FailuresNameTheFileAndTheCause) {
    WriteFile(dir_.File("out.pov"), "precious");
    RunResult missing = Convert("'" + dir_.File("missing.slp") + "' " + Out());
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "meshmill-convert: " + dir_.File("missing.slp") + ": No such file or directory\n");
    EXPECT_EQ(ReadFile(dir_.File("out.pov")), "precious");

    WriteFile(dir_.File("in.slp"), "solid A\r\ncolor 1 2 3\r\nfacet\r\n normal 1,5 0.0 0.0\r\n");
    RunResult bad = Convert(In() + " " + Out());
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "meshmill-convert: " + dir_.File("in.slp") + ":4: '1,5' is not a valid number\n");
}

TEST_F(CliTest, AnOutputThatCannotBeOpenedIsNamed) {
    // A name component longer than 255 bytes and a missing folder, in both forms.
    const std::string tooLong = dir_.File(std::string(256, 'o') + ".pov");
    const std::string noFolder = dir_.File("missing/out.pov");
    const std::pair<std::string, std::string> rows[] = {
        {tooLong, "File name too long"},
        {noFolder, "the folder " + dir_.File("missing") + " does not exist"},
    };
    for (const auto& [output, cause] : rows) {
        SCOPED_TRACE(output.substr(0, 80));
        RunResult r = Convert(In() + " '" + output + "'");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("meshmill-convert: " + output + ": ", 0), 0u) << r.err;
    }
    EXPECT_EQ(Convert(In() + " '" + tooLong + "'").err, "meshmill-convert: " + tooLong + ": File name too long\n");
    EXPECT_EQ(Convert(In() + " '" + noFolder + "'").err,
              "meshmill-convert: " + noFolder + ": the folder " + dir_.File("missing") + " does not exist\n");
    // With -o the output's name comes from an input whose own name is short enough.
    const std::string input = dir_.File(std::string(252, 'i'));
    WriteFile(input, kCube);
    std::filesystem::create_directory(dir_.File("out"));
    RunResult many = Convert("--from slp -o '" + dir_.File("out") + "' '" + input + "' " + In());
    EXPECT_EQ(many.status, 1);
    EXPECT_EQ(many.err, "meshmill-convert: " + dir_.File("out/" + std::string(252, 'i') + ".pov") +
                            ": File name too long\n");
    EXPECT_TRUE(std::filesystem::exists(dir_.File("out/in.pov")));
}

TEST_F(CliTest, UsageErrors) {
    for (const char* args : {"", "-", "a b c", "--frobnicate a b", "--manip", "--y-up --rotate a b",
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
    for (const char* args : {"--from dxf a b", "--color 1 1", "--color 1 x 1 a b", "--color '1 1' 1 1 a b",
                             "--crease 200 a b", "--crease 1,5 a b", "-j 0 -o . a", "-o", "-o ."}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(Convert(args).status, 2);
    }
}

const char* const kTriangleStl =
    "solid part\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"
    "endsolid part\n";

// INPUT alone writes NAME.pov beside it.
TEST_F(CliTest, OutputLeftOutIsBesideTheInput) {
    WriteFile(dir_.File("part.stl"), kTriangleStl);
    RunResult r = Convert("'" + dir_.File("part.stl") + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ReadFile(dir_.File("part.pov")).find("triangle { < 0.0000, 0.0000, 0.0000 >"), std::string::npos);
}

TEST_F(CliTest, StlByNameOrByOption) {
    WriteFile(dir_.File("part.STL"), kTriangleStl);
    RunResult r = Convert("--color 0.5 0.25 1e0 --bounds '" + dir_.File("part.STL") + "' " + Out());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Min 0.0000 0.0000 0.0000\nMax 1.0000 0.0000 1.0000\n");
    std::string out = ReadFile(dir_.File("out.pov"));
    EXPECT_EQ(out.rfind("// converted from STL data by Meshmill\r\n", 0), 0u);
    EXPECT_NE(out.find("\r\n  pigment {color rgb < 0.5,0.25,1e0 >}\r\n"), std::string::npos);

    WriteFile(dir_.File("part.txt"), kTriangleStl);
    EXPECT_EQ(Convert("--from stl '" + dir_.File("part.txt") + "' " + Out()).status, 0);
    EXPECT_NE(ReadFile(dir_.File("out.pov")).find("    triangle { < 0.0000, 0.0000, 0.0000 >"), std::string::npos);
    // Any other name: the content tells, STL's facet lines carrying their normals.
    EXPECT_EQ(Convert("'" + dir_.File("part.txt") + "' " + Out()).status, 0);
    EXPECT_EQ(ReadFile(dir_.File("out.pov")).rfind("// converted from STL data by Meshmill\r\n", 0), 0u);
    WriteFile(dir_.File("cube.txt"), kCube);
    EXPECT_EQ(Convert("'" + dir_.File("cube.txt") + "' " + Out()).status, 0);
    EXPECT_EQ(ReadFile(dir_.File("out.pov")).rfind("// converted from render data by Meshmill\r\n", 0), 0u);

    // Bytes after the counted facets, fewer than a facet: converted, with a warning.
    WriteFile(dir_.File("padded.stl"), std::string(80, '\0') + std::string("\1\0\0\0", 4) + std::string(60, '\0'));
    r = Convert("'" + dir_.File("padded.stl") + "' " + Out());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "meshmill-convert: " + dir_.File("padded.stl") + ": warning: 10 bytes after the last facet ignored\n");
}

TEST_F(CliTest, ManyFilesGoOnPastABadOne) {
    std::filesystem::create_directory(dir_.File("out"));
    WriteFile(dir_.File("good.stl"), kTriangleStl);
    WriteFile(dir_.File("bad.stl"), "solid bad\nfacet normal 0 0 1\nouter loop\nvertex 0 0 O\n");
    const std::string files = "'" + dir_.File("good.stl") + "' '" + dir_.File("bad.stl") + "' " + In();
    RunResult r = Convert("--grid -j 2 -o '" + dir_.File("out") + "' " + files);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "meshmill-convert: " + dir_.File("bad.stl") + ":4: 'O' is not a valid number\n");
    // Bounds of the files that were converted, in the order given, each named.
    EXPECT_EQ(r.out, dir_.File("good.stl") + ": Min 0.000 0.000 0.000\n" + dir_.File("good.stl") +
                         ": Max 1.000 0.000 1.000\n" + In().substr(1, In().size() - 2) +
                         ": Min 0.000 -0.250 0.000\n" + In().substr(1, In().size() - 2) +
                         ": Max 10.000 20.000 30.000\n");
    // Each output is what the single-file form writes; the bad one is not written at all.
    const std::string fromMany[] = {ReadFile(dir_.File("out/good.pov")), ReadFile(dir_.File("out/in.pov"))};
    EXPECT_EQ(Convert("'" + dir_.File("good.stl") + "' " + Out()).status, 0);
    EXPECT_EQ(fromMany[0], ReadFile(dir_.File("out.pov")));
    EXPECT_EQ(Convert(In() + " " + Out()).status, 0);
    EXPECT_EQ(fromMany[1], ReadFile(dir_.File("out.pov")));
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out/bad.pov")));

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
    // A missing folder is made, with its parents.
    EXPECT_EQ(Convert("-o '" + dir_.File("missing/deeper") + "' " + In()).status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir_.File("missing/deeper/in.pov")));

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
    for (const std::string output : {"/dev/stdout", "-"}) {
        SCOPED_TRACE(output);
        RunResult r = Shell("{ \"$T\" in.slp " + output + "; echo $? > status; } | head -c 10 > /dev/null");
        EXPECT_EQ(ReadFile(dir_.File("status")), "1\n");
        EXPECT_EQ(r.err, "meshmill-convert: " + (output == "-" ? "standard output" : output) + ": Broken pipe\n");
    }
}

TEST_F(CliTest, FileSizeLimitIsAFullDisk) {
    WriteBigInput();
    RunResult r = Shell("ulimit -f 8; \"$T\" in.slp out.pov");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "meshmill-convert: out.pov: File too large\n");
    // Neither the cut output nor its temporary file is left.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out.pov")));
    EXPECT_EQ(Shell("ls -A | grep -c meshmill-").out, "0\n");
}

TEST_F(CliTest, StandardStreamsByDashAndBoundsKeptOutOfTheFile) {
    ASSERT_EQ(Convert(In() + " " + Out()).status, 0);
    const std::string expected = ReadFile(dir_.File("out.pov"));
    const std::string bounds = "Min 1.0000 -0.2500 0.0000\nMax 10.0000 20.0000 30.0000\n";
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
    EXPECT_EQ(same.err, "meshmill-convert: standard output: is the input file too; the output would destroy it\n");
    EXPECT_EQ(ReadFile(dir_.File("in.slp")), kCube);
}

TEST_F(CliTest, ControlCharactersAreEscapedOnATerminalOnly) {
    WriteFile(dir_.File("in.slp"), std::string("solid \x1b]0;title\x07\xC2\x9B" "2J\r\ncolor 1 2 3\r\n") +
                                       std::string(kCube).substr(std::string(kCube).find("facet")));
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
        {"\"$T\" --bounds in.slp - > /dev/full", "meshmill-convert: standard output: No space left on device\n"},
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
