#pragma once
// The batch tool's command line: what to do and with which options, or why the words are wrong.

#include <cstdint>
#include <string>
#include <vector>

namespace meshmill::cli {

enum class From { ByName, Render, Stl };

struct Options {
    bool rotate = false;
    bool smooth = false;
    bool manipulate = false;
    std::string manipText;  // as given, UTF-8
    bool bounds = false;
    bool verbose = false;
    bool quiet = false;  // no progress line
    From from = From::ByName;
    std::vector<std::string> color = {"1", "1", "1"};  // STL: R G B as given
    double crease = 30;                                 // STL, smooth: degrees
    std::string outputDir;                              // set: many files, names are the inputs
    unsigned jobs = 0;                                  // 0: one per processor
    std::uint64_t memory = 0;                           // bytes for the whole batch; 0: the default
    bool mesh2 = false;
    bool declare = false;
    bool yUp = false;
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

// Reads argv[1..argc-1]. Never fails: a bad command line comes back as Action::Usage.
Arguments ParseArguments(int argc, const char* const* argv);

extern const char* const kUsage;
extern const char* const kHelp;

}  // namespace meshmill::cli
