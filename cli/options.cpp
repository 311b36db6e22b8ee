/*
 * Turns the command line's words into an Arguments value, or into a usage problem in the user's
 * language. ParseArguments walks the words: one that is no file name is looked up in a table, its
 * values are collected, and the entry's handler checks them and writes them into the shared result
 * through ParseState. A handler answers with an empty text or the problem, and the first problem
 * ends the reading. Rules that involve several options wait until all words are read, so the order
 * of options on the line doesn't matter to them. The help text is laid out from the same table, so
 * an entry added there is both parsed and documented.
 */
#include "cli/options.h"

#include "cli/preview.h"

#include <charconv>
#include <string_view>

#include "cli/messages.h"
#include "core/numbers.h"

namespace meshmill::cli {

// The two forms are the two branches of ParseArguments' final checks: without -o one or two names,
// with -o one or more. The extern declaration in options.h is what gives this constant external
// linkage; a const at namespace scope would otherwise be private to this file.
const char* const kUsage =
    "usage: meshmill-convert [OPTIONS] INPUT [OUTPUT]\n"
    "       meshmill-convert [OPTIONS] -o DIR FILE...\n";

namespace {

// The whole text must be the number: "90x" stops from_chars before the end and is refused, and so
// are an empty text, a leading blank or plus sign, and a number too large for the type. An
// unsigned Number refuses a minus sign too. On a from_chars error value keeps what it held, but
// trailing characters are noticed only after value has been written.
template <typename Number>
bool ParseWhole(std::string_view text, Number& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// "W" "x" "H", both from 1 to 16384.
bool ParseSize(std::string_view text, int& width, int& height) {
    auto number = [](std::string_view digits, int& value) {
        // At most five digits keeps the sum at 99999 or less, so the int cannot overflow before
        // the range is checked. Leading zeros count: "00640" passes, "000640" doesn't.
        if (digits.empty() || digits.size() > 5) return false;
        value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        return value >= 1 && value <= 16384;
    };
    // Splits at the first lower-case x, so "640x480x2" leaves "480x2" for the height, where the
    // second x is refused as no digit. The width is already written when the height fails; that
    // does no harm, as the caller then reports a usage problem and the options are dropped.
    std::size_t x = text.find('x');
    return x != std::string_view::npos && number(text.substr(0, x), width) && number(text.substr(x + 1), height);
}

// Bytes, or a number followed by K, M, G or T (powers of 1024); at least one byte.
bool ParseMemory(std::string_view text, std::uint64_t& bytes) {
    std::uint64_t unit = 1;
    if (!text.empty()) {
        // Clearing bit 0x20 turns a lower-case letter into its capital, so "512m" equals "512M". A
        // digit becomes a control character, which is not among the units.
        const char last = static_cast<char>(text.back() & ~0x20);
        const std::string_view units = "KMGT";
        if (std::size_t at = units.find(last); at != std::string_view::npos) {
            // The position in "KMGT" gives the power: K at 0 is 1 << 10, M at 1 is 1 << 20, T at 3
            // is 1 << 40. So 512M is 512 * 1048576 = 536870912 bytes.
            unit = std::uint64_t{1} << (10 * (at + 1));
            text.remove_suffix(1);
        }
    }
    std::uint64_t count = 0;
    // A unit without a number, as in "K", has left an empty text by now. The division tests for
    // overflow before the product is formed: with T the limit is 16777215, so 16777216T is refused
    // instead of wrapping to 0.
    if (text.empty() || !ParseWhole(text, count) || count == 0 || count > ~std::uint64_t{0} / unit) return false;
    bytes = count * unit;
    return true;
}

using Takes = OptionEntry::Takes;
using Values = std::span<const std::string>;

// ParseState holds a reference, so what a handler sets here is at once in the result
// ParseArguments is building.
Options& Of(ParseState& state) { return state.result.options; }

// "a, b or c", for the help, which stays English.
std::string EnglishList(const std::vector<std::string>& items) {
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The separator goes before each item but the first, and the last one gets " or ": of
        // three items, the second is preceded by ", " and the third by " or ".
        if (i > 0) list += i + 1 == items.size() ? " or " : ", ";
        list += items[i];
    }
    return list;
}

// The registered readers' names: "slp", "stl".
std::vector<std::string> ReaderNames() {
    std::vector<std::string> names;
    for (const ReaderFormat& reader : Readers()) names.emplace_back(reader.name);
    return names;
}

// How a name chooses its reader, as "a name ending in .stl is STL".
std::string ReaderChoice() {
    std::string choice;
    // The first registered reader gets no phrase here. subspan(1) requires at least one reader to
    // be registered.
    for (const ReaderFormat& reader : Readers().subspan(1))
        for (std::string_view extension : reader.extensions) {
            if (extension.empty()) continue;
            if (!choice.empty()) choice += ", ";
            choice.append("a name ending in .").append(extension).append(" is ").append(reader.title);
        }
    return choice;
}

// The member to set is a template argument, so each switch gets a function of its own with the
// signature OptionEntry::apply needs, and the table can hold plain function pointers.
template <bool Options::*flag>
std::string Flag(ParseState& state, const OptionEntry&, Values) {
    Of(state).*flag = true;
    return {};
}

std::string Action(ParseState& state, const OptionEntry& entry, Values) {
    // The entry's name is compared, not the word typed, so -h arrives here as "--help". Either
    // action differs from Convert, which makes ParseArguments return at once.
    state.result.action = entry.name == "--version" ? Arguments::Action::Version : Arguments::Action::Help;
    return {};
}

// A writer's option: the form whose option it is.
std::string Form(ParseState& state, const OptionEntry& entry, Values) {
    // Options of this kind share one field, so the last one given wins. The table's name must
    // equal the writer's option exactly; without a match the form stays as it was.
    for (const WriterFormat& writer : Writers())
        if (writer.option == entry.name) Of(state).form = &writer;
    return {};
}

std::string Manip(ParseState& state, const OptionEntry&, Values values) {
    // Only a missing value is refused. An empty text is accepted, and the separate manipulate flag
    // tells it from no --manip at all.
    if (values.empty()) return Tr("--manip needs a text");
    Of(state).manipulate = true;
    Of(state).manipText = values[0];
    return {};
}

// A file name that must not be empty: the scene's or the picture's.
template <std::string Options::*file>
std::string FileName(ParseState& state, const OptionEntry& entry, Values values) {
    // An empty name must not get through: in Options an empty scene or preview means that none was
    // asked for, so the option would be silently ignored.
    if (values.empty() || values[0].empty()) return Fill(Tr("%s needs a file name"), {std::string(entry.name)});
    Of(state).*file = values[0];
    return {};
}

// The picture's format comes from its name, among those POV-Ray writes.
std::string Preview(ParseState& state, const OptionEntry& entry, Values values) {
    // This goes first because it also proves that values[0] exists, which the lines below read
    // without a check.
    if (std::string problem = FileName<&Options::preview>(state, entry, values); !problem.empty()) return problem;
    // The extension is what follows the last dot of the file name, in either case: "out.PNG"
    // passes, "out" and "dir.png/out" don't. RenderPicture looks the format up again for itself.
    if (!PictureFormatFor(values[0]))
        return Fill(Tr("--preview %s: the picture's name must end in %s"), {values[0], JoinedOr(PictureExtensions())});
    return {};
}

std::string Size(ParseState& state, const OptionEntry&, Values values) {
    if (values.empty() || !ParseSize(values[0], Of(state).width, Of(state).height))
        return Tr("--size needs WxH, from 1x1 to 16384x16384");
    // Width and height cannot show whether --size was given, since 640x480 may be typed as well as
    // defaulted. The final check needs to know.
    state.sizeGiven = true;
    return {};
}

std::string From(ParseState& state, const OptionEntry&, Values values) {
    if (values.empty()) return Fill(Tr("--from needs %s"), {JoinedOr(ReaderNames())});
    // A null reader means "choose by each input's name", so an unknown format has to be refused
    // here or it would quietly fall back to that choice.
    Of(state).from = ReaderNamed(values[0]);
    if (!Of(state).from) return Fill(Tr("--from takes %s, not %s"), {JoinedOr(ReaderNames()), values[0]});
    return {};
}

std::string Color(ParseState& state, const OptionEntry&, Values values) {
    // ValuesOf gives all three words or none, so a non-empty list is a complete colour.
    if (values.empty()) return Tr("--color needs three numbers R G B");
    // Checked here: words that are no numbers are more likely the file names than a colour.
    for (const std::string& value : values) try {
            // Called only for its exception; the number itself is dropped, and the words are
            // stored as they were typed.
            ParseNumber(value);
        } catch (const Exception&) {
            return Fill(Tr("--color needs three numbers R G B, not '%s'"), {value});
        }
    Of(state).color.assign(values.begin(), values.end());
    return {};
}

std::string Crease(ParseState& state, const OptionEntry&, Values values) {
    double& crease = Of(state).crease;
    // The range is written as a negation so that NaN is refused: from_chars reads "nan" for a
    // double, and both comparisons are then false. "inf" fails the upper bound.
    if (values.empty() || !ParseWhole(values[0], crease) || !(crease >= 0 && crease <= 180))
        return Tr("--crease needs an angle from 0 to 180 degrees");
    return {};
}

std::string GltfScene(ParseState& state, const OptionEntry&, Values values) {
    // Read as unsigned, so "-1" is no number here and a negative index cannot be typed. The bound
    // of 1 << 30 keeps the cast to int in range.
    unsigned scene = 0;
    if (!values.empty() && values[0] == "all") Of(state).gltfScene = GltfOptions::kAllScenes;
    else if (!values.empty() && ParseWhole(values[0], scene) && scene <= 1u << 30) Of(state).gltfScene = static_cast<int>(scene);
    else return Tr("--gltf-scene needs a scene's number, from 0, or all");
    return {};
}

std::string Up(ParseState& state, const OptionEntry&, Values values) {
    // Only the lower-case letters are taken. Setting up at all, even to the axis the format has
    // anyway, makes the final checks refuse --keep-axes, --rotate and --y-up.
    if (values.empty() || (values[0] != "z" && values[0] != "y")) return Tr("--up needs z or y");
    Of(state).up = values[0] == "z" ? UpAxis::Z : UpAxis::Y;
    return {};
}

std::string OutputDir(ParseState& state, const OptionEntry&, Values values) {
    // A non-empty outputDir is what switches the whole run to many files, so an empty one would be
    // taken for a run without -o.
    if (values.empty() || values[0].empty()) return Tr("-o needs a directory");
    Of(state).outputDir = values[0];
    return {};
}

std::string Jobs(ParseState& state, const OptionEntry&, Values values) {
    unsigned& jobs = Of(state).jobs;
    // 0 is refused because the field uses it for "one per processor"; that default is had by
    // leaving -j out.
    if (values.empty() || !ParseWhole(values[0], jobs) || jobs == 0) return Tr("-j needs a number of threads, 1 or more");
    return {};
}

std::string Memory(ParseState& state, const OptionEntry&, Values values) {
    // ParseMemory refuses 0 bytes, which keeps the field's 0 free to mean the default. It writes
    // the field only on success.
    if (values.empty() || !ParseMemory(values[0], Of(state).memory))
        return Tr("--memory needs a size in bytes, or with K, M, G or T, such as 512M");
    return {};
}

// Each row gives name, alias, what it takes, joined, synopsis, help and handler, in the order of
// OptionEntry's fields. The rows' order is the help's order. Lists of formats inside the help are
// built from the registries, so they follow what is registered.
std::vector<OptionEntry> MakeTable() {
    return {
        {"--rotate", "", Takes::Nothing, false, "--rotate",
         "rotate every object by -90 degrees about X (implies --keep-axes)", Flag<&Options::rotate>},
        {"--smooth", "", Takes::Nothing, false, "--smooth",
         "write smooth triangles with the vertex normals (computed for STL, and\nfor OBJ faces without their own within their smoothing groups)", Flag<&Options::smooth>},
        {"--manip", "", Takes::OneValue, false, "--manip TEXT",
         "add TEXT as a line to every object (the common manipulation string)", Manip},
        {"--up", "", Takes::OneValue, false, "--up z|y",
         "the inputs' up axis, where their format's convention is wrong for them\n(STL: z; OBJ, PLY, OFF: y); render files too",
         Up},
        {"--keep-axes", "", Takes::Nothing, false, "--keep-axes",
         "write the coordinates as they are read, not turned upright", Flag<&Options::keepAxes>},
        {"--y-up", "", Takes::Nothing, false, "--y-up",
         "exchange Y and Z whatever the format (implies --keep-axes; not with\n--rotate)",
         Flag<&Options::yUp>},
        {"--mesh2", "", Takes::Nothing, false, "--mesh2", "write every solid as a mesh2, each distinct vertex once",
         Form},
        {"--declare", "", Takes::Nothing, false, "--declare",
         "declare the objects (#declare Name = object { ... }) and their union,\nnamed after OUTPUT, instead of "
         "placing them",
         Flag<&Options::declare>},
        {"--scene", "", Takes::OneValue, false, "--scene FILE",
         "also write a scene with camera, lights, floor and sky that includes OUTPUT", FileName<&Options::scene>},
        {"--preview", "", Takes::OneValue, false, "--preview FILE",
         "render the scene with povray from the PATH into a picture whose format\nis its extension: " +
             EnglishList(PictureExtensions()),
         Preview},
        {"--size", "", Takes::OneValue, false, "--size WxH",
         "the picture's size in pixels (default 640x480; the scene's camera fits it)", Size},
        {"--bounds", "", Takes::Nothing, false, "--bounds",
         "print the box of the corners as written (upright, or after --rotate or\n--y-up) as \"Min X Y Z\" and "
         "\"Max X Y Z\" with the output's numbers, on\nstandard output; on standard error when OUTPUT is standard "
         "output\nby any name",
         Flag<&Options::bounds>},
        {"--grid", "", Takes::Nothing, false, "--grid",
         "print the final bounds as the window's grid shows them (normals included,\nyour decimal separator), where "
         "--bounds prints",
         Flag<&Options::grid>},
        {"--json", "", Takes::Nothing, false, "--json",
         "print one JSON object per input on standard output: format, solids,\ntriangles, the box, the output, "
         "seconds, warnings, the error",
         Flag<&Options::json>},
        {"--strict", "", Takes::Nothing, false, "--strict", "exit with status 1 when there is any warning",
         Flag<&Options::strict>},
        {"--verbose", "", Takes::Nothing, false, "--verbose", "print each status text on standard error",
         Flag<&Options::verbose>},
        {"--from", "", Takes::OneValue, false, "--from FORMAT",
         "read every input as " + EnglishList(ReaderNames()) + " (default: " + ReaderChoice() + ")", From},
        {"--color", "", Takes::ThreeWords, false, "--color R G B",
         "STL, OBJ, PLY, OFF: the colour of objects without one of their own (default 1 1 1)", Color},
        {"--crease", "", Takes::OneValue, false, "--crease DEG",
         "STL, OBJ, PLY, OFF with --smooth: edges sharper than DEG degrees stay sharp\n(default 30; OBJ faces of a numbered smoothing group ignore it)", Crease},
        {"--gltf-scene", "", Takes::OneValue, false, "--gltf-scene N",
         "glTF: read scene N (from 0), or every scene with all (default: the file's\ndefault scene)", GltfScene},
        {"-o", "--output-dir", Takes::OneValue, false, "-o, --output-dir DIR", "many files: write each FILE to DIR/NAME.pov",
         OutputDir},
        {"-j", "--jobs", Takes::OneValue, true, "-j, --jobs N",
         "many files: convert on up to N threads (default: one per processor)", Jobs},
        {"--memory", "", Takes::OneValue, false, "--memory SIZE",
         "many files: start no more at once than their estimated memory fits into\nSIZE, in bytes or with K, M, G, "
         "T (default: a quarter of the machine's)",
         Memory},
        {"--quiet", "", Takes::Nothing, false, "--quiet", "no progress line on a terminal", Flag<&Options::quiet>},
        {"--force", "", Takes::Nothing, false, "--force",
         "replace an OUTPUT that is itself a mesh file (by its content or its name)", Flag<&Options::force>},
        {"--help", "-h", Takes::Nothing, false, "-h, --help", "print this help", Action},
        {"--version", "", Takes::Nothing, false, "--version", "print the version", Action},
    };
}

// The help's list: the synopsis from column 3, the description from column 18, on a line of
// its own after a synopsis too long for the column.
std::string OptionList() {
    // The text before the description is 17 characters wide, at least two of them blank after the
    // synopsis. "  --from FORMAT" has 15 characters and just fits; "  --preview FILE" has 16, so
    // its description starts on the next line.
    constexpr std::size_t column = 17;
    const std::string indent(column, ' ');
    std::string text;
    for (const OptionEntry& entry : OptionTable()) {
        std::string line = "  " + entry.synopsis;
        if (line.size() + 2 > column) line += "\n" + indent;
        else line.resize(column, ' ');
        // A line break inside a description is followed by the same indent, so help texts in the
        // table must not bring blanks of their own for alignment.
        for (char c : entry.help) line += c == '\n' ? "\n" + indent : std::string(1, c);
        text += line + "\n";
    }
    return text;
}

// The values of entry given as word (a name of it) at argv[i]: stepping i past the words taken;
// empty when they are missing. Whether word names the entry at all is for the caller.
std::vector<std::string> ValuesOf(const OptionEntry& entry, std::string_view word, int& i, int argc,
                                  const char* const* argv) {
    std::vector<std::string> values;
    if (entry.takes == Takes::Nothing) return values;
    // OptionNamed accepted the word, so if it is neither name in full it must carry its value:
    // "--size=800x600" or "-j4".
    if (word != entry.name && word != entry.alias) {  // joined
        // A long name's value starts after the first "=", so "--scene=a=b" gives "a=b", and
        // "--scene=" gives one empty value rather than none. A short name's value starts after
        // entry.name, so "-j4" gives "4"; for this to work, a joined entry must have its short
        // form as name, not as alias.
        values.emplace_back(word.substr(word.find('=') == std::string_view::npos || !word.starts_with("--")
                                            ? entry.name.size()
                                            : word.find('=') + 1));
        return values;
    }
    const int count = entry.takes == Takes::ThreeWords ? 3 : 1;
    // argc - i - 1 words follow argv[i]. With argc 4 and i 1 there are two, too few for --color:
    // the list stays empty, i stays put, and the handler words the complaint.
    if (argc - i <= count) return values;
    // The words are taken whatever they look like, so a value may begin with a dash: "--color -1 0
    // 0" reads three numbers, and "--scene --json" names a file "--json".
    values.assign(argv + i + 1, argv + i + 1 + count);
    // Leaves i on the last value; the loop in ParseArguments steps on to the next word.
    i += count;
    return values;
}

}  // namespace

std::string OutputBeside(const std::string& input) {
    const std::size_t slash = input.rfind('/');
    // The slash stays with the folder, so "/gear.stl" keeps "/" and a bare name gets an empty
    // folder, which leaves the output in the current one.
    const std::string folder = slash == std::string::npos ? std::string() : input.substr(0, slash + 1);
    return folder + BaseNameOf(input) + ".pov";
}

const std::vector<OptionEntry>& OptionTable() {
    // Built on the first call, so the registries are not read during static initialisation, and
    // never changed afterwards. The pointers OptionNamed returns into it therefore stay valid.
    static const std::vector<OptionEntry> table = MakeTable();
    return table;
}

const OptionEntry* OptionNamed(std::string_view word) {
    for (const OptionEntry& entry : OptionTable()) {
        for (std::string_view name : {entry.name, entry.alias}) {
            // Needed because every word starts with an empty name: a joined entry without an alias
            // would otherwise match anything.
            if (name.empty()) continue;
            if (word == name) return &entry;
            // Past an exact match, only options with a single value may carry it in the word.
            // "--json=1" and "--color=1" are therefore unknown options.
            if (entry.takes != Takes::OneValue || word.size() <= name.size() || !word.starts_with(name)) continue;
            // The "=" must follow the name directly, so "--scenery" is not taken for --scene, and
            // shortened names are not recognised.
            if (name.starts_with("--") && word[name.size()] == '=') return &entry;
            // "-j4" matches here; "-oDIR" doesn't, as -o is not marked joined.
            if (entry.joined && !name.starts_with("--")) return &entry;
        }
    }
    return nullptr;
}

const std::string& HelpText() {
    // Put together once and then kept. Only the option list in the middle comes from the table;
    // the format names and axis rules around it are plain text, to be kept in step by hand.
    static const std::string text =
        "Converts a Render solid file (.slp), an STL file (ASCII or binary), an OBJ file (.obj, with its\n"
        "MTL materials), a PLY file (.ply, ASCII or binary), an OFF file (.off) or a glTF file (.gltf,\n"
        ".glb) into a POV-Ray include file (.pov), one object per solid. Without OUTPUT, INPUT's folder\n"
        "gets NAME.pov. With -o, converts each FILE into DIR/NAME.pov, making DIR and its parents when\n"
        "they are missing.\n"
        "INPUT - reads standard input; OUTPUT - writes standard output, as it was redirected (nothing\n"
        "is emptied, an append stays an append). A file named - is given as ./-.\n"
        "\n" +
        OptionList() +
        "\n"
        "Axes: a mesh file (not a render file) is written upright and not mirrored in POV-Ray's\n"
        "left-handed y-up frame. A right-handed z-up model (STL) has Y and Z exchanged, a y-up one\n"
        "(OBJ, PLY, OFF) Z negated; --up says which axis is up, --keep-axes leaves them as read.\n"
        "\n"
        "      Z                  Y                  Y   Z\n"
        "      |  Y               |                  |  /\n"
        "      | /                |                  | /\n"
        "      +---- X            +---- X            +---- X\n"
        "                        /\n"
        "                       Z\n"
        "  z up (STL):         y up (OBJ, PLY,      POV-Ray\n"
        "  Y and Z exchanged   OFF): Z negated\n"
        "\n"
        "On a terminal, control characters from the input are shown escaped, as \\x1b.\n"
        "\n"
        "Exit status: 0 on success, 1 when the conversion fails or a text asked for (the bounds, a\n"
        "status, this help) cannot be written, 2 on a usage error. A pipe whose reader goes away is a\n"
        "failed write like any other.\n";
    return text;
}

Arguments ParseArguments(int argc, const char* const* argv) {
    Arguments result;
    ParseState state{result};
    Options& o = result.options;
    bool optionsDone = false;

    // Returns a fresh Arguments, so the caller of a refused command line sees default options and
    // never half-read ones.
    const auto usage = [&](std::string problem) {
        Arguments refused;
        refused.action = Arguments::Action::Usage;
        refused.problem = std::move(problem);
        return refused;
    };
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // A lone "-" is a name, standing for a standard stream, and so is an empty word. After
        // "--" every word is a name, even a second "--".
        if (optionsDone || arg.empty() || arg[0] != '-' || arg == "-") {
            o.names.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsDone = true;
            continue;
        }
        const OptionEntry* entry = OptionNamed(arg);
        if (!entry) return usage(Fill(Tr("unknown option %s"), {std::string(arg)}));
        // Takes i by reference and moves it past the words used as values, so they are not read
        // again as names or options.
        const std::vector<std::string> values = ValuesOf(*entry, arg, i, argc, argv);
        // The handler is called even when the values are missing, because the wording of that
        // problem is its own.
        if (std::string problem = entry->apply(state, *entry, values); !problem.empty()) return usage(problem);
        // Help and version stop the reading: "--help --bogus" still gives the help, while "--bogus
        // --help" is a usage error. The checks below are skipped as well.
        if (result.action != Arguments::Action::Convert) return result;
    }
    // With -o the names are all inputs, and their number has no upper limit. Without it, this
    // chain leaves exactly two names, INPUT and OUTPUT.
    if (!o.outputDir.empty()) {
        if (o.names.empty()) return usage(Tr("-o DIR needs at least one FILE"));
    } else if (o.names.empty()) {
        return usage(Tr("INPUT is needed"));
    } else if (o.names.size() == 1) {
        // Standard input has no name to put the output beside.
        if (o.names[0] == "-") return usage(Tr("OUTPUT is needed when INPUT is standard input"));
        // Completes the pair, so code after this need not tell a given output from a derived one.
        o.names.push_back(OutputBeside(o.names[0]));
    } else if (o.names.size() > 2) {
        return usage(Tr("too many file names"));
    }
    // The report is standard output's; one line of bounds or of the file would break it.
    if (o.json && (o.bounds || o.grid))
        return usage(Fill(Tr("--json and %s exclude each other"), {o.bounds ? "--bounds" : "--grid"}));
    // Compares the spelling only: "-" is standard output, "./-" is a file of that name.
    if (o.json && o.outputDir.empty() && o.names.size() == 2 && o.names[1] == "-")
        return usage(Tr("--json prints on standard output: OUTPUT cannot be - with it"));
    // Both turn the model upright; together they would turn it twice.
    if (o.yUp && o.rotate) return usage(Tr("--y-up and --rotate exclude each other"));
    // Each of these writes the axes its own way: an up axis would be ignored.
    if (o.up)
        for (auto [given, name] : {std::pair{o.keepAxes, "--keep-axes"}, {o.rotate, "--rotate"}, {o.yUp, "--y-up"}})
            if (given) return usage(Fill(Tr("--up and %s exclude each other"), {std::string(name)}));
    if (state.sizeGiven && o.scene.empty() && o.preview.empty()) return usage(Tr("--size needs --scene or --preview"));
    // A scene and a picture belong to one output file.
    if (!o.outputDir.empty() && (!o.scene.empty() || !o.preview.empty()))
        return usage(Tr("--scene and --preview convert one INPUT into one OUTPUT, not with -o"));
    return result;
}

}  // namespace meshmill::cli
