// Names in comments: whatever bytes a solid or file name holds, it stays inside its "//" comment.
// POV-Ray ends such a comment at CR and at LF; a name that held one would go on as scene code.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/convert.h"
#include "core/lines.h"
#include "core/write/object_blocks.h"
#include "core/write/scene_writer.h"
#include "support/temp_dir.h"

namespace meshmill {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using namespace std::string_literals;

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; at < text.size(); at = end + 2) {
        end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

bool HasControlByte(std::string_view line) {
    for (char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

const struct NameCase {
    std::string name;
    std::string comment;  // how the comment shows it
} kNameCases[] = {
    {"a\r\n#debug \"X\"", "a??#debug \"X\""},
    {"\r#fopen F \"pwned\" write", "?#fopen F \"pwned\" write"},
    {"x\ny", "x?y"},
    {"nul\0byte"s, "nul?byte"},
    {"\x1b[2J\x1b]0;t\x07", "?[2J?]0;t?"},
    {"del\x7f tab\t ff\f vt\v sub\x1a us\x1f", "del? tab? ff? vt? sub? us?"},
    {"\x80\x85\xe9\xff \x20~", "\x80\x85\xe9\xff  ~"},  // Windows-1252 text stays
};

// Every comment that ObjectBlocks writes with a solid's name, placed and declared, in both forms of
// a solid with and without an object.
TEST(CommentText, ObjectBlocksReplaceControlBytesInTheirComments) {
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        for (bool declare : {false, true}) {
            TempDir dir;
            TSolid settings;
            SolidInfo solid;
            solid.Name = std::string_view(c.name);
            {
                LineFile output;
                output.OpenWrite(dir.File("out.pov"));
                ObjectBlocks blocks(output, settings, declare, "model");
                blocks.Header("STL");
                blocks.Open(solid);
                blocks.Close(solid);
                blocks.Omit(solid, "no facets: no object");
                blocks.End();
                output.Close();
            }
            const std::string text = ReadFile(dir.File("out.pov"));
            ASSERT_TRUE(text.ends_with("\r\n"));
            const std::vector<std::string> lines = SplitLines(text);
            for (const std::string& line : lines) EXPECT_FALSE(HasControlByte(line)) << testing::PrintToString(line);
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "// OBJECT " + c.comment), 2);
            EXPECT_TRUE(HasLine(lines, "}  // end of " + c.comment));
            if (declare) {
                const bool listed = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
                    return line.starts_with("//   ") && line.ends_with("  " + c.comment);
                });
                EXPECT_TRUE(listed) << text;
            }
        }
    }
}

// The scene's first comment names the include file. A name the #include cannot hold is refused
// before anything is written; the one control byte an include keeps, a tab, is replaced in the
// comment.
TEST(CommentText, SceneCommentReplacesControlBytesOfTheIncludeName) {
    const NameCase cases[] = {
        {"dir/a\tb c.pov", "dir/a?b c.pov"},
        {"dir/a\r\n#debug \"X\"\n\x1b\x80.pov", ""},
        {std::string(300, 'x') + "\n#debug \"X\"\r.pov", ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        TempDir dir;
        SceneSettings settings;
        settings.includeName = c.name;
        {
            LineFile file;
            file.OpenWrite(dir.File("scene.pov"));
            if (c.comment.empty()) EXPECT_THROW(WriteScene(file, Extent{}, settings), std::invalid_argument);
            else WriteScene(file, Extent{}, settings);
            file.Close();
        }
        const std::string scene = ReadFile(dir.File("scene.pov"));
        if (c.comment.empty()) {
            EXPECT_EQ(scene, "");
            continue;
        }
        EXPECT_EQ(scene.substr(0, scene.find("\r\n")), "// A scene around " + c.comment + ", written by Meshmill");
        EXPECT_EQ(scene.find_first_of("\r\n"), scene.find("\r\n#version 3.7;\r\n"));
    }
}

// Random names through every reader and output form, then POV-Ray itself parses the lot: neither
// payload behind a line end may run. A control at the end of the scene shows that POV-Ray's
// messages are read and that it may write in its folder, so the absence of the markers means
// something.
class CommentInjection : public ::testing::Test {
protected:

    // len random bytes that allowed accepts, with one payload after a break somewhere inside.
    template <class Allowed>
    std::string Name(std::size_t len, Allowed allowed, const std::vector<std::string>& breaks) {
        static const std::string payloads[] = {
            "#debug concat(\"MARK\", \"ER_\", str(6*7, 0, 0), \"\\n\")",
            "#fopen F \"marker_file\" write #fclose F",
        };
        std::string name;
        while (name.size() < len) {
            const char c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random_));
            if (allowed(static_cast<unsigned char>(c))) name += c;
        }
        const std::string& cut = breaks[random_() % breaks.size()];
        const std::string& payload = payloads[random_() % 2];
        const std::size_t at = random_() % (name.size() + 1);
        return name.substr(0, at) + cut + payload + cut + name.substr(at);
    }

    std::mt19937 random_;
};

