// meshmill-convert: the window's conversion for scripts and batches.

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "core/codepage.h"
#include "core/convert.h"
#include "core/numbers.h"
#include "core/records.h"

namespace {

using namespace meshmill;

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

int Usage(const std::string& problem) {
    std::fprintf(stderr, "meshmill-convert: %s\n", problem.c_str());
    std::fputs(cli::kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const cli::Arguments arguments = cli::ParseArguments(argc, argv);
    switch (arguments.action) {
    case cli::Arguments::Action::Usage:
        return Usage(arguments.problem);
    case cli::Arguments::Action::Help:
        std::fputs(cli::kUsage, stdout);
        std::fputs(cli::kHelp, stdout);
        return 0;
    case cli::Arguments::Action::Version:
        std::printf("meshmill-convert %s\n", MESHMILL_VERSION);
        return 0;
    case cli::Arguments::Action::Convert:
        break;
    }
    const cli::Options& o = arguments.options;

    LoadDecimalMark();
    CreateBounds();
    StderrStatus status(o.verbose);
    try {
        ConvertOptions options;
        options.rotate = o.rotate;
        options.smooth = o.smooth;
        // The manipulation text reaches the file as Windows-1252, like every other text.
        if (o.manipulate) options.manipString = ShortLine(AnsiFromUtf8(o.manipText));
        Convert(o.names[0], o.names[1], options, status);
    } catch (const Exception& error) {
        PrintAnsi(stderr, error.Message());
        std::fputs(".\n", stderr);
        return 1;
    }
    if (o.bounds) PrintBounds(o.rotate);
    if (std::fflush(stdout) != 0) {
        std::fputs("meshmill-convert: cannot write the bounds to standard output\n", stderr);
        return 1;
    }
    return 0;
}
