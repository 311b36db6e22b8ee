// The batch tool's pieces between its command line and its runs: the option table's word forms,
// the jobs built from the options, and the scene step.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/jobs.h"
#include "cli/options.h"
#include "cli/preview.h"
#include "cli/scene_step.h"
#include "support/temp_dir.h"

namespace {

using meshmill::cli::Arguments;
using meshmill::cli::Job;
using meshmill::cli::Options;
using meshmill::test::ReadFile;
using meshmill::test::TempDir;
using meshmill::test::WriteFile;

// The pointers lead into the caller's words, often a temporary, so the result must own its texts
// to be read after the call.
Arguments Parse(const std::vector<std::string>& words) {
    std::vector<const char*> argv{"meshmill-convert"};
    for (const std::string& word : words) argv.push_back(word.c_str());
    return meshmill::cli::ParseArguments(static_cast<int>(argv.size()), argv.data());
}

// The whole message is compared, so a change of wording shows here. -j=4 is read as -j with the
// joined value =4, hence a complaint about the number and not an unknown option. --manipx shows
// that a long name must match in full.
TEST(OptionTable, WordFormsOfNamesAndValues) {
    // A value follows "=" only after a long name that takes one, joined only after -j.
    const struct {
        std::vector<std::string> words;
        const char* problem;  // empty: accepted
    } cases[] = {
        {{"-j4", "-o", "d", "a"}, ""},
        {{"--jobs=4", "--output-dir=d", "a"}, ""},
        {{"-o=d", "a"}, "unknown option -o=d"},
        {{"-od", "a"}, "unknown option -od"},
        {{"--rotate=1", "a", "b"}, "unknown option --rotate=1"},
        {{"--color=1", "1", "1", "a", "b"}, "unknown option --color=1"},
        {{"--manipx", "a", "b"}, "unknown option --manipx"},
        {{"-j=4", "-o", "d", "a"}, "-j needs a number of threads, 1 or more"},
        {{"-o", "d", "a", "-j"}, "-j needs a number of threads, 1 or more"},
        {{"a", "b", "--manip"}, "--manip needs a text"},
        {{"a", "b", "--color", "1", "1"}, "--color needs three numbers R G B"},
        // Words that are no colour are more likely the file names it took.
        {{"--color", "red", "a", "b"}, "--color needs three numbers R G B, not 'red'"},
        {{"a", "b", "--from"}, "--from needs slp, stl, obj, ply, off, 3mf or gltf"},
        {{"--from=", "a", "b"}, "--from takes slp, stl, obj, ply, off, 3mf or gltf, not "},
        {{"--from", "STL", "a", "b"}, "--from takes slp, stl, obj, ply, off, 3mf or gltf, not STL"},
        {{"--preview=", "a", "b"}, "--preview needs a file name"},
        {{"--scene", "", "a", "b"}, "--scene needs a file name"},
        {{"--size", "2x2", "a", "b"}, "--size needs --scene or --preview"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const Arguments got = Parse(c.words);
        EXPECT_EQ(got.problem, c.problem);
        // An empty problem and the action Convert go together; a problem of any kind makes it
        // Usage.
        EXPECT_EQ(got.action, *c.problem ? Arguments::Action::Usage : Arguments::Action::Convert);
    }

    // Only the first = separates name and value, so the text is a=b. After -- words are names even
    // when they look like options, which is why --rotate ends up in names and the flag stays off.
    const Arguments values = Parse({"--manip=a=b", "--from", "stl", "--mesh2", "-j", "3", "--color", "1", "0", "1",
                                    "--", "--rotate", "-"});
    ASSERT_EQ(values.action, Arguments::Action::Convert) << values.problem;
    EXPECT_EQ(values.options.manipText, "a=b");
    // Compared by address: the parser must keep the entry that the lookup returns.
    EXPECT_EQ(values.options.from, meshmill::ReaderNamed("stl"));
    EXPECT_EQ(values.options.form, meshmill::WriterNamed("mesh2"));
    EXPECT_EQ(values.options.jobs, 3u);
    EXPECT_EQ(values.options.color, (std::vector<std::string>{"1", "0", "1"}));
    EXPECT_EQ(values.options.names, (std::vector<std::string>{"--rotate", "-"}));
    EXPECT_FALSE(values.options.rotate);
    // Without an option for the form, the first entry of the writers' list is the default, so the
    // order of that list matters.
    EXPECT_EQ(Parse({"a", "b"}).options.form, &meshmill::Writers().front());
    // Help and version end the reading at once, whatever follows.
    EXPECT_EQ(Parse({"-h", "--frobnicate"}).action, Arguments::Action::Help);
    // The first of the two words decides.
    EXPECT_EQ(Parse({"--version", "--help"}).action, Arguments::Action::Version);
}

TEST(OptionTable, HelpListsEveryEntryInItsColumns) {
    const std::string& help = meshmill::cli::HelpText();
    for (const auto& entry : meshmill::cli::OptionTable()) {
        SCOPED_TRACE(entry.name);
        // The newline and the two blanks tie the match to the start of a line, so a mention of the
        // option inside another description is not taken for its entry.
        const std::string start = "\n  " + entry.synopsis;
        const std::size_t at = help.find(start);
        ASSERT_NE(at, std::string::npos);
        // The description starts in column 18, on the synopsis's line when it leaves two blanks.
        const std::size_t description = help.find(entry.help.substr(0, entry.help.find('\n')), at);
        ASSERT_NE(description, std::string::npos);
        // Counts the characters between the last newline before the description and the
        // description itself. 17 of them put it in column 18, whether it shares the synopsis's
        // line or has its own.
        EXPECT_EQ(description - help.rfind('\n', description - 1) - 1, 17u);
    }
    // The indented synopsis is 16 characters long and would leave only one blank before column 18,
    // so its description moves to the next line.
    EXPECT_NE(help.find("  --preview FILE\n                 render"), std::string::npos);
}

class JobsTest : public ::testing::Test {
protected:
    // Options as -o with several inputs would give them: each name is an input and the outputs go
    // to the test's own folder.
    Options Many(std::vector<std::string> names) {
        Options o;
        o.outputDir = dir_.Path().string();
        o.names = std::move(names);
        return o;
    }
    TempDir dir_;
};

// Without --from the extension chooses the reader, in either case of letters, and a name with no
// extension is read as slp. None of these inputs exists, so building the jobs must not need to
// open them.
TEST_F(JobsTest, EachInputItsReaderAndOutput) {
    std::vector<Job> jobs;
    Options o = Many({"a.STL", "in/b.slp", "c"});
    ASSERT_EQ(BuildJobs(o, jobs), "");
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].options.format->name, "stl");
    EXPECT_EQ(jobs[1].options.format->name, "slp");
    EXPECT_EQ(jobs[2].options.format->name, "slp");
    // The input's folder is dropped: in/b.slp goes straight into the output folder. That is also
    // how inputs from different folders can collide.
    EXPECT_EQ(jobs[1].output, (dir_.Path() / "b.pov").string());
    EXPECT_EQ(jobs[1].prefix, "in/b.slp: ");
    EXPECT_EQ(jobs[0].options.stl.color.View(), "1,1,1");

