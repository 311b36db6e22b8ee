// Any bytes as a render, ASCII STL or binary STL file, converted to POV-Ray text in a form chosen
// by the first two bytes, and the text checked for its values, not only its shape:
// - the direct run and the exact reference run give the same bytes, error, status calls and
//   bounds (and extent);
// - one triangle per facet the reader reports, each corner written as the exact text of its value
//   (after the exchange of Y and Z when asked for); in mesh2 the indices lead to the compact
//   texts of the same numbers (by the reference: the tables found by units must be those by text);
// - pigments hold only numbers and commas, declared identifiers are valid and unique, comment
//   lines hold no control byte;
// - standard input and output give the same bytes as the named files, and an output that is the
//   input under another name is refused with the input left as it was.
//
// Input: byte 0 picks the reader (bits 0-1: render, ASCII STL, binary STL with the count set to
// the facets the bytes hold, STL as it is) and the options (bit 2 smooth, bit 3 mesh2, bit 4
// declare, bit 5 upright: Z negated for render files, Y and Z exchanged for STL, bit 6 rotate,
// bit 7 manipulation line); byte 1 the crease angle (bits 0-4, times six degrees), the extent
// (bit 5), standard input and output (bit 6) and the refused output (bit 7); the rest is the file.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/convert.h"
#include "core/lines.h"
#include "core/numbers.h"
#include "core/read/render_reader.h"
#include "core/read/stl_reader.h"
#include "core/testing.h"
#include "fuzz/support.h"

namespace {

using namespace meshmill;
using namespace meshmill::fuzz;

// The corners of every facet the reader reports, as the writer must write them, solid by solid.
class RecordingSink final : public MeshSink {
public:
    explicit RecordingSink(AxisTurn turn) : turn_(turn) {}
    void BeginFile(std::string_view) override {}
    void DefineTexture(std::uint16_t, const Material&) override {}
    void BeginSolid(const SolidInfo&) override {
        solids.emplace_back();
        compactSolids.emplace_back();
    }
    void Facet(const TFace& face) override {
        Require(!solids.empty());
        for (const T3Pnt& p : face.Vertices) {
            const T3Pnt q = turn_ == AxisTurn::ExchangeYZ ? T3Pnt{p.X, p.Z, p.Y}
                            : turn_ == AxisTurn::NegateZ  ? T3Pnt{p.X, p.Y, -p.Z}
                                                          : p;
            solids.back().push_back(Text(q));
            compactSolids.back().push_back(CompactText(q));
            box.Add(q);
        }
    }
    void EndSolid(const SolidInfo&) override {}
    void EndFile() override {}

    static std::string Text(const T3Pnt& p) {
        PointScope scope;
        return "< " + FormatNumberReference(p.X, "0.0000").Str() + ", " + FormatNumberReference(p.Y, "0.0000").Str() +
               ", " + FormatNumberReference(p.Z, "0.0000").Str() + " >";
    }

    static std::string CompactText(const T3Pnt& p) {
        PointScope scope;
        return "<" + FormatCompactNumberReference(p.X).Str() + "," + FormatCompactNumberReference(p.Y).Str() + "," +
               FormatCompactNumberReference(p.Z).Str() + ">";
    }

