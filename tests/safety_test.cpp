// meshmill-convert and the user's files: no silent success on a file it cannot read, no file lost
// to swapped arguments, a failure or a signal.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using meshmill::test::kCube;
using meshmill::test::ReadFile;
using meshmill::test::TempDir;
using meshmill::test::WriteFile;

const char* const kStl =
    "solid part\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"
    "endsolid part\n";

struct RunResult {
    int status;
    std::string err;
};

class SafetyTest : public ::testing::Test {
protected:
    RunResult Run(const std::string& args) {
        const std::string command = "cd '" + dir_.Path().string() + "' && env -u LANG -u LC_NUMERIC LC_ALL=C.UTF-8 '" +
                                    MESHMILL_CONVERT_EXE "' " + args + " > stdout 2> stderr < /dev/null";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(dir_.File("stderr"))};
    }
    // The temporary files of unfinished outputs left in folder.
    std::vector<std::string> Temporaries(const std::string& folder = {}) const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder.empty() ? dir_.Path() : fs::path(dir_.File(folder))))
            if (entry.path().filename().string().starts_with(".meshmill-")) found.push_back(entry.path().string());
        return found;
    }
    static unsigned Mode(const std::string& name) { return static_cast<unsigned>(fs::status(name).permissions()); }

    TempDir dir_;
};

// The output is written under a temporary name and renamed; the declared union is still named
// after the output, the same in every run.
TEST_F(SafetyTest, DeclaredUnionIsNamedAfterTheOutputNotItsTemporaryFile) {
    WriteFile(dir_.File("part.stl"), kStl);
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(Run("--declare part.stl Gear.pov").status, 0);
        const std::string pov = ReadFile(dir_.File("Gear.pov"));
        EXPECT_NE(pov.find("\r\n#declare Gear = object { Part }\r\n"), std::string::npos) << pov;
        EXPECT_EQ(pov.find("Meshmill_"), std::string::npos) << pov;
    }
}

