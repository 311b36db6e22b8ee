// The images a model uses, copied beside the batch tool's output: their content checked, their
// names generated, the copies in place only with the output, and a model with images refused
// when the output is standard output.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/batch.h"
#include "cli/progress.h"
#include "cli/options.h"
#include "cli/report.h"
#include "cli/scene_step.h"
#include "cli/side_files.h"
#include "core/lines.h"
#include "core/mesh_sink.h"
#include "core/read/registry.h"
#include "support/png.h"
#include "support/temp_dir.h"

namespace meshmill::cli {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;
namespace fs = std::filesystem;

const std::string kPng = "\x89PNG\r\n\x1A\n" + std::string(24, 'p');
const std::string kJpeg = "\xFF\xD8\xFF\xE0" + std::string(30, 'j');

// The files of a folder, temporary ones too.
std::vector<std::string> Files(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SideFilesTest, BaseNamesArePlainAscii) {
    EXPECT_EQ(SideBaseName("out/part.pov"), "part");
    EXPECT_EQ(SideBaseName("m\xC3\xB6" "bel \"1\".pov"), "m__bel__1_");
    EXPECT_EQ(SideBaseName("dir/a-b_c.inc.pov"), "a-b_c_inc");
    EXPECT_EQ(SideBaseName(".pov"), "_pov");
    EXPECT_EQ(SideBaseName("dir/"), "model");
}

TEST(SideFilesTest, EachImageCopiedOnceUnderItsGeneratedNameAndInPlaceOnlyOnCommit) {
    TempDir dir;
    fs::create_directory(dir.Path() / "out");
    WriteFile(dir.File("wood.png"), kPng);
    WriteFile(dir.File("stone.jpeg"), kJpeg);
    fs::create_symlink("wood.png", dir.File("again.png"));
    // An image of the model's own where the first copy's name would be: it may be used further on,
    // so it is kept, and the name skipped until the model names that very file.
    WriteFile(dir.File("out/model_1.png"), kPng + "own");
    const std::vector<std::string> written{dir.File("out/model_2.png"), dir.File("out/model_1.png"),
                                           dir.File("out/model_3.jpg")};
    // The second run finds the first one's copies and takes them as they are.
    for (int run = 0; run < 2; ++run) {
        SideFiles sides(dir.File("out/model.pov"), false);
        const PlacedImage wood = sides.Place(dir.File("wood.png"));
        EXPECT_EQ(wood.name, "model_2.png");
        EXPECT_EQ(wood.kind, "png");
        EXPECT_EQ(sides.Place(dir.File("again.png")).name, "model_2.png");  // the same file by another name
        EXPECT_EQ(sides.Place(dir.File("out/model_1.png")).name, "model_1.png");
        const PlacedImage stone = sides.Place(dir.File("stone.jpeg"));
        EXPECT_EQ(stone.name, "model_3.jpg");
        EXPECT_EQ(stone.kind, "jpeg");
        // Nothing new but temporary files until the commit.
        for (const std::string& name : Files(dir.Path() / "out"))
            EXPECT_TRUE(name == "model_1.png" || name.ends_with(".tmp") || run == 1) << name;
        EXPECT_EQ(sides.Commit(), "");
        EXPECT_EQ(sides.Written(), written);
    }
    EXPECT_EQ(Files(dir.Path() / "out"), (std::vector<std::string>{"model_1.png", "model_2.png", "model_3.jpg"}));
    EXPECT_EQ(ReadFile(dir.File("out/model_1.png")), kPng + "own");
    EXPECT_EQ(ReadFile(dir.File("out/model_2.png")), kPng);
    EXPECT_EQ(ReadFile(dir.File("out/model_3.jpg")), kJpeg);
}

// An image held in memory (embedded in the model) follows a file's rules: its bytes checked, the
// names shared with the files' copies, an identical file already there taken, any other kept.
TEST(SideFilesTest, ImagesInMemoryAreCopiedUnderTheSameRules) {
    TempDir dir;
    fs::create_directory(dir.Path() / "out");
    WriteFile(dir.File("out/model_1.png"), kPng + "own");
    WriteFile(dir.File("out/model_1.jpg"), kJpeg);  // a copy of an earlier run
    WriteFile(dir.File("wood.png"), kPng + "wood");
    const auto png = std::make_shared<const std::string>(kPng);
    const auto jpeg = std::make_shared<const std::string>(kJpeg);
    {
        SideFiles sides(dir.File("out/model.pov"), false);
        const PlacedImage first = sides.PlaceBytes(png);
        EXPECT_EQ(first.name, "model_2.png");
        EXPECT_EQ(first.kind, "png");
        EXPECT_EQ(sides.PlaceBytes(png).name, "model_2.png");  // the same bytes again
        EXPECT_EQ(sides.PlaceBytes(jpeg).name, "model_1.jpg");  // one number per image, whatever its kind
        EXPECT_EQ(sides.Place(dir.File("wood.png")).name, "model_3.png");
        for (const std::string& text : {std::string("newmtl red\n"), std::string()}) {
            const PlacedImage refused = sides.PlaceBytes(std::make_shared<const std::string>(text));
            EXPECT_EQ(refused.name, "");
            EXPECT_EQ(refused.problem, "not an image POV-Ray reads: PNG, JPEG, TGA, PPM, TIFF, GIF, BMP, OpenEXR or HDR");
        }
        EXPECT_FALSE(fs::exists(dir.File("out/model_2.png")));  // only with the output
        EXPECT_EQ(sides.Commit(), "");
        EXPECT_EQ(sides.Written(), (std::vector<std::string>{dir.File("out/model_2.png"), dir.File("out/model_1.jpg"),
                                                            dir.File("out/model_3.png")}));
    }
    EXPECT_EQ(Files(dir.Path() / "out"),
              (std::vector<std::string>{"model_1.jpg", "model_1.png", "model_2.png", "model_3.png"}));
    EXPECT_EQ(ReadFile(dir.File("out/model_1.png")), kPng + "own");
    EXPECT_EQ(ReadFile(dir.File("out/model_2.png")), kPng);
    EXPECT_EQ(ReadFile(dir.File("out/model_1.jpg")), kJpeg);
    {
        // Uncommitted: nothing stays.
        SideFiles sides(dir.File("out/other.pov"), false);
        EXPECT_EQ(sides.PlaceBytes(png).name, "other_1.png");
    }
    EXPECT_FALSE(fs::exists(dir.File("out/other_1.png")));
    SideFiles toStandardOutput("-", true);
    EXPECT_THROW(toStandardOutput.PlaceBytes(png), ImagesNeedAFile);
}

TEST(SideFilesTest, WhatIsNoImageIsRefusedAndUncommittedCopiesLeaveNothing) {
    TempDir dir;
    fs::create_directory(dir.Path() / "out");
    fs::create_directory(dir.Path() / "folder.png");
    WriteFile(dir.File("notes.png"), "newmtl red\nKd 1 0 0\n");
    WriteFile(dir.File("empty.png"), "");
    WriteFile(dir.File("wood.png"), kPng);
    ASSERT_EQ(::mkfifo(dir.File("pipe.png").c_str(), 0600), 0);
    {
        SideFiles sides(dir.File("out/model.pov"), false);
        const struct {
            const char* file;
            const char* problem;
        } refused[] = {
            {"missing.png", "No such file or directory"},
            {"folder.png", "a folder"},
            {"pipe.png", "not a regular file"},
            {"notes.png", "not an image POV-Ray reads: PNG, JPEG, TGA, PPM, TIFF, GIF, BMP, OpenEXR or HDR"},
            {"empty.png", "not an image POV-Ray reads: PNG, JPEG, TGA, PPM, TIFF, GIF, BMP, OpenEXR or HDR"},
        };
        for (const auto& r : refused) {
            const PlacedImage placed = sides.Place(dir.File(r.file));
            EXPECT_EQ(placed.name, "") << r.file;
            EXPECT_EQ(placed.problem, r.problem) << r.file;
        }
        EXPECT_EQ(sides.Place(dir.File("wood.png")).name, "model_1.png");
        EXPECT_EQ(Files(dir.Path() / "out").size(), 1u);
    }
    // Never committed: the copy is gone.
    EXPECT_TRUE(Files(dir.Path() / "out").empty());
}

// A reader for the batch tool's run: the input's one line names an image, which one facet with
// UV shows.
void ReadImageLine(const ReadRun& run) {
    std::string image;
    run.input.ReadText(image);
    run.sink.BeginFile("test");
    Material material("1,1,1");
    material.Image = image;
    run.sink.DefineTexture(1, material);
    run.solid.Name = "square";
    run.sink.BeginSolid(run.solid);
    TFace face;
    face.Vertices[1] = {1, 0, 0};
    face.Vertices[2] = {0, 1, 0};
    face.Texture = 1;
    face.HasUv = true;
    run.sink.Facet(face);
    run.sink.EndSolid(run.solid);
    run.sink.EndFile();
}

const ReaderFormat kImageLineReader{
    "imageline", "image line", {"iml", "", ""}, [](std::string_view, std::uint64_t) -> std::uint64_t { return 1; },
    0, [](std::string_view, std::optional<std::uint64_t>) { return ContentFit::Possible; }, ReadImageLine,
    UpAxis::Kept, 0};

Job ImageJob(const TempDir& dir, const std::string& output) {
    Job job;
    job.input = dir.File("model.iml");
    job.output = output;
    job.options.format = &kImageLineReader;
    job.formatGiven = true;
    job.options.io.standardOutput = output == "-";
    return job;
}

TEST(SideFilesTest, TheBatchPutsTheCopiesBesideTheOutputAndReportsThem) {
    TempDir dir;
    fs::create_directory(dir.Path() / "out");
    WriteFile(dir.File("model.iml"), dir.File("wood.png") + "\n");
    WriteFile(dir.File("wood.png"), kPng);
    std::vector<Job> jobs{ImageJob(dir, dir.File("out/model.pov"))};
    std::FILE* err = std::tmpfile();
    StderrLines lines(err, false);
    EXPECT_EQ(RunJobs(jobs, 1, lines), 0u);
    EXPECT_TRUE(jobs[0].warnings.empty());
    EXPECT_EQ(jobs[0].sideFiles, std::vector<std::string>{dir.File("out/model_1.png")});
    EXPECT_EQ(ReadFile(dir.File("out/model_1.png")), kPng);
    const std::string pov = ReadFile(dir.File("out/model.pov"));
    EXPECT_NE(pov.find("concat(Model_Path, \"model_1.png\")"), std::string::npos);
    // The model's own path is only read, never written.
    EXPECT_EQ(pov.find(dir.File("wood.png")), std::string::npos);
    const auto report = nlohmann::json::parse(JsonReport(jobs[0]));
    EXPECT_EQ(report["side_files"], nlohmann::json::array({dir.File("out/model_1.png")}));
    std::fclose(err);
}

// POV-Ray finds the copies from the scene of --scene, by Model_Path, and from --preview's own.
TEST(SideFilesTest, TheScenesFindTheCopies) {
    if (std::string(MESHMILL_POVRAY_EXE).empty()) GTEST_SKIP() << "POV-Ray was not found";
    TempDir dir;
    fs::create_directory(dir.Path() / "out");
    WriteFile(dir.File("model.iml"), dir.File("wood.png") + "\n");
    WriteFile(dir.File("wood.png"), test::Png(1, 1, {{200, 100, 50}}));
    std::vector<Job> jobs{ImageJob(dir, dir.File("out/model.pov"))};
    jobs[0].options.scene.corners = true;
    std::FILE* err = std::tmpfile();
    StderrLines lines(err, false);
    ASSERT_EQ(RunJobs(jobs, 1, lines), 0u);
    std::fclose(err);
    Options o;
    o.names = {jobs[0].input, jobs[0].output};
    o.width = 8;
    o.height = 6;
    for (const bool scene : {true, false}) {
        SCOPED_TRACE(scene ? "--scene" : "--preview alone");
        o.scene = scene ? dir.File("scene.pov") : "";
        o.preview = dir.File("preview.png");
        EXPECT_EQ(SceneAndPreview(o, jobs[0].result, jobs[0].sideFiles), "");
        EXPECT_TRUE(fs::exists(o.preview));
        fs::remove(o.preview);
    }
    EXPECT_NE(ReadFile(dir.File("scene.pov")).find("#declare Model_Path = \"out/\";\r\n#include \"out/model.pov\""),
              std::string::npos);
    // Without the images the same scene fails: POV-Ray looks where Model_Path says.
    fs::remove(dir.File("out/model_1.png"));
    o.scene = dir.File("scene.pov");
    EXPECT_NE(SceneAndPreview(o, jobs[0].result, jobs[0].sideFiles), "");
}

TEST(SideFilesTest, AModelWithImagesToStandardOutputIsAUsageError) {
    TempDir dir;
    WriteFile(dir.File("model.iml"), dir.File("wood.png") + "\n");
    WriteFile(dir.File("wood.png"), kPng);
    std::vector<Job> jobs{ImageJob(dir, "-")};
    std::FILE* err = std::tmpfile();
    StderrLines lines(err, false);
    // Its header goes out before the first image is asked for; it is sent to nowhere here.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(null, 0);
    ::dup2(null, STDOUT_FILENO);
    const std::size_t failed = RunJobs(jobs, 1, lines);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(null);
    EXPECT_EQ(failed, 1u);
    EXPECT_EQ(jobs[0].errorKind, "usage");
    EXPECT_EQ(jobs[0].errorMessage,
              dir.File("model.iml") + ": the model uses images, which are copied beside OUTPUT: OUTPUT must be a file, not -");
    EXPECT_EQ(Files(dir.Path()), (std::vector<std::string>{"model.iml", "wood.png"}));
    std::fclose(err);
}

}  // namespace
}  // namespace meshmill::cli
