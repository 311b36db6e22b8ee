// meshmill-convert: the window's conversion for scripts and batches.

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/codepage.h"
#include "core/convert.h"
#include "core/numbers.h"
#include "core/records.h"

namespace {

using namespace meshmill;

constexpr const char* kUsage =
    "usage: meshmill-convert [--rotate] [--smooth] [--manip TEXT] [--bounds] [--verbose] INPUT OUTPUT\n";

constexpr const char* kHelp =
    "Converts a Render solid file (.slp) into a POV-Ray include file (.pov), one object per solid.\n"
    "\n"
    "  --rotate       rotate every object by -90 degrees about X\n"
    "  --smooth       write smooth triangles with the vertex normals\n"
    "  --manip TEXT   add TEXT as a line to every object (the common manipulation string)\n"
    "  --bounds       print the final bounds, as the window's grid shows them\n"
    "  --verbose      print each status text on standard error\n"
    "  --help         print this help\n"
    "  --version      print the version\n"
    "\n"
    "Exit status: 0 on success, 1 when the conversion fails, 2 on a usage error.\n";

void PrintAnsi(std::FILE* to, std::string_view ansi) {
    std::string text = Utf8FromAnsi(ansi);
    std::fwrite(text.data(), 1, text.size(), to);
}

class StderrStatus final : public StatusSink {
public:
    explicit StderrStatus(bool verbose) : verbose_(verbose) {}
    void ShowStatus() override {
        if (!verbose_) return;
        PrintAnsi(stderr, (ShortLine("converting ") + StatusName).View());
        std::fputc('\n', stderr);
    }

private:
    bool verbose_;
};

// The grid's six cells, rotated as the window shows them: a point (x, y, z) becomes (x, z, -y).
void PrintBounds(bool rotate) {
    auto row = [rotate](const char* label, const T3Pnt& p) {
        Extended y = rotate ? p.Z : p.Y;
        Extended z = rotate ? -p.Y : p.Z;
        std::string line = std::string(label) + " " + DisplayNumber(p.X).Str() + " " +
                           DisplayNumber(y).Str() + " " + DisplayNumber(z).Str();
        PrintAnsi(stdout, line);
        std::fputc('\n', stdout);
    };
    row("Min", *MinPnt);
    row("Max", *MaxPnt);
}

int Usage(const char* problem) {
    if (problem != nullptr) std::fprintf(stderr, "meshmill-convert: %s\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool rotate = false, smooth = false, manipulate = false, bounds = false, verbose = false;
    std::string manipText;
    std::vector<std::string> names;
    bool optionsDone = false;

    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (optionsDone || arg.empty() || arg[0] != '-' || arg == "-") {
            names.emplace_back(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--rotate") {
            rotate = true;
        } else if (arg == "--smooth") {
            smooth = true;
        } else if (arg == "--bounds") {
            bounds = true;
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--manip" || arg.starts_with("--manip=")) {
            manipulate = true;
            if (arg == "--manip") {
                if (++i == argc) return Usage("--manip needs a text");
                manipText = argv[i];
            } else {
                manipText = arg.substr(std::strlen("--manip="));
            }
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("meshmill-convert %s\n", MESHMILL_VERSION);
            return 0;
        } else {
            std::string problem = "unknown option " + std::string(arg);
            return Usage(problem.c_str());
        }
    }
    if (names.size() != 2) return Usage(names.size() < 2 ? "INPUT and OUTPUT are needed" : "too many file names");

    LoadDecimalMark();
    CreateBounds();
    StderrStatus status(verbose);
    try {
        // The manipulation text reaches the file as Windows-1252, like every other text.
        ConvertFile(names[0], names[1], rotate, smooth, manipulate, AnsiFromUtf8(manipText), status);
    } catch (const Exception& error) {
        PrintAnsi(stderr, error.Message());
        std::fputs(".\n", stderr);
        return 1;
    }
    if (bounds) PrintBounds(rotate);
    if (std::fflush(stdout) != 0) {
        std::fputs("meshmill-convert: cannot write the bounds to standard output\n", stderr);
        return 1;
    }
    return 0;
}