    // A format named by the user overrides the extension, so a.STL becomes slp here too.
    o.from = meshmill::ReaderNamed("slp");
    o.form = meshmill::WriterNamed("mesh2");
    ASSERT_EQ(BuildJobs(o, jobs), "");
    for (const Job& job : jobs) {
        EXPECT_EQ(job.options.format->name, "slp");
        EXPECT_EQ(job.options.output.form->name, "mesh2");
    }

    Options one;
    // Without an output folder the two names are one input and one output, so they make a single
    // job. The vector still held three, so BuildJobs must replace its contents and not append.
    one.names = {"-", "-"};
    one.color = {"0.5", "1e0", ".25"};
    ASSERT_EQ(BuildJobs(one, jobs), "");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0].options.io.standardInput && jobs[0].options.io.standardOutput);
    EXPECT_EQ(jobs[0].prefix, "");
    // The colour words are joined as they were typed, not parsed and printed again: 1e0 and .25
    // keep their form.
    EXPECT_EQ(jobs[0].options.stl.color.View(), "0.5,1e0,.25");
}

// One Options object goes through the cases, so each is put right again before the next; otherwise
// an earlier problem could be reported in place of the expected one.
TEST_F(JobsTest, UsageProblems) {
    std::vector<Job> jobs;
    Options o;
    o.names = {"in.slp", "out.pov"};
    o.manipulate = true;
    // 253 is the longest text accepted; 254 further down is the first refused.
    o.manipText = std::string(253, 'x');
    EXPECT_EQ(BuildJobs(o, jobs), "");
    // Counted as the Windows-1252 bytes the line holds, not as UTF-8.
    o.manipText = std::string(126, 'x');
    // Each of these letters is two bytes in UTF-8 but one in Windows-1252: 126 + 127 = 253 just
    // fits, where the UTF-8 length of 380 would not.
    for (int i = 0; i < 127; ++i) o.manipText += "\xC3\xA4";
    EXPECT_EQ(BuildJobs(o, jobs), "");
    o.manipText = std::string(254, 'x');
    EXPECT_EQ(BuildJobs(o, jobs), "--manip text has 254 characters, at most 253 fit the line");
    // The text stays too long from here on. Its length counts only while manipulation is on.
    o.manipulate = false;

    // One word with two numbers in it must not pass as a component, although each part is a
    // number.
    o.color = {"1", "1 1", "1"};
    EXPECT_EQ(BuildJobs(o, jobs), "--color needs three numbers R G B, not '1 1'");
    o.color = {"1", "x", "1"};
    EXPECT_EQ(BuildJobs(o, jobs), "--color needs three numbers R G B, not 'x'");
    o.color = {"1", "1", "1"};

    o.scene = "in.slp";
    EXPECT_EQ(BuildJobs(o, jobs), "--scene names the input or the output file");
    o.scene.clear();

    // A missing folder is made with its parents; a file in its place is refused.
    Options missing = Many({"a.slp"});
    missing.outputDir = dir_.File("none/deeper/");
    // Building the jobs has an effect on the disk: the output folder is made here, before any
    // conversion runs. The slash at the end of its name must not be doubled in the output's path.
    EXPECT_EQ(BuildJobs(missing, jobs), "");
    EXPECT_TRUE(std::filesystem::is_directory(dir_.File("none/deeper")));
    EXPECT_EQ(jobs[0].output, dir_.File("none/deeper/a.pov"));
    WriteFile(dir_.File("plain"), "");
    missing.outputDir = dir_.File("plain");
    // The end of the message is the system's own text for the error.
    EXPECT_EQ(BuildJobs(missing, jobs), "-o " + dir_.File("plain") + ": cannot make the directory: Not a directory");
    // Two inputs of one base name would write one output.
    EXPECT_NE(BuildJobs(Many({"a.slp", "sub/a.stl"}), jobs), "");
}

