// The batch tool's command line: any words (the input split at NUL bytes) are read into exactly
// what a plain model of the syntax says, or refused with a reason; nothing else happens.

#include <cctype>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "fuzz/support.h"

namespace {

using namespace meshmill::fuzz;

using meshmill::cli::Arguments;
using meshmill::cli::From;

// An option with a value: true when words[i] is one of names. The value is the next word (none
// when it is missing), what follows "=" after a long name, or what follows "-j" in the same word.
bool Valued(const std::vector<std::string>& words, std::size_t& i, std::initializer_list<std::string_view> names,
            std::optional<std::string>& value) {
    const std::string& w = words[i];
    for (std::string_view name : names) {
        if (w == name) {
            if (i + 1 < words.size()) value = words[++i];
            return true;
        }
        const bool joined = w.size() > name.size() && w.compare(0, name.size(), name) == 0;
        if (joined && name.size() > 2 && w[name.size()] == '=') {
            value = w.substr(name.size() + 1);
            return true;
        }
        if (joined && name == "-j") {
            value = w.substr(2);
            return true;
        }
    }
    return false;
}

// The syntax as the help text states it, word by word.
Arguments Model(const std::vector<std::string>& words) {
    Arguments want;
    auto refuse = [] {
        Arguments a;
        a.action = Arguments::Action::Usage;
        return a;
    };
    bool onlyNames = false;
    bool sized = false;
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
        } else if (w == "--rotate" || w == "--smooth" || w == "--bounds" || w == "--verbose" || w == "--quiet" ||
                   w == "--mesh2" || w == "--declare" || w == "--y-up") {
            bool& flag = w == "--rotate"    ? want.options.rotate
                         : w == "--smooth"  ? want.options.smooth
                         : w == "--bounds"  ? want.options.bounds
                         : w == "--quiet"   ? want.options.quiet
                         : w == "--mesh2"   ? want.options.mesh2
                         : w == "--declare" ? want.options.declare
                         : w == "--y-up"    ? want.options.yUp
                                            : want.options.verbose;
            flag = true;
        } else if (w == "--color") {
            if (words.size() - i <= 3) return refuse();
            want.options.color.assign(words.begin() + i + 1, words.begin() + i + 4);
            i += 3;
        } else if (std::optional<std::string> given;
                   Valued(words, i,
                          {"--from", "--crease", "--output-dir", "--jobs", "--scene", "--preview", "--size", "--memory", "-o",
                           "-j"},
                          given)) {
            const std::string name = w.rfind("--", 0) == 0 ? w.substr(0, w.find('=')) : w.substr(0, 2);
            if (!given) return refuse();  // the value is missing
            const std::string& value = *given;
            if (name == "--from") {
                if (value != "slp" && value != "stl") return refuse();
                want.options.from = value == "slp" ? From::Render : From::Stl;
            } else if (name == "--crease") {
                char* end = nullptr;
                // strtod also reads hexadecimal, leading blanks and a plus sign; the tool reads none.
                double angle = value.empty() || std::isspace(static_cast<unsigned char>(value[0])) || value[0] == '+' ||
                                       value.find_first_of("xX") != std::string::npos
                                   ? -1
                                   : std::strtod(value.c_str(), &end);
                if (end != value.c_str() + value.size() || !(angle >= 0 && angle <= 180)) return refuse();
                want.options.crease = angle;
            } else if (name == "--size") {
                // WxH, each 1 to 16384 in at most five digits.
                std::size_t x = value.find('x');
                if (x == std::string::npos) return refuse();
                auto size = [](const std::string& digits, int& out) {
                    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
                        return false;
                    out = std::stoi(digits);
                    return out >= 1 && out <= 16384;
                };
                if (!size(value.substr(0, x), want.options.width) || !size(value.substr(x + 1), want.options.height))
                    return refuse();
                sized = true;
            } else if (name == "--scene" || name == "--preview") {
                if (value.empty()) return refuse();
                (name == "--scene" ? want.options.scene : want.options.preview) = value;
            } else if (name == "--memory") {
                // Bytes, or with K, M, G or T (any case) for powers of 1024; at least one byte.
                std::string digits = value;
                unsigned shift = 0;
                if (const std::size_t unit = digits.empty() ? std::string::npos : std::string("kmgt").find(
                        static_cast<char>(std::tolower(static_cast<unsigned char>(digits.back()))));
                    unit != std::string::npos) {
                    shift = 10 * static_cast<unsigned>(unit + 1);
                    digits.pop_back();
                }
                if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return refuse();
                unsigned __int128 n = 0;
                for (char c : digits) {
                    n = n * 10 + static_cast<unsigned>(c - '0');
                    if (n > UINT64_MAX) return refuse();
                }
                n <<= shift;
                if (n == 0 || n > UINT64_MAX) return refuse();
                want.options.memory = static_cast<std::uint64_t>(n);
            } else if (name == "--output-dir" || name == "-o") {
                if (value.empty()) return refuse();
                want.options.outputDir = value;
            } else {
                if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) return refuse();
                std::uint64_t n = 0;
                for (char c : value) {
                    n = n * 10 + static_cast<unsigned>(c - '0');
                    if (n > UINT32_MAX) return refuse();
                }
                if (n == 0) return refuse();
                want.options.jobs = static_cast<unsigned>(n);
            }
        } else {
            return refuse();
        }
    }
    if (!want.options.outputDir.empty() ? want.options.names.empty() : want.options.names.size() != 2) return refuse();
    if (want.options.yUp && want.options.rotate) return refuse();
    if (sized && want.options.scene.empty() && want.options.preview.empty()) return refuse();
    if (!want.options.outputDir.empty() && (!want.options.scene.empty() || !want.options.preview.empty())) return refuse();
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
        Require(g.names == w.names);
        Require(g.rotate == w.rotate && g.smooth == w.smooth && g.bounds == w.bounds && g.verbose == w.verbose);
        Require(g.manipulate == w.manipulate && g.manipText == w.manipText);
        Require(g.quiet == w.quiet && g.from == w.from && g.color == w.color && g.crease == w.crease);
        Require(g.outputDir == w.outputDir && g.jobs == w.jobs && g.memory == w.memory);
        Require(g.mesh2 == w.mesh2 && g.declare == w.declare && g.yUp == w.yUp);
        Require(g.scene == w.scene && g.preview == w.preview && g.width == w.width && g.height == w.height);
        break;
    }
    case Arguments::Action::Help:
    case Arguments::Action::Version:
        break;
    }
    return 0;
}
