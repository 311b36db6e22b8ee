#pragma once
// The batch tool's command line: what to do and with which options, or why the words are wrong.
// One table holds every option; the parser, the help text and the checks of the completion and
// the manual page all read it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/convert.h"

namespace meshmill::cli {

struct Options {
    bool rotate = false;
    bool smooth = false;
    bool manipulate = false;
    std::string manipText;  // as given, UTF-8
    bool bounds = false;  // the true box of the corners written
    bool grid = false;    // the window's grid after the same run
    bool json = false;    // one JSON object per input on standard output
    bool strict = false;  // any warning fails the run
    bool verbose = false;
    bool quiet = false;  // no progress line
    bool force = false;  // an OUTPUT that is a mesh file may be replaced
    const ReaderFormat* from = nullptr;                 // null: each input's reader by its name
    const WriterFormat* form = &Writers().front();
    std::vector<std::string> color = {"1", "1", "1"};  // STL: R G B as given
    double crease = 30;                                 // STL, smooth: degrees
    int gltfScene = GltfOptions::kDefaultScene;         // glTF: a scene's index, or every scene
    std::string outputDir;                              // set: many files, names are the inputs
    unsigned jobs = 0;                                  // 0: one per processor
    std::uint64_t memory = 0;                           // bytes for the whole batch; 0: the default
    bool declare = false;
    bool yUp = false;
    bool keepAxes = false;
    std::optional<UpAxis> up;                           // the inputs' up axis; none: each format's
    std::string scene;                                  // empty: no scene
    std::string preview;                                // empty: no picture
    int width = 640, height = 480;                      // of the picture; the scene's camera fits it
    std::vector<std::string> names;                     // INPUT OUTPUT, or the inputs with -o
};

struct Arguments {
    enum class Action { Convert, Help, Version, Usage };
    Action action = Action::Convert;
    Options options;
    std::string problem;  // with Usage: what is wrong
};

// What the options read so far have set, for the checks once all words are read.
struct ParseState {
    Arguments& result;
    bool sizeGiven = false;
};

struct OptionEntry {
    enum class Takes { Nothing, OneValue, ThreeWords };
    std::string_view name;   // as the help and the completion list it
    std::string_view alias;  // another name it is known by, not listed; empty: none
    // A value is the next word (the next three), or with a long name what follows "=" in the
    // same word; with joined also what follows a short name in it ("-j4").
    Takes takes;
    bool joined;
    std::string synopsis;  // the name and its value, as the help shows them
    std::string help;      // the help's description, lines joined by "\n"
    // Applies the option with its values (none when they are missing); returns an empty text, or
    // the usage problem.
    std::string (*apply)(ParseState& state, const OptionEntry& entry, std::span<const std::string> values);
};

// Every option, in the help's order.
const std::vector<OptionEntry>& OptionTable();

// The entry whose name or alias word is; null when none is.
const OptionEntry* OptionNamed(std::string_view word);

// Reads argv[1..argc-1]. Never fails: a bad command line comes back as Action::Usage.
Arguments ParseArguments(int argc, const char* const* argv);

// The output of an INPUT given alone: NAME.pov in INPUT's folder ("parts/gear.stl" gives
// "parts/gear.pov").
std::string OutputBeside(const std::string& input);

extern const char* const kUsage;
// The text --help prints after the usage: the introduction, the option table, the closing notes.
const std::string& HelpText();

}  // namespace meshmill::cli
