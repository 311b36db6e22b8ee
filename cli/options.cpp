#include "cli/options.h"

#include <charconv>
#include <string_view>

namespace meshmill::cli {

const char* const kUsage =
    "usage: meshmill-convert [OPTIONS] INPUT OUTPUT\n"
    "       meshmill-convert [OPTIONS] -o DIR FILE...\n";

const char* const kHelp =
    "Converts a Render solid file (.slp) or an STL file (ASCII or binary) into a POV-Ray include\n"
    "file (.pov), one object per solid. With -o, converts each FILE into DIR/NAME.pov.\n"
    "INPUT - reads standard input; OUTPUT - writes standard output, as it was redirected (nothing\n"
    "is emptied, an append stays an append). A file named - is given as ./-.\n"
    "\n"
    "  --rotate       rotate every object by -90 degrees about X\n"
    "  --smooth       write smooth triangles with the vertex normals (computed for STL)\n"
    "  --manip TEXT   add TEXT as a line to every object (the common manipulation string)\n"
    "  --y-up         exchange Y and Z: a right-handed z-up model in POV-Ray's y-up frame,\n"
    "                 not mirrored (not with --rotate)\n"
    "  --mesh2        write every solid as a mesh2, each distinct vertex once\n"
    "  --declare      declare the objects (#declare Name = object { ... }) and their union,\n"
    "                 named after OUTPUT, instead of placing them\n"
    "  --scene FILE   also write a scene with camera, lights, floor and sky that includes OUTPUT\n"
    "  --preview FILE.png\n"
    "                 render the scene with povray from the PATH into a PNG picture\n"
    "  --size WxH     the picture's size in pixels (default 640x480; the scene's camera fits it)\n"
    "  --bounds       print the final bounds, as the window's grid shows them, on standard\n"
    "                 output; on standard error when OUTPUT is standard output by any name\n"
    "  --verbose      print each status text on standard error\n"
    "  --from FORMAT  read every input as slp or stl (default: a name ending in .stl is STL)\n"
    "  --color R G B  STL: the colour of objects without one of their own (default 1 1 1)\n"
    "  --crease DEG   STL with --smooth: edges sharper than DEG degrees stay sharp (default 30)\n"
    "  -o DIR         many files: write each FILE to DIR/NAME.pov\n"
    "  -j N           many files: convert on up to N threads (default: one per processor)\n"
    "  --memory SIZE  many files: start no more at once than their estimated memory fits into\n"
    "                 SIZE, in bytes or with K, M, G, T (default: a quarter of the machine's)\n"
    "  --quiet        no progress line on a terminal\n"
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

// The value of an option that takes one: the next word, or what follows "=" in the same word.
bool TakeValue(std::string_view arg, std::string_view name, int& i, int argc, const char* const* argv,
               std::string& value) {
    if (arg == name) {
        if (i + 1 == argc) return false;
        value = argv[++i];
        return true;
    }
    value = arg.substr(name.size() + 1);
    return true;
}

bool IsOption(std::string_view arg, std::string_view name) {
    return arg == name || (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
}

template <typename Number>
bool ParseWhole(std::string_view text, Number& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// "W" "x" "H", both from 1 to 16384.
bool ParseSize(std::string_view text, int& width, int& height) {
    auto number = [](std::string_view digits, int& value) {
        if (digits.empty() || digits.size() > 5) return false;
        value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        return value >= 1 && value <= 16384;
    };
    std::size_t x = text.find('x');
    return x != std::string_view::npos && number(text.substr(0, x), width) && number(text.substr(x + 1), height);
}

// Bytes, or a number followed by K, M, G or T (powers of 1024); at least one byte.
bool ParseMemory(std::string_view text, std::uint64_t& bytes) {
    std::uint64_t unit = 1;
    if (!text.empty()) {
        const char last = static_cast<char>(text.back() & ~0x20);
        const std::string_view units = "KMGT";
        if (std::size_t at = units.find(last); at != std::string_view::npos) {
            unit = std::uint64_t{1} << (10 * (at + 1));
            text.remove_suffix(1);
        }
    }
    std::uint64_t count = 0;
    if (text.empty() || !ParseWhole(text, count) || count == 0 || count > ~std::uint64_t{0} / unit) return false;
    bytes = count * unit;
    return true;
}

}  // namespace

Arguments ParseArguments(int argc, const char* const* argv) {
    Arguments result;
    Options& o = result.options;
    bool optionsDone = false;
    bool sizeGiven = false;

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
        } else if (arg == "--quiet") {
            o.quiet = true;
        } else if (IsOption(arg, "--from")) {
            std::string value;
            if (!TakeValue(arg, "--from", i, argc, argv, value)) return Usage("--from needs slp or stl");
            if (value == "slp") o.from = From::Render;
            else if (value == "stl") o.from = From::Stl;
            else return Usage("--from takes slp or stl, not " + value);
        } else if (arg == "--color") {
            if (argc - i <= 3) return Usage("--color needs three numbers R G B");
            o.color.assign(argv + i + 1, argv + i + 4);
            i += 3;
        } else if (IsOption(arg, "--crease")) {
            std::string value;
            if (!TakeValue(arg, "--crease", i, argc, argv, value) || !ParseWhole(value, o.crease) ||
                !(o.crease >= 0 && o.crease <= 180))
                return Usage("--crease needs an angle from 0 to 180 degrees");
        } else if (arg == "-o" || IsOption(arg, "--output-dir")) {
            std::string value;
            if (!TakeValue(arg, arg == "-o" ? "-o" : "--output-dir", i, argc, argv, value) || value.empty())
                return Usage("-o needs a directory");
            o.outputDir = value;
        } else if (arg == "-j" || IsOption(arg, "--jobs") || (arg.starts_with("-j") && arg.size() > 2)) {
            std::string value;
            if (arg.starts_with("-j") && arg.size() > 2) value = arg.substr(2);
            else if (!TakeValue(arg, arg == "-j" ? "-j" : "--jobs", i, argc, argv, value)) value.clear();
            if (!ParseWhole(value, o.jobs) || o.jobs == 0) return Usage("-j needs a number of threads, 1 or more");
        } else if (IsOption(arg, "--memory")) {
            std::string value;
            if (!TakeValue(arg, "--memory", i, argc, argv, value) || !ParseMemory(value, o.memory))
                return Usage("--memory needs a size in bytes, or with K, M, G or T, such as 512M");
        } else if (arg == "--mesh2") {
            o.mesh2 = true;
        } else if (arg == "--declare") {
            o.declare = true;
        } else if (arg == "--y-up") {
            o.yUp = true;
        } else if (IsOption(arg, "--scene") || IsOption(arg, "--preview")) {
            const std::string_view name = arg.substr(0, arg.find('='));
            std::string value;
            if (!TakeValue(arg, name, i, argc, argv, value) || value.empty())
                return Usage(std::string(name) + " needs a file name");
            (name == "--scene" ? o.scene : o.preview) = value;
        } else if (IsOption(arg, "--size")) {
            std::string value;
            if (!TakeValue(arg, "--size", i, argc, argv, value) || !ParseSize(value, o.width, o.height))
                return Usage("--size needs WxH, from 1x1 to 16384x16384");
            sizeGiven = true;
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
    if (!o.outputDir.empty()) {
        if (o.names.empty()) return Usage("-o DIR needs at least one FILE");
    } else if (o.names.size() != 2) {
        return Usage(o.names.size() < 2 ? "INPUT and OUTPUT are needed" : "too many file names");
    }
    // Both turn the model upright; together they would turn it twice.
    if (o.yUp && o.rotate) return Usage("--y-up and --rotate exclude each other");
    if (sizeGiven && o.scene.empty() && o.preview.empty()) return Usage("--size needs --scene or --preview");
    // A scene and a picture belong to one output file.
    if (!o.outputDir.empty() && (!o.scene.empty() || !o.preview.empty()))
        return Usage("--scene and --preview convert one INPUT into one OUTPUT, not with -o");
    return result;
}

}  // namespace meshmill::cli
