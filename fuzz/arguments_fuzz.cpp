// The batch tool's command line: any words (the input split at NUL bytes) are read into exactly
// what a plain model says, or refused with a reason; nothing else happens. The model finds the
// options by the option table's names and value forms and applies to each its own rule.

#include <cctype>
#include <cstddef>
#include <map>
#include <set>
#include <optional>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "core/numbers.h"
#include "fuzz/support.h"

namespace {

using namespace meshmill::fuzz;

using meshmill::cli::Arguments;
using meshmill::cli::OptionEntry;
using meshmill::cli::Options;
using Values = std::vector<std::string>;

// What one option does with its values (none when they are missing), as the help text states it;
// false: the command line is refused.
using Rule = bool (*)(Arguments& want, bool& sized, const Values& values);

template <bool Options::*flag>
bool Set(Arguments& want, bool&, const Values&) {
    want.options.*flag = true;
    return true;
}

// A number of at most max, in decimal digits only.
std::optional<std::uint64_t> Digits(const std::string& text, std::uint64_t max) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    unsigned __int128 n = 0;
    for (char c : text) {
        n = n * 10 + static_cast<unsigned>(c - '0');
        if (n > max) return std::nullopt;
    }
    return static_cast<std::uint64_t>(n);
}

// The rule of every option, by its name; the table's entries that have none fail the target.
const std::map<std::string_view, Rule>& Rules() {
    static const std::map<std::string_view, Rule> rules = {
        {"--rotate", Set<&Options::rotate>},
        {"--smooth", Set<&Options::smooth>},
        {"--bounds", Set<&Options::bounds>},
        {"--grid", Set<&Options::grid>},
        {"--json", Set<&Options::json>},
        {"--strict", Set<&Options::strict>},
        {"--verbose", Set<&Options::verbose>},
        {"--quiet", Set<&Options::quiet>},
        {"--force", Set<&Options::force>},
        {"--declare", Set<&Options::declare>},
        {"--y-up", Set<&Options::yUp>},
        {"--keep-axes", Set<&Options::keepAxes>},
        {"--up",
         [](Arguments& want, bool&, const Values& v) {
             if (v.empty() || (v[0] != "z" && v[0] != "y")) return false;
             want.options.up = v[0] == "z" ? meshmill::UpAxis::Z : meshmill::UpAxis::Y;
             return true;
         }},
        {"--mesh2",
         [](Arguments& want, bool&, const Values&) {
             want.options.form = meshmill::WriterNamed("mesh2");
             return true;
         }},
        {"--help",
         [](Arguments& want, bool&, const Values&) {
             want.action = Arguments::Action::Help;
             return true;
         }},
        {"--version",
         [](Arguments& want, bool&, const Values&) {
             want.action = Arguments::Action::Version;
             return true;
         }},
        {"--manip",
         [](Arguments& want, bool&, const Values& v) {
             if (v.empty()) return false;
             want.options.manipulate = true;
             want.options.manipText = v[0];
             return true;
         }},
        {"--color",
         [](Arguments& want, bool&, const Values& v) {
             if (v.size() != 3) return false;
             // Each word a number, by the exact reading.
             for (const std::string& word : v) try {
                     meshmill::ParseNumberReference(word);
                 } catch (const meshmill::Exception&) {
                     return false;
                 }
             want.options.color = v;
             return true;
         }},
        {"--from",
         [](Arguments& want, bool&, const Values& v) {
             // Every reader the help lists by name.
             if (v.empty() || !meshmill::ReaderNamed(v[0])) return false;
             want.options.from = meshmill::ReaderNamed(v[0]);
             return true;
         }},
        {"--crease",
         [](Arguments& want, bool&, const Values& v) {
             if (v.empty()) return false;
             const std::string& value = v[0];
             char* end = nullptr;
             // strtod also reads hexadecimal, leading blanks and a plus sign; the tool reads none.
             double angle = value.empty() || std::isspace(static_cast<unsigned char>(value[0])) || value[0] == '+' ||
                                    value.find_first_of("xX") != std::string::npos
                                ? -1
                                : std::strtod(value.c_str(), &end);
             if (end != value.c_str() + value.size() || !(angle >= 0 && angle <= 180)) return false;
             want.options.crease = angle;
             return true;
         }},
        {"--gltf-scene",
         [](Arguments& want, bool&, const Values& v) {
             // A scene's number up to 2^30, in digits only, or all.
             if (v.empty()) return false;
             if (v[0] == "all") {
                 want.options.gltfScene = meshmill::GltfOptions::kAllScenes;
                 return true;
             }
             const std::optional<std::uint64_t> n = Digits(v[0], 1u << 30);
             if (!n) return false;
             want.options.gltfScene = static_cast<int>(*n);
             return true;
         }},
        {"--size",
         [](Arguments& want, bool& sized, const Values& v) {
             // WxH, each 1 to 16384 in at most five digits.
             if (v.empty()) return false;
             const std::size_t x = v[0].find('x');
             if (x == std::string::npos) return false;
             auto size = [](const std::string& digits, int& out) {
                 if (digits.size() > 5) return false;
                 const std::optional<std::uint64_t> n = Digits(digits, 16384);
                 if (!n || *n == 0) return false;
                 out = static_cast<int>(*n);
                 return true;
             };
             if (!size(v[0].substr(0, x), want.options.width) || !size(v[0].substr(x + 1), want.options.height))
                 return false;
             sized = true;
             return true;
         }},
        {"--scene",
         [](Arguments& want, bool&, const Values& v) {
             if (v.empty() || v[0].empty()) return false;
             want.options.scene = v[0];
             return true;
         }},
        {"--preview",
         [](Arguments& want, bool&, const Values& v) {
             if (v.empty() || v[0].empty()) return false;
             // The formats POV-Ray 3.7 writes, by the name's last extension in any case.
             std::string name = v[0];
             for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
             const std::size_t dot = name.rfind('.');
             if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return false;
             static const std::set<std::string> pictures = {"png", "jpg", "jpeg", "tga", "ppm", "bmp", "exr", "hdr"};
             if (!pictures.contains(name.substr(dot + 1))) return false;
             want.options.preview = v[0];
             return true;
         }},
        {"--memory",
         [](Arguments& want, bool&, const Values& v) {
             // Bytes, or with K, M, G or T (any case) for powers of 1024; at least one byte.
             if (v.empty()) return false;
             std::string digits = v[0];
             unsigned shift = 0;
             if (const std::size_t unit = digits.empty() ? std::string::npos : std::string("kmgt").find(
                     static_cast<char>(std::tolower(static_cast<unsigned char>(digits.back()))));
                 unit != std::string::npos) {
                 shift = 10 * static_cast<unsigned>(unit + 1);
                 digits.pop_back();
             }
             const std::optional<std::uint64_t> n = Digits(digits, UINT64_MAX);
             if (!n || *n == 0 || (shift > 0 && *n > (UINT64_MAX >> shift))) return false;
             want.options.memory = *n << shift;
             return true;
         }},
        {"-o",
         [](Arguments& want, bool&, const Values& v) {
             if (v.empty() || v[0].empty()) return false;
             want.options.outputDir = v[0];
             return true;
         }},
        {"-j",
         [](Arguments& want, bool&, const Values& v) {
             const std::optional<std::uint64_t> n = v.empty() ? std::nullopt : Digits(v[0], UINT32_MAX);
             if (!n || *n == 0) return false;
             want.options.jobs = static_cast<unsigned>(*n);
             return true;
         }},
    };
    return rules;
}

