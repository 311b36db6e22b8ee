// The batch tool's command line: any words (the input split at NUL bytes) are read into exactly
// what a plain model of the syntax says, or refused with a reason; nothing else happens.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"

namespace {

using meshmill::cli::Arguments;

// Names the broken rule before aborting, so that a crash file explains itself.
#define Require(condition) \
    ((condition) ? void() : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

// The syntax as the help text states it, word by word.
Arguments Model(const std::vector<std::string>& words) {
    Arguments want;
    auto refuse = [] {
        Arguments a;
        a.action = Arguments::Action::Usage;
        return a;
    };
    bool onlyNames = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        const bool option = !onlyNames && w.size() >= 2 && w[0] == '-';
        if (!option) {
            want.options.names.push_back(w);
        } else if (w == "--") {
            onlyNames = true;
        } else if (w == "--help" || w == "-h" || w == "--version") {
            Arguments a;
            a.action = w == "--version" ? Arguments::Action::Version : Arguments::Action::Help;
            return a;
        } else if (w == "--manip") {
            if (i + 1 == words.size()) return refuse();
            want.options.manipulate = true;
            want.options.manipText = words[++i];
        } else if (w.rfind("--manip=", 0) == 0) {
            want.options.manipulate = true;
            want.options.manipText = w.substr(8);
        } else if (w == "--rotate" || w == "--smooth" || w == "--bounds" || w == "--verbose") {
            bool& flag = w == "--rotate" ? want.options.rotate
                         : w == "--smooth" ? want.options.smooth
                         : w == "--bounds" ? want.options.bounds
                                           : want.options.verbose;
            flag = true;
        } else {
            return refuse();
        }
    }
    if (want.options.names.size() != 2) return refuse();
    return want;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        std::size_t nul = rest.find('\0');
        words.emplace_back(rest.substr(0, nul));
        rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    }
    std::vector<const char*> argv{"meshmill-convert"};
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);

    const Arguments got = meshmill::cli::ParseArguments(static_cast<int>(argv.size() - 1), argv.data());
    const Arguments want = Model(words);
    Require(got.action == want.action);
    switch (got.action) {
    case Arguments::Action::Usage:
        Require(!got.problem.empty());
        break;
    case Arguments::Action::Convert: {
        const auto& g = got.options;
        const auto& w = want.options;
        Require(g.names == w.names && g.names.size() == 2);
        Require(g.rotate == w.rotate && g.smooth == w.smooth && g.bounds == w.bounds && g.verbose == w.verbose);
        Require(g.manipulate == w.manipulate && g.manipText == w.manipText);
        break;
    }
    case Arguments::Action::Help:
    case Arguments::Action::Version:
        break;
    }
    return 0;
}