// INPUT alone: the output beside it, the input's folder and base name with .pov.
TEST(OptionTable, OutputLeftOutIsBesideTheInput) {
    // Only the last extension of the file name is replaced. A dot in a folder's name does not
    // count, and a leading dot belongs to the name, so .hidden gains .pov and loses nothing.
    const std::pair<const char*, const char*> rows[] = {
        {"part.stl", "part.pov"}, {"parts/Gear.STL", "parts/Gear.pov"}, {"/a.b/c", "/a.b/c.pov"},
        {"dir/.hidden", "dir/.hidden.pov"}, {"two.dots.slp", "two.dots.pov"},
    };
    for (const auto& [input, output] : rows) {
        const Arguments a = Parse({"--rotate", input});
        ASSERT_EQ(a.action, Arguments::Action::Convert) << a.problem;
        EXPECT_EQ(a.options.names, (std::vector<std::string>{input, output}));
    }
    // Standard input has no name from which an output could be made.
    EXPECT_EQ(Parse({"-"}).problem, "OUTPUT is needed when INPUT is standard input");
    EXPECT_EQ(Parse({}).problem, "INPUT is needed");
    EXPECT_EQ(Parse({"--json", "a.stl", "-"}).problem, "--json prints on standard output: OUTPUT cannot be - with it");
    EXPECT_EQ(Parse({"--json", "--bounds", "a.stl"}).problem, "--json and --bounds exclude each other");
    // The message has a fixed order of names, whichever option came first on the command line.
    EXPECT_EQ(Parse({"--grid", "--json", "a.stl"}).problem, "--json and --grid exclude each other");
}

TEST_F(JobsTest, SceneClashes) {
    WriteFile(dir_.File("in.slp"), "");
    Options o;
    o.names = {dir_.File("in.slp"), dir_.File("out.pov")};
    EXPECT_EQ(meshmill::cli::SceneClash(o), "");
    // The folder sub does not exist. The paths must be compared after .. is resolved, without
    // needing the files or folders to be there.
    o.preview = dir_.File("sub/../out.pov");
    EXPECT_EQ(meshmill::cli::SceneClash(o), "--preview names the input or the output file");
    o.preview = dir_.File("p.png");
    o.scene = dir_.File("./p.png");
    EXPECT_EQ(meshmill::cli::SceneClash(o), "--scene and --preview name one file");
    o.scene = dir_.File("s.pov");
    EXPECT_EQ(meshmill::cli::SceneClash(o), "");
    // A scene takes in the output by its path, and standard output has none.
    o.names[1] = "-";
    EXPECT_EQ(meshmill::cli::SceneClash(o), "--scene and --preview need OUTPUT to be a file the scene can include");
}