    std::vector<std::vector<std::string>> solids, compactSolids;  // three texts per facet
    Extent box;

private:
    AxisTurn turn_;
};

class Recorder final : public StatusSink {
public:
    void ShowStatus() override { shown += state.StatusName.Str() + '\n'; }
    std::string shown;
    ShownState state;
};

struct Run {
    bool completed = true;
    std::string output, error, shown;
    T3Pnt min, max;
    ConvertResult result;
};

bool SameBits(const T3Pnt& a, const T3Pnt& b) {
    return std::memcmp(&a.X, &b.X, 10) == 0 && std::memcmp(&a.Y, &b.Y, 10) == 0 && std::memcmp(&a.Z, &b.Z, 10) == 0;
}

Run Once(const std::string& in, const std::string& out, const ConvertOptions& options, const TestKnobs& knobs = {}) {
    Run r;
    Recorder recorder;
    try {
        r.result = Convert(in, out, options, recorder, recorder.state, knobs);
    } catch (const Exception& e) {
        r.completed = false;
        r.error = e.Message();
    }
    r.output = ReadAll(out);
    r.shown = recorder.shown;
    r.min = recorder.state.MinPnt;
    r.max = recorder.state.MaxPnt;
    return r;
}

// The same run with the input on file descriptor 0 and the output on 1.
Run OnStandardStreams(const std::string& in, const std::string& out, ConvertOptions options) {
    options.io.standardInput = options.io.standardOutput = true;
    std::fflush(stdout);
    const int savedIn = dup(0), savedOut = dup(1);
    const int inFd = open(in.c_str(), O_RDONLY), outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Require(savedIn >= 0 && savedOut >= 0 && inFd >= 0 && outFd >= 0);
    Require(dup2(inFd, 0) == 0 && dup2(outFd, 1) == 1);
    close(inFd);
    close(outFd);
    Run r = Once(in, out, options);
    Require(dup2(savedIn, 0) == 0 && dup2(savedOut, 1) == 1);
    close(savedIn);
    close(savedOut);
    r.output = ReadAll(out);
    return r;
}

bool ValidIdentifier(std::string_view id) {
    if (id.empty() || id.size() > 40 || id[0] < 'A' || id[0] > 'Z') return false;
    for (char c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_') || static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Every "< ... >" of a line, in order.
std::vector<std::string> Vectors(std::string_view line) {
    std::vector<std::string> found;
    for (std::size_t at; (at = line.find('<')) != std::string_view::npos;) {
        const std::size_t end = line.find('>', at);
        Require(end != std::string_view::npos);
        found.emplace_back(line.substr(at, end - at + 1));
        line.remove_prefix(end + 1);
    }
    return found;
}

std::size_t Whole(std::string_view text) {
    Require(!text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string_view::npos);
    return std::stoul(std::string(text));
}

// The output, line by line, against the facets the reader reported.
void CheckText(const std::string& out, const RecordingSink& read, const ConvertOptions& options) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2) {
        std::string_view line(out.data() + at, end - at);
        Require(line.find_first_of("\r\n") == std::string_view::npos);
        lines.push_back(line);
    }
    Require(at == out.size());

    std::vector<std::vector<std::string>> written;  // three texts per triangle, object by object
    std::set<std::string, std::less<>> identifiers;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.starts_with("//"))
            for (unsigned char c : line) Require(c >= 0x20);
        // A facet's colour is a texture declared where the union first needs it.
        const std::string_view declaredTexture = "    #declare ";
        const bool texture = line.starts_with(declaredTexture) && line.find(" = texture { ") != std::string_view::npos;
        if (line.starts_with("#declare ") || texture) {
            Require(texture || options.output.declare);
            const std::size_t from = texture ? declaredTexture.size() : 9;
            const std::size_t eq = line.find(" = ");
            Require(eq != std::string_view::npos);
            const std::string_view id = line.substr(from, eq - from);
            Require(ValidIdentifier(id) && id != "The_Scale" && id != "The_Vector");
            Require(identifiers.emplace(id).second);
            Require(!texture || line.substr(eq).starts_with(" = texture { pigment {"));
        }
        // A name in a comment may say "pigment" too; pigment lines hold no comment.
        if (line.find("pigment") != std::string_view::npos && line.find("//") == std::string_view::npos) {
            const std::string_view object = "  pigment {color rgb < ", texture = "pigment { color rgb < ";
            const std::size_t at = line.find(texture);
            Require(line.starts_with(object) ? line.ends_with(" >}") : at != std::string_view::npos);
            const std::size_t from = line.starts_with(object) ? object.size() : at + texture.size();
            const std::string_view rgb = line.substr(from, line.find(" >", from) - from);
            Require(!rgb.empty() && rgb.find_first_not_of("0123456789.,-+Ee") == std::string_view::npos);
        }
        // A texture a triangle names was declared before it.
        const bool triangleLine = line.starts_with("    triangle {") || line.starts_with("      texture { ");
        if (const std::size_t use = line.find(" texture { "); use != std::string_view::npos && triangleLine &&
                                                             line.find("pigment") == std::string_view::npos) {
            const std::size_t from = use + 11;
            Require(options.output.form == WriterNamed("union") && identifiers.contains(line.substr(from, line.find(" }", from) - from)));
        }
        if (line == "  union { " || line == "  mesh2 {") written.emplace_back();
        if (line.starts_with("    triangle {")) {
            Require(!options.output.smooth && options.output.form == WriterNamed("union") && !written.empty());
            const std::vector<std::string> v = Vectors(line);
            Require(v.size() == 3);
            written.back().insert(written.back().end(), v.begin(), v.end());
        }
        if (line == "    smooth_triangle {") {
            Require(options.output.smooth && options.output.form == WriterNamed("union") && !written.empty() && i + 4 < lines.size());
            for (int k = 1; k <= 3; ++k) {
                const std::vector<std::string> v = Vectors(lines[i + k]);
                Require(lines[i + k].starts_with("       < ") && v.size() == 2);
                written.back().push_back(v[0]);
            }
            const std::size_t close = lines[i + 4].starts_with("      texture { ") ? i + 5 : i + 4;
            Require(close < lines.size() && lines[close] == "    }");
        }
        if (line == "    vertex_vectors {") {
            Require(options.output.form == WriterNamed("mesh2") && !written.empty());
            std::vector<std::string> pool;
            const std::size_t count = Whole(lines.at(i + 1).substr(6, lines.at(i + 1).size() - 7));
            for (std::size_t k = 0; k < count; ++k) {
                const std::vector<std::string> v = Vectors(lines.at(i + 2 + k));
                Require(v.size() == 1);
                pool.push_back(v[0]);
            }
            // The texts are distinct: each vertex once.
            Require(std::set<std::string>(pool.begin(), pool.end()).size() == pool.size());
            std::size_t f = i + 2 + count;
            while (lines.at(f) != "    face_indices {") ++f;
            const std::size_t faces = Whole(lines.at(f + 1).substr(6, lines.at(f + 1).size() - 7));
            for (std::size_t k = 0; k < faces; ++k) {
                const std::vector<std::string> v = Vectors(lines.at(f + 2 + k));
                Require(!v.empty());
                std::string_view inside = std::string_view(v[0]).substr(1, v[0].size() - 2);
                for (int c = 0; c < 3; ++c) {
                    const std::size_t comma = inside.find(',');
                    const std::size_t index = Whole(inside.substr(0, comma));
                    Require(index < pool.size() && (c == 2) == (comma == std::string_view::npos));
                    written.back().push_back(pool[index]);
                    if (comma != std::string_view::npos) inside.remove_prefix(comma + 1);
                }
            }
        }
    }
    // Solids without a facet may leave no object or an empty one.
    std::vector<std::vector<std::string>> expected;
    for (const auto& solid : options.output.form == WriterNamed("mesh2") ? read.compactSolids : read.solids)
        if (!solid.empty()) expected.push_back(solid);
    std::erase_if(written, [](const std::vector<std::string>& w) { return w.empty(); });
    Require(written.size() == expected.size());
    for (std::size_t s = 0; s < written.size(); ++s) {
        Require(written[s].size() == expected[s].size());
        for (std::size_t k = 0; k < written[s].size(); ++k) Require(written[s][k] == expected[s][k]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t mode = data[0], more = data[1];
    std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    const int reader = mode & 3;
    if (reader == 2 && bytes.size() >= 84) {
        const std::uint32_t count = static_cast<std::uint32_t>((bytes.size() - 84) / 50);
        for (int i = 0; i < 4; ++i) bytes[80 + i] = static_cast<char>(count >> (8 * i));
    }
    const std::string in = Directory() + (reader == 0 ? "/in.slp" : "/in.stl"), out = Directory() + "/Out.pov";
    WriteAll(in, bytes);

    ConvertOptions options;
    options.format = reader == 0 ? ReaderNamed("slp") : ReaderNamed("stl");
    options.output.smooth = mode & 4;
    options.output.form = (mode & 8) ? WriterNamed("mesh2") : WriterNamed("union");
    options.output.declare = mode & 16;
    // Upright: render files told that y is up, so both turns are met.
    if (mode & 32) options.output.axes = Axes::Upright;
    if (reader == 0) options.output.up = UpAxis::Y;
    options.output.rotate = mode & 64;
    if (mode & 128) options.output.manipString = "finish { ambient 1 }";
    options.stl.creaseDegrees = (more & 31) * 6;
    options.stl.color = "0.5,0.25,1";
    options.scene.corners = more & 32;

    Run direct = Once(in, out, options);
    Run reference = Once(in, out, options, TestKnobs{.referencePath = true});
    Require(direct.completed == reference.completed && direct.error == reference.error);
    Require(direct.output == reference.output && direct.shown == reference.shown);
    Require(SameBits(direct.min, reference.min) && SameBits(direct.max, reference.max));
    Require(direct.result.unitedName == reference.result.unitedName);

    // What the reader reports on its own, recorded.
    RecordingSink read(!(mode & 32) ? AxisTurn::None : reader == 0 ? AxisTurn::NegateZ : AxisTurn::ExchangeYZ);
    bool readCompleted = true;
    {
        SolidInfo solid;
        solid.Color = options.stl.color;
        Recorder recorder;
        RunState status(recorder.state, recorder);
        LineFile input;
        try {
            input.OpenRead(in);
            if (reader == 0) ReadRenderFile(input, read, solid, status);
            else ReadStlFile(input, read, solid, status, BaseNameOf(in));
            input.Close();
        } catch (const Exception&) {
            readCompleted = false;
        }
    }
    Require(readCompleted == direct.completed);
    if (direct.completed) {
        CheckText(direct.output, read, options);
        if (options.scene.corners) {
            const Extent& box = direct.result.corners;
            Require(box.Empty == reference.result.corners.Empty && box.Empty == read.box.Empty);
            if (!box.Empty)
                Require(SameBits(box.Min, read.box.Min) && SameBits(box.Max, read.box.Max) &&
                        SameBits(box.Min, reference.result.corners.Min) && SameBits(box.Max, reference.result.corners.Max));
        }
    }

    if (more & 64) {
        Run streamed = OnStandardStreams(in, out, options);
        Require(streamed.completed == direct.completed && streamed.error == direct.error);
        Require(streamed.output == direct.output && streamed.shown == direct.shown);
    }
    if (more & 128) {
        // The input by another name: refused before it is emptied.
        const std::string link = Directory() + "/link.pov";
        std::filesystem::remove(link);
        std::filesystem::create_hard_link(in, link);
        bool refused = false;
        Recorder ignored;
        try {
            Convert(in, link, options, ignored);
        } catch (const Exception&) {
            refused = true;
        }
        Require(refused && ReadAll(in) == bytes);
        std::filesystem::remove(link);
    }
    return 0;
}