TEST_F(SafetyTest, FilesOfOtherKindsAndFilesWithoutAMeshAreRefused) {
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const std::string zip = std::string("PK\3\4\24\0\0\0\10\0", 10) + std::string(20, '\0');
    const struct {
        const char* file;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"tri.gltf", "{\n  \"asset\": {\"version\": \"2.0\"}\n}\n", "no solid found (read as glTF)"},
        {"a.zip", zip, "a ZIP archive, not a mesh file"},
        // The model's name makes it 3MF, whose reader finds no archive; without it, a 3MF name is no help.
        {"m.3mf", zip + "3D/3dmodel.model", "not a valid 3MF package (ZIP): Not a zip archive"},
        {"m.zip", zip + "3D/3dmodel.model", "not a valid 3MF package (ZIP): Not a zip archive"},
        {"empty.3mf", zip, "a ZIP archive, not a mesh file"},
        {"p.png", png, "a PNG image, not a mesh file"},
        // A signature no text file starts with outweighs the name.
        {"p.slp", png, "a PNG image, not a mesh file"},
        {"p.jpg", "\xFF\xD8\xFF\xE0\0\x10JFIF", "a JPEG image, not a mesh file"},
        {"empty.dat", "", "an empty file, not a mesh file"},
        {"notes.txt", "shopping list\r\n", "not a mesh file Meshmill reads (Render .slp, STL .stl, OBJ .obj, PLY .ply, OFF .off, 3MF .3mf, glTF .gltf)"},
        // A render file's name keeps its reader, which finds nothing.
        {"empty.slp", "", "no solid found (read as Render)"},
        {"notes.slp", "shopping list\r\n", "no solid found (read as Render)"},
        {"hollow.slp", "solid A\r\ncolor 1 1 1\r\nendsolid A\r\n", "no facet found (read as Render)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteFile(dir_.File(c.file), c.bytes);
        WriteFile(dir_.File("out.pov"), "precious");
        RunResult r = Run(std::string(c.file) + " out.pov");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "meshmill-convert: " + std::string(c.file) + ": " + c.message + "\n");
        EXPECT_EQ(ReadFile(dir_.File("out.pov")), "precious");
        EXPECT_TRUE(Temporaries().empty());
    }
    // Told by content, also where the name says nothing; --from still decides alone.
    WriteFile(dir_.File("part.dat"), kStl);
    EXPECT_EQ(Run("part.dat out.pov").status, 0);
    EXPECT_EQ(ReadFile(dir_.File("out.pov")).rfind("// converted from STL data by Meshmill\r\n", 0), 0u);
    WriteFile(dir_.File("tri.dat"), "# a triangle\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    EXPECT_EQ(Run("tri.dat out.pov").status, 0);
    EXPECT_EQ(ReadFile(dir_.File("out.pov")).rfind("// converted from OBJ data by Meshmill\r\n", 0), 0u);
    WriteFile(dir_.File("model"), kCube);
    EXPECT_EQ(Run("model out.pov").status, 0);
    EXPECT_EQ(ReadFile(dir_.File("out.pov")).rfind("// converted from render data by Meshmill\r\n", 0), 0u);
    // A glTF JSON object with "asset", and a binary glTF by its magic, under names that say nothing.
    const std::string tri = "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA";
    const std::string gltf = "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":36,\"uri\":\"" + tri +
                             "\"}],\"bufferViews\":[{\"buffer\":0,\"byteLength\":36}],\"accessors\":[{\"bufferView\":0,"
                             "\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"}],\"meshes\":[{\"primitives\":[{"
                             "\"attributes\":{\"POSITION\":0}}]}],\"nodes\":[{\"mesh\":0}]}";
    WriteFile(dir_.File("scene.json"), gltf);
    EXPECT_EQ(Run("scene.json out.pov").status, 0);
    EXPECT_EQ(ReadFile(dir_.File("out.pov")).rfind("// converted from glTF data by Meshmill\r\n", 0), 0u);
    std::string glb = gltf + std::string((4 - gltf.size() % 4) % 4, ' ');
    const auto word = [](std::size_t n) {
        return std::string{char(n & 255), char(n >> 8 & 255), char(n >> 16 & 255), char(n >> 24 & 255)};
    };
    glb = "glTF" + word(2) + word(20 + glb.size()) + word(glb.size()) + "JSON" + glb;
    WriteFile(dir_.File("scene.bin"), glb);
    EXPECT_EQ(Run("scene.bin out.pov").status, 0);
    EXPECT_EQ(ReadFile(dir_.File("out.pov")).rfind("// converted from glTF data by Meshmill\r\n", 0), 0u);
    EXPECT_EQ(Run("--from slp notes.txt out.pov").err, "meshmill-convert: notes.txt: no solid found (read as Render)\n");
    // PLY by its first line, OFF by its keyword, whatever the name.
    WriteFile(dir_.File("tri.dat"), "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                                    "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
                                    "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    EXPECT_EQ(Run("tri.dat out.pov").status, 0);
    EXPECT_EQ(ReadFile(dir_.File("out.pov")).rfind("// converted from PLY data by Meshmill\r\n", 0), 0u);
    WriteFile(dir_.File("tri"), "# a triangle\nCOFF\n3 1 0\n0 0 0 1 0 0\n1 0 0 0 1 0\n0 1 0 0 0 1\n3 0 1 2\n");
    EXPECT_EQ(Run("tri out.pov").status, 0);
    EXPECT_EQ(ReadFile(dir_.File("out.pov")).rfind("// converted from OFF data by Meshmill\r\n", 0), 0u);
    // Many files go on past those refused.
    fs::create_directory(dir_.File("many"));
    RunResult many = Run("-o many tri.gltf model");
    EXPECT_EQ(many.status, 1);
    EXPECT_EQ(many.err, "meshmill-convert: tri.gltf: no solid found (read as glTF)\n");
    EXPECT_TRUE(fs::exists(dir_.File("many/model.pov")));
    EXPECT_FALSE(fs::exists(dir_.File("many/tri.pov")));
}