// The scene step needs only the options and the result's name, so no conversion is run and neither
// in.slp nor out.pov is written.
TEST_F(JobsTest, SceneIncludesTheOutputFromItsOwnFolderOrSaysWhyNot) {
    std::filesystem::create_directory(dir_.Path() / "scenes");
    Options o;
    o.names = {dir_.File("in.slp"), dir_.File("out.pov")};
    o.scene = dir_.File("scenes/s.pov");
    meshmill::ConvertResult result;
    result.unitedName = "Out";
    EXPECT_EQ(meshmill::cli::SceneAndPreview(o, result), "");
    const std::string scene = ReadFile(o.scene);
    // The include path is relative to the scene's folder, not to the working directory, so the
    // scene in scenes must step up once.
    EXPECT_NE(scene.find("#include \"../out.pov\""), std::string::npos) << scene;
    // The capital letter matters: the include line says out.pov and cannot satisfy this search by
    // itself.
    EXPECT_NE(scene.find("Out"), std::string::npos);

    // The last argument is put in the include line as it stands, whatever output the options name.
    EXPECT_EQ(meshmill::cli::WriteSceneFile(o, dir_.File("s2.pov"), result, "model.pov"), "");
    EXPECT_NE(ReadFile(dir_.File("s2.pov")).find("#include \"model.pov\""), std::string::npos);

    // This folder is not made, unlike a missing one given with -o, so writing the scene has to
    // fail.
    o.scene = dir_.File("missing/s.pov");
    const std::string problem = meshmill::cli::SceneAndPreview(o, result);
    // Only the start and the end of the message are fixed; between them stands the reason. The end
    // tells the user that the converted file is there although the scene failed.
    EXPECT_EQ(problem.rfind("cannot write the scene " + o.scene + ": ", 0), 0u) << problem;
    EXPECT_TRUE(problem.ends_with(" (" + o.names[1] + " is written)")) << problem;

    o.scene = dir_.File("s.pov");
    // A control character in the output's name cannot go into an include line. The scene itself
    // lies in a folder that exists, so the path is the only reason to refuse.
    o.names[1] = dir_.File("a\x01b.pov");
    EXPECT_NE(meshmill::cli::SceneAndPreview(o, result).find("POV-Ray 3.7 cannot read the path"), std::string::npos);
}

}  // namespace

namespace {

// A picture cut short or of another kind is not taken for a finished rendering.
TEST(PictureCheck, SignatureAndEndOrSize) {
    using meshmill::cli::CompletePicture;
    using meshmill::cli::PictureFormatFor;
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8);
    // The closing chunk of a PNG: a zero length, its name and its checksum, 12 bytes in all. The
    // length is passed because the literal begins with zeros.
    const std::string iend("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    // A BMP has no end mark but keeps its own file size after the letters BM, low byte first: 0x3A
    // is 58. One byte less on disk means a picture cut short.
    std::string bmp = "BM" + std::string("\x3A\0\0\0", 4);  // 58 bytes
    struct Row {
        const char* name;
        // The first and last bytes of a picture, given apart from its total size, so no files have
        // to be made.
        std::string head, tail;
        std::uint64_t total;
        bool complete;
    } rows[] = {
        {"a.png", png, iend, 100, true},
        {"a.png", png, "IDAT", 100, false},
        {"a.png", "GIF89a", iend, 100, false},
        {"a.jpg", "\xFF\xD8\xFF", "\xFF\xD9", 100, true},
        {"a.jpeg", "\xFF\xD8\xFF", "\x00\x00", 100, false},
        {"a.bmp", bmp, "", 58, true},
        {"a.bmp", bmp, "", 57, false},
        {"a.ppm", "P6\n2 2\n255\n", "", 11 + 12, true},
        {"a.ppm", "P6\n2 2\n255\n", "", 11, false},
        {"a.tga", std::string("\0\0\2", 3), std::string("TRUEVISION-XFILE.\0", 18), 100, true},
        {"a.tga", std::string("\0\0\2", 3), "TRUEVISION", 100, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name + (" " + std::to_string(row.total)));
        const meshmill::cli::PictureFormat* format = PictureFormatFor(row.name);
        ASSERT_NE(format, nullptr);
        // The 2, 2 are the width and height. A PPM needs them, having neither end mark nor stored
        // size: its 11-byte header and 2 * 2 * 3 = 12 bytes of colour make 23, so 11 alone is
        // incomplete.
        EXPECT_EQ(CompletePicture(*format, row.head, row.tail, row.total, 2, 2), row.complete);
    }
    // Only the last extension of the file name counts, so neither a folder called dir.png nor an
    // inner .png makes a picture.
    for (const char* other : {"a.gif", "a", "dir.png/a", "a.png.txt"}) EXPECT_EQ(PictureFormatFor(other), nullptr) << other;
    EXPECT_EQ(PictureFormatFor("A.PnG")->letter, 'N');
}

}  // namespace
