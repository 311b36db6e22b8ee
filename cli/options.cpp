#include "cli/options.h"

#include <string_view>

namespace meshmill::cli {

const char* const kUsage =
    "usage: meshmill-convert [--rotate] [--smooth] [--manip TEXT] [--bounds] [--verbose] INPUT OUTPUT\n";

const char* const kHelp =
    "Converts a Render solid file (.slp) into a POV-Ray include file (.pov), one object per solid.\n"
    "INPUT - reads standard input; OUTPUT - writes standard output, as it was redirected (nothing\n"
    "is emptied, an append stays an append). A file named - is given as ./-.\n"
    "\n"
    "  --rotate       rotate every object by -90 degrees about X\n"
    "  --smooth       write smooth triangles with the vertex normals\n"
    "  --manip TEXT   add TEXT as a line to every object (the common manipulation string)\n"
    "  --bounds       print the final bounds, as the window's grid shows them, on standard\n"
    "                 output; on standard error when OUTPUT is standard output by any name\n"
    "  --verbose      print each status text on standard error\n"
    "  --help         print this help\n"
    "  --version      print the version\n"
    "\n"
    "On a terminal, control characters from the input are shown escaped, as \\x1b.\n"
    "\n"
    "Exit status: 0 on success, 1 when the conversion fails or a text asked for (the bounds, a\n"
    "status, this help) cannot be written, 2 on a usage error. A pipe whose reader goes away is a\n"
    "failed write like any other.\n";

namespace {

Arguments Usage(std::string problem) {
    Arguments a;
    a.action = Arguments::Action::Usage;
    a.problem = std::move(problem);
    return a;
}

}  // namespace

Arguments ParseArguments(int argc, const char* const* argv) {
    Arguments result;
    Options& o = result.options;
    bool optionsDone = false;

    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (optionsDone || arg.empty() || arg[0] != '-' || arg == "-") {
            o.names.emplace_back(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--rotate") {
            o.rotate = true;
        } else if (arg == "--smooth") {
            o.smooth = true;
        } else if (arg == "--bounds") {
            o.bounds = true;
        } else if (arg == "--verbose") {
            o.verbose = true;
        } else if (arg == "--manip" || arg.starts_with("--manip=")) {
            o.manipulate = true;
            if (arg == "--manip") {
                if (++i == argc) return Usage("--manip needs a text");
                o.manipText = argv[i];
            } else {
                o.manipText = arg.substr(std::string_view("--manip=").size());
            }
        } else if (arg == "--help" || arg == "-h") {
            result.action = Arguments::Action::Help;
            return result;
        } else if (arg == "--version") {
            result.action = Arguments::Action::Version;
            return result;
        } else {
            return Usage("unknown option " + std::string(arg));
        }
    }
    if (o.names.size() != 2) return Usage(o.names.size() < 2 ? "INPUT and OUTPUT are needed" : "too many file names");
    return result;
}

}  // namespace meshmill::cli