TEST_F(SafetyTest, SwappedArgumentsLeaveTheMeshAsItWas) {
    WriteFile(dir_.File("in.slp"), kCube);
    ASSERT_EQ(Run("in.slp v.pov").status, 0);
    // A mesh by its name, by its content alone, and one of a format not read yet.
    const std::pair<const char*, const char*> victims[] = {
        {"victim.stl", kStl}, {"victim", kStl}, {"victim.SLP", kCube}, {"victim.ply", "ply\nformat ascii 1.0\n"},
        {"victim.gltf", "{\n  \"asset\": {\"version\": \"2.0\"}\n}\n"}};
    for (const auto& [victim, bytes] : victims) {
        SCOPED_TRACE(victim);
        WriteFile(dir_.File(victim), bytes);
        fs::permissions(dir_.File(victim), fs::perms(0640));
        RunResult r = Run(std::string("v.pov ") + victim);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("meshmill-convert: " + std::string(victim) + ": is a mesh file ("), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("are INPUT and OUTPUT swapped? (--force replaces it)"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(dir_.File(victim)), bytes);
        EXPECT_EQ(Mode(dir_.File(victim)), 0640u);
        // Even forced, a POV-Ray file is no input: nothing is replaced.
        EXPECT_EQ(Run(std::string("--force v.pov ") + victim).err, "meshmill-convert: v.pov: a POV-Ray file, not a mesh file\n");
        EXPECT_EQ(ReadFile(dir_.File(victim)), bytes);
    }
    // Forced with a real input, it is replaced and keeps its mode.
    EXPECT_EQ(Run("--force in.slp victim.stl").status, 0);
    EXPECT_EQ(ReadFile(dir_.File("victim.stl")), ReadFile(dir_.File("v.pov")));
    EXPECT_EQ(Mode(dir_.File("victim.stl")), 0640u);
    // The same file as input and output stays refused, forced or not, by any name.
    fs::create_symlink("in.slp", dir_.File("alias.pov"));
    EXPECT_EQ(Run("--force in.slp in.slp").status, 1);
    EXPECT_EQ(Run("in.slp alias.pov").err, "meshmill-convert: alias.pov is the input in.slp\n");
    EXPECT_EQ(ReadFile(dir_.File("in.slp")), kCube);
}

TEST_F(SafetyTest, OutputsAreReplacedWholeOrNotAtAll) {
    WriteFile(dir_.File("in.slp"), kCube);
    ASSERT_EQ(Run("in.slp expected.pov").status, 0);
    const std::string expected = ReadFile(dir_.File("expected.pov"));
    WriteFile(dir_.File("bad.slp"), std::string(kCube) + "solid B\r\ncolor 1 2 3\r\nfacet\r\n normal 1,5 0.0 0.0\r\n");

    // A failure leaves the old file, its mode and no temporary file.
    WriteFile(dir_.File("out.pov"), "precious");
    fs::permissions(dir_.File("out.pov"), fs::perms(0604));
    EXPECT_EQ(Run("bad.slp out.pov").status, 1);
    EXPECT_EQ(ReadFile(dir_.File("out.pov")), "precious");
    EXPECT_TRUE(Temporaries().empty());
    // A success replaces it, with its permission bits.
    EXPECT_EQ(Run("in.slp out.pov").status, 0);
    EXPECT_EQ(ReadFile(dir_.File("out.pov")), expected);
    EXPECT_EQ(Mode(dir_.File("out.pov")), 0604u);

    // Through a symbolic link, the file it leads to; the link stays.
    fs::create_directory(dir_.File("real"));
    WriteFile(dir_.File("real/target.pov"), "old");
    fs::create_symlink("real/target.pov", dir_.File("link.pov"));
    EXPECT_EQ(Run("bad.slp link.pov").status, 1);
    EXPECT_EQ(ReadFile(dir_.File("real/target.pov")), "old");
    EXPECT_TRUE(Temporaries("real").empty());
    EXPECT_EQ(Run("in.slp link.pov").status, 0);
    EXPECT_TRUE(fs::is_symlink(dir_.File("link.pov")));
    EXPECT_EQ(ReadFile(dir_.File("real/target.pov")), expected);

    // A file of several names is written in place, so that every name shows it.
    WriteFile(dir_.File("one.pov"), "old");
    fs::create_hard_link(dir_.File("one.pov"), dir_.File("two.pov"));
    EXPECT_EQ(Run("in.slp one.pov").status, 0);
    EXPECT_EQ(ReadFile(dir_.File("two.pov")), expected);
    EXPECT_EQ(fs::hard_link_count(dir_.File("one.pov")), 2u);
    // And so is a device.
    EXPECT_EQ(Run("in.slp /dev/null").status, 0);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // A folder that takes no new file is named with the cause.
    RunResult r = Run("in.slp /proc/self/out.pov");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("meshmill-convert: /proc/self/out.pov: cannot create a temporary file in /proc/self: ", 0), 0u)
        << r.err;
}