// A file name holds any byte but NUL and '/'; a solid name any but the line ends (and Ctrl-Z, which
// ends the input); in both POV-Ray must see CR and LF, and every other control byte, as comment.
bool FileNameByte(unsigned char c) { return c != 0 && c != '/'; }
bool SolidNameByte(unsigned char c) { return c != '\r' && c != '\n' && c != 0x1A; }

std::string Facet(int k) {
    const std::string a = std::to_string(k), b = std::to_string(k + 1);
    return "facet normal 0 0 1\r\nouter loop\r\nvertex " + a + " 0 0\r\nvertex " + b + " 0 0\r\nvertex " + a +
           " 1 0\r\nendloop\r\nendfacet\r\n";
}

std::string RenderSolidText(const std::string& name, int facets) {
    std::string text = "solid " + name + "\r\ncolor 0.5 0.5 0.5\r\n";
    for (int k = 0; k < facets; ++k) {
        text += "facet\r\n";
        for (int i = 0; i < 3; ++i) text += "normal 0 0 1\r\n";
        text += "outer loop\r\nvertex " + std::to_string(k) + " 0 0\r\nvertex " + std::to_string(k + 1) +
                " 0 0\r\nvertex " + std::to_string(k) + " 1 0\r\nendloop\r\nendfacet\r\n";
    }
    return text + "endsolid\r\n";
}

std::string BinaryStl() {
    std::string bytes(80, ' ');
    bytes.replace(0, 6, "binary");
    bytes += std::string("\x01\0\0\0", 4);
    const float values[12] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    bytes.append(reinterpret_cast<const char*>(values), sizeof values);
    return bytes + std::string(2, '\0');
}

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? "'\\''"s : std::string(1, c);
    return quoted + "'";
}