// The entry words[i] names by the table's names and value forms, its values taken from the
// words: the next one (three) after a name, what follows "=" after a long name that takes one
// value, or what follows a joined short name in the same word. Null when no entry is named.
const OptionEntry* Named(const std::vector<std::string>& words, std::size_t& i, Values& values) {
    const std::string& w = words[i];
    for (const OptionEntry& entry : meshmill::cli::OptionTable()) {
        for (std::string_view name : {entry.name, entry.alias}) {
            if (name.empty()) continue;
            const std::size_t count = entry.takes == OptionEntry::Takes::Nothing      ? 0
                                      : entry.takes == OptionEntry::Takes::ThreeWords ? 3
                                                                                      : 1;
            if (w == name) {
                if (words.size() - i > count) {
                    values.assign(words.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                  words.begin() + static_cast<std::ptrdiff_t>(i + 1 + count));
                    i += count;
                }
                return &entry;
            }
            const bool one = entry.takes == OptionEntry::Takes::OneValue;
            if (!one || w.size() <= name.size() || w.compare(0, name.size(), name) != 0) continue;
            if (name.starts_with("--") && w[name.size()] == '=') {
                values = {w.substr(name.size() + 1)};
                return &entry;
            }
            if (entry.joined && !name.starts_with("--")) {
                values = {w.substr(name.size())};
                return &entry;
            }
        }
    }
    return nullptr;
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
            continue;
        }
        if (w == "--") {
            onlyNames = true;
            continue;
        }
        Values values;
        const OptionEntry* entry = Named(words, i, values);
        if (!entry) return refuse();
        if (!Rules().at(entry->name)(want, sized, values)) return refuse();
        if (want.action != Arguments::Action::Convert) return want;
    }
    auto& names = want.options.names;
    if (!want.options.outputDir.empty() ? names.empty() : names.empty() || names.size() > 2) return refuse();
    if (want.options.outputDir.empty() && names.size() == 1) {
        // The output beside the input: its folder, its name up to its last dot (a leading dot stays).
        if (names[0] == "-") return refuse();
        const std::size_t slash = names[0].rfind('/');
        const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
        const std::size_t dot = names[0].rfind('.');
        const std::size_t end = dot != std::string::npos && dot > start ? dot : names[0].size();
        names.push_back(names[0].substr(0, end) + ".pov");
    }
    if (want.options.json && (want.options.bounds || want.options.grid)) return refuse();
    if (want.options.json && want.options.outputDir.empty() && want.options.names[1] == "-") return refuse();
    if (want.options.yUp && want.options.rotate) return refuse();
    // An up axis is for the upright default alone.
    if (want.options.up && (want.options.keepAxes || want.options.rotate || want.options.yUp)) return refuse();
    if (sized && want.options.scene.empty() && want.options.preview.empty()) return refuse();
    if (!want.options.outputDir.empty() && (!want.options.scene.empty() || !want.options.preview.empty())) return refuse();
    return want;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Every option of the table has its rule in the model.
    static const bool covered = [] {
        for (const OptionEntry& entry : meshmill::cli::OptionTable()) Require(Rules().contains(entry.name));
        return true;
    }();
    (void)covered;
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
        Require(g.grid == w.grid && g.json == w.json && g.strict == w.strict);
        Require(g.manipulate == w.manipulate && g.manipText == w.manipText);
        Require(g.quiet == w.quiet && g.force == w.force && g.from == w.from && g.color == w.color && g.crease == w.crease);
        Require(g.gltfScene == w.gltfScene);
        Require(g.outputDir == w.outputDir && g.jobs == w.jobs && g.memory == w.memory);
        Require(g.form == w.form && g.declare == w.declare && g.yUp == w.yUp);
        Require(g.keepAxes == w.keepAxes && g.up == w.up);
        Require(g.scene == w.scene && g.preview == w.preview && g.width == w.width && g.height == w.height);
        break;
    }
    case Arguments::Action::Help:
    case Arguments::Action::Version:
        break;
    }
    return 0;
}