// The tool started directly, with the signals at their defaults whoever started the test.
pid_t Start(const std::vector<std::string>& args, const std::string& dir) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, MESHMILL_CONVERT_EXE, &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

TEST_F(SafetyTest, SignalsRemoveTheTemporaryFileAndKeepTheOldOutput) {
    std::string big;
    while (big.size() < (512 << 10)) big += kCube;
    WriteFile(dir_.File("first.slp"), kCube);
    ASSERT_EQ(Run("first.slp first.pov").status, 0);
    fs::create_directory(dir_.File("many"));
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        for (bool middle : {false, true})
            for (bool batch : {false, true}) {
                SCOPED_TRACE(std::string(strsignal(signal)) + (middle ? ", in the middle" : ", at the start") +
                             (batch ? ", of a batch" : ""));
                const std::string fifo = dir_.File("slow.slp");
                fs::remove(fifo);
                ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
                const std::string folder = batch ? "many" : "";
                const std::string output = batch ? dir_.File("many/slow.pov") : dir_.File("out.pov");
                WriteFile(output, "precious");
                fs::remove(dir_.File("many/first.pov"));
                std::vector<std::string> args{MESHMILL_CONVERT_EXE, "--quiet"};
                if (batch) args.insert(args.end(), {"-j", "1", "-o", dir_.File("many"), dir_.File("first.slp"), fifo});
                else args.insert(args.end(), {fifo, output});
                const pid_t pid = Start(args, dir_.Path().string());
                ASSERT_GT(pid, 0);
                // A check that fails below leaves no tool waiting for its FIFO.
                struct Reaper {
                    pid_t pid;
                    bool reaped = false;
                    ~Reaper() {
                        if (reaped) return;
                        ::kill(pid, SIGKILL);
                        ::waitpid(pid, nullptr, 0);
                    }
                } reaper{pid};
                int writer = -1;
                if (middle) {
                    // The pipe holds far less than this: once written, the tool is reading and
                    // writing its temporary file, and waits for the rest.
                    writer = ::open(fifo.c_str(), O_WRONLY);
                    ASSERT_GE(writer, 0);
                    ASSERT_EQ(::write(writer, big.data(), big.size()), static_cast<ssize_t>(big.size()));
                }
                // A batch converts the first file before it waits for the FIFO: the temporary file
                // looked for below must be the FIFO's, not the first's.
                if (batch)
                    for (int i = 0; i < 500 && !fs::exists(dir_.File("many/first.pov")); ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                // The temporary file is there before the input is opened.
                for (int i = 0; i < 500 && Temporaries(folder).empty(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                ASSERT_EQ(Temporaries(folder).size(), 1u);
                if (middle) {
                    for (int i = 0; i < 500 && fs::file_size(Temporaries(folder)[0]) == 0; ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    EXPECT_GT(fs::file_size(Temporaries(folder)[0]), 0u);
                }
                ASSERT_EQ(::kill(pid, signal), 0);
                int status = 0;
                ASSERT_EQ(::waitpid(pid, &status, 0), pid);
                reaper.reaped = true;
                if (writer >= 0) ::close(writer);
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
                EXPECT_TRUE(Temporaries(folder).empty());
                EXPECT_EQ(ReadFile(output), "precious");
                EXPECT_NE(ReadFile(dir_.File("stderr")).find("unfinished outputs removed\n"), std::string::npos);
                // A batch keeps the outputs finished before.
                if (batch) {
                    EXPECT_EQ(ReadFile(dir_.File("many/first.pov")), ReadFile(dir_.File("first.pov")));
                }
            }
}

}  // namespace