TEST_F(CommentInjection, NoNameRunsAsPovRayCode) {
    const std::string povray = MESHMILL_POVRAY_EXE;
    if (povray.empty()) GTEST_SKIP() << "POV-Ray was not found";
    // Breaks that render and STL text can hold in a name; file names hold CR and LF as well.
    const std::vector<std::string> solidBreaks = {"\0"s, "\v", "\f", "\x1b", "\x7f", "\x85", "\t"};
    std::vector<std::string> fileBreaks = {"\r", "\n", "\r\n", "\n\r"};
    fileBreaks.insert(fileBreaks.end(), solidBreaks.begin() + 1, solidBreaks.end());

    for (std::uint32_t round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        random_ = std::mt19937(round);
        TempDir dir;
        std::filesystem::create_directory(dir.Path() / "in");
        auto inputFile = [&](int index, const char* extension = ".stl") {
            const std::size_t len = 1 + random_() % 40;
            return (dir.Path() / "in" / (std::to_string(index) + Name(len, FileNameByte, fileBreaks) + extension)).string();
        };
        struct Input {
            std::string file;
            const ReaderFormat* format;
        };
        std::vector<Input> inputs;

        std::string render;
        for (int s = 0; s < 5; ++s) render += RenderSolidText(Name(1 + random_() % 40, SolidNameByte, solidBreaks), s % 4);
        inputs.push_back({dir.File("render.slp"), ReaderNamed("slp")});
        WriteFile(inputs.back().file, render);

        // ASCII: the first 84 bytes hold no control byte, or the file would be taken for binary;
        // the solid without a name is named after the file.
        std::string ascii = "solid " + std::string(90, 'p') + "\r\n" + Facet(0) + "endsolid\r\n";
        for (int s = 0; s < 4; ++s)
            ascii += "solid " + Name(1 + random_() % 40, SolidNameByte, solidBreaks) + "\r\n" + Facet(s) + "endsolid\r\n";
        ascii += "solid\r\n" + Facet(9) + "endsolid\r\n";
        inputs.push_back({inputFile(0), ReaderNamed("stl")});
        WriteFile(inputs.back().file, ascii);

        for (int b = 1; b <= 3; ++b) {
            inputs.push_back({inputFile(b), ReaderNamed("stl")});
            WriteFile(inputs.back().file, BinaryStl());
        }

        // OBJ: objects, groups and materials of such names (a line's bytes), in a file of such a
        // name; PLY and OFF files of such names, whose one object is named after the file.
        std::string obj = "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n", mtl;
        for (int s = 0; s < 4; ++s) {
            const std::string material = Name(1 + random_() % 40, SolidNameByte, solidBreaks);
            mtl += "newmtl " + material + "\nKd 0.5 0.25 1\n";
            obj += (s % 2 ? "o " : "g ") + Name(1 + random_() % 40, SolidNameByte, solidBreaks) + "\nusemtl " + material +
                   "\nf 1 2 4 3\n";
        }
        WriteFile((dir.Path() / "in" / "m.mtl").string(), mtl);
        inputs.push_back({inputFile(4, ".obj"), ReaderNamed("obj")});
        WriteFile(inputs.back().file, obj);
        inputs.push_back({inputFile(5, ".ply"), ReaderNamed("ply")});
        WriteFile(inputs.back().file, "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                                      "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
                                      "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
        inputs.push_back({inputFile(6, ".off"), ReaderNamed("off")});
        WriteFile(inputs.back().file, "COFF\n3 1 0\n0 0 0 255 0 0 255\n1 0 0 0 255 0 255\n0 1 0 0 0 255 255\n3 0 1 2 9 9 9\n");

        // The scene's head, which names a file of such a name in its first comment; its #include
        // is left out, the includes below take its place.
        {
            SceneSettings settings;
            settings.includeName = Name(1 + random_() % 60, FileNameByte, fileBreaks) + ".pov";
            LineFile file;
            file.OpenWrite(dir.File("head.pov"));
            // Most such names cannot be included at all and are refused, comment and all.
            try {
                WriteScene(file, Extent{}, settings);
            } catch (const std::invalid_argument&) {
                file.WriteLine("#version 3.7;");
                file.WriteLine("#include \"\"");
            }
            file.Close();
        }
        std::string scene = ReadFile(dir.File("head.pov"));
        scene.resize(scene.rfind("#include \""));

        class : public StatusSink {
        public:
            void ShowStatus() override {}
        } status;
        int outputs = 0;
        for (const Input& input : inputs) {
            for (int form = 0; form < 16; ++form) {
                ConvertOptions options;
                options.format = input.format;
                options.output.form = form & 1 ? WriterNamed("mesh2") : WriterNamed("union");
                options.output.smooth = form & 2;
                options.output.declare = form & 4;
                options.output.axes = form & 8 ? Axes::ExchangeYZ : Axes::Keep;
                const std::string out = "m" + std::to_string(outputs++) + ".pov";
                SCOPED_TRACE(testing::PrintToString(input.file) + " form " + std::to_string(form));
                ASSERT_NO_THROW(Convert(input.file, dir.File(out), options, status));
                scene += "#include \"" + out + "\"\r\n";
            }
        }
        scene += "#fopen G \"control_file\" write #fclose G\r\n";
        scene += "#debug concat(\"END\", \"_OF_\", str(6*7, 0, 0), \"\\n\")\r\n";
        WriteFile(dir.File("scene.pov"), scene);

        const std::string command = "cd " + Quoted(dir.Path().string()) + " && " + Quoted(povray) +
                                    " -D -F +W1 +H1 +Iscene.pov >povray.log 2>&1";
        const int status_code = std::system(command.c_str());
        const std::string log = ReadFile(dir.File("povray.log"));
        EXPECT_EQ(status_code, 0) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
        EXPECT_NE(log.find("END_OF_42"), std::string::npos) << "POV-Ray's messages were not read";
        EXPECT_TRUE(std::filesystem::exists(dir.Path() / "control_file")) << "POV-Ray may not write here";
        EXPECT_EQ(log.find("MARKER_42"), std::string::npos) << "a name ran as #debug";
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "marker_file")) << "a name ran as #fopen";
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "in" / "marker_file"));
    }
}

}  // namespace
}  // namespace meshmill
