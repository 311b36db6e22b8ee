// The registries of readers and writers, and the places that describe the batch tool to its
// users: every registered format and every option is offered in the help, the completion and the
// manual page.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "core/read/registry.h"
#include "core/write/registry.h"
#include "support/temp_dir.h"

namespace {

using meshmill::ReaderFor;
using meshmill::ReaderFormat;
using meshmill::Readers;
using meshmill::WriterFormat;
using meshmill::Writers;
using meshmill::cli::OptionEntry;
using meshmill::cli::OptionTable;
using meshmill::test::ReadFile;

// The macro has to expand to a string literal, since it is joined to the path by writing the two
// side by side. The text is read anew on every call.
std::string Completion() { return ReadFile(MESHMILL_SOURCE_DIR "/packaging/meshmill-convert.bash"); }
std::string Manual() { return ReadFile(MESHMILL_SOURCE_DIR "/packaging/meshmill-convert.1.in"); }

// A word as the manual page writes it: every "-" escaped.
std::string Roff(std::string_view word) {
    std::string text;
    // "--mesh2" becomes "\-\-mesh2"; other characters are copied as they are.
    for (char c : word) text += c == '-' ? std::string("\\-") : std::string(1, c);
    return text;
}

// A file name pattern matching extension in any case, as the completion writes it: "[sS][tT][lL]".
std::string AnyCase(std::string_view extension) {
    std::string pattern;
    for (char c : extension) {
        // Bit 0x20 is what separates the two cases of an ASCII letter. For '3' (0x33) it leaves
        // lower at '3' but makes upper 0x13, a control character, so the test on lower must come
        // before either is used.
        const char lower = static_cast<char>(c | 0x20), upper = static_cast<char>(c & ~0x20);
        // A digit has no case ("3mf" gives "3[mM][fF]").
        pattern += lower >= 'a' && lower <= 'z' ? std::string("[") + lower + upper + "]" : std::string(1, c);
    }
    return pattern;
}

// Splits at any run of whitespace, so a list wrapped over several lines reads like one on a single
// line; empty text gives no words.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The first group of pattern in text; fails the test when there is none.
std::string Match(const std::string& text, const std::string& pattern) {
    // m points into text, so the group is copied out before returning. EXPECT lets the caller go
    // on after a miss, with an empty string.
    std::smatch m;
    EXPECT_TRUE(std::regex_search(text, m, std::regex(pattern))) << pattern;
    return m.size() > 1 ? m[1].str() : std::string();
}

// Only what follows the last dot counts, and the dot must be there: "part.stl.txt" and "partstl"
// both fall back to "slp", while ".stl" is taken as an extension.
TEST(Formats, ReaderByExtensionAnyCaseElseRender) {
    const struct {
        const char* file;
        const char* reader;
    } cases[] = {{"part.stl", "stl"}, {"dir/PART.STL", "stl"}, {"x.sTl", "stl"},    {".stl", "stl"},
                 {"part.slp", "slp"}, {"Part.OBJ", "obj"}, {"part", "slp"},         {"part.stl.txt", "slp"}, {"partstl", "slp"},
                 {"stl", "slp"},      {"-", "slp"},            {"part.st", "slp"},  {"part.stlx", "slp"}};
    for (const auto& c : cases) EXPECT_EQ(ReaderFor(c.file).name, c.reader) << c.file;
    // Compares addresses: the lookup must return the registry's own first entry, the one unknown
    // files fall back to.
    EXPECT_EQ(&Readers().front(), meshmill::ReaderNamed("slp"));
    EXPECT_EQ(meshmill::ReaderNamed("dxf"), nullptr);
    // Names are matched by exact case, unlike extensions.
    EXPECT_EQ(meshmill::ReaderNamed("STL"), nullptr);
    // The first writer has no option of its own, which is why the loop over writers below skips
    // empty options.
    EXPECT_EQ(Writers().front().option, "");
    EXPECT_EQ(meshmill::WriterNamed("mesh2")->option, "--mesh2");
}

TEST(Formats, EveryReaderAndWriterIsOfferedInHelpCompletionAndManual) {
    const std::string help = meshmill::cli::HelpText();
    const std::string completion = Completion();
    const std::string manual = Manual();
    const std::string fromHelp = Match(help, "\n  --from FORMAT  ([^\n]*)\n");
    const std::vector<std::string> fromCompleted = Words(Match(completion, "--from\\)\\s*COMPREPLY=\\(\\$\\(compgen -W '([^']*)'"));
    // Escaped once for C++ and once for the regex, this finds a line starting "\fB\-\-from\fR "
    // and takes the rest of it.
    const std::string fromManual = Match(manual, "\n\\\\fB\\\\-\\\\-from\\\\fR ([^\n]*)\n");
    // The files an input completes to.
    const std::string inputs = "|" + Match(completion, "local inputs='@\\(([^)]*)\\)'") + "|";

    std::vector<std::string> names;
    for (const ReaderFormat& reader : Readers()) {
        SCOPED_TRACE(reader.name);
        names.emplace_back(reader.name);
        EXPECT_NE(fromHelp.find(reader.name), std::string::npos) << fromHelp;
        EXPECT_NE(fromManual.find("\\fB" + std::string(reader.name) + "\\fR"), std::string::npos) << fromManual;
        for (std::string_view extension : reader.extensions) {
            // An empty extension would leave just "." to look for, which proves nothing.
            if (extension.empty()) continue;
            const std::string dotted = "." + std::string(extension);
            EXPECT_NE(help.find(dotted), std::string::npos) << dotted;
            EXPECT_NE(manual.find(dotted), std::string::npos) << dotted;
            // The bars around both list and word make this a whole-entry match: "|[sS][tT][lL]|"
            // is not found inside a longer pattern.
            EXPECT_NE(inputs.find("|" + AnyCase(extension) + "|"), std::string::npos) << inputs;
        }
    }
    // An exact comparison: the completion must list the readers in registry order, with none
    // extra, so a new reader goes in the same place in both.
    EXPECT_EQ(fromCompleted, names);

    for (const WriterFormat& writer : Writers()) {
        if (writer.option.empty()) continue;
        SCOPED_TRACE(writer.name);
        // The line start and the closing space keep an option from matching in running text or as
        // the beginning of a longer option.
        EXPECT_NE(help.find("\n  " + std::string(writer.option) + " "), std::string::npos);
        const std::vector<std::string> offered = Words(Match(completion, "local options=\\(([^)]*)\\)"));
        EXPECT_NE(std::find(offered.begin(), offered.end(), writer.option), offered.end());
        EXPECT_NE(manual.find("\n.B " + Roff(writer.option) + "\n"), std::string::npos);
    }
}

TEST(Formats, CompletionAndManualFollowTheOptionTable) {
    const std::string completion = Completion();
    const std::string manual = Manual();
    const std::string help = meshmill::cli::HelpText();
    // The manual is held against names, which leaves aliases out; the completion against table,
    // where each alias directly follows its option. Both must end with "--".
    std::vector<std::string> names, table;
    for (const OptionEntry& entry : OptionTable()) {
        names.emplace_back(entry.name);
        table.emplace_back(entry.name);
        if (!entry.alias.empty()) table.emplace_back(entry.alias);
    }
    names.emplace_back("--");
    table.emplace_back("--");

    // The completion offers every name of every option, the help lists each on its entry's line.
    EXPECT_EQ(Words(Match(completion, "local options=\\(([^)]*)\\)")), table);
    for (const OptionEntry& entry : OptionTable()) {
        // The synopsis is searched for literally, so characters special to a regex get a
        // backslash: "[" becomes "\[". If no help line starts with it, line is empty and the name
        // checks below fail too.
        const std::string line = Match(help, "\n  (" + std::regex_replace(entry.synopsis, std::regex("[.+*?()\\[\\]]"), "\\$&") + ")");
        for (std::string_view name : {entry.name, entry.alias}) {
            if (name.empty()) continue;
            // The name must stand as a whole word, so "-o" is not found within "--output".
            EXPECT_TRUE(std::regex_search(line, std::regex("(^|[ ,])" + std::string(name) + "($|[ ,=])"))) << line << " lacks " << name;
        }
    }

    // The manual's entries, in order: the first option each .TP names.
    std::vector<std::string> entries;
    std::vector<std::string> entryLines;
    // The newline ending the captured line is not consumed, so a .TP directly after it still
    // matches. The iterator keeps a pointer to this regex, which therefore needs a name.
    const std::regex tagged("\n\\.TP\n([^\n]*)");
    for (std::sregex_iterator m(manual.begin(), manual.end(), tagged), end; m != end; ++m) {
        std::string line = (*m)[1].str();
        std::smatch name;
        // Accepts ".B ", ".BR " or "\fB" and takes the word up to the first character that is no
        // escaped hyphen, lowercase letter or digit: "\fB\-\-from\fR" gives "\-\-from".
        if (!std::regex_search(line, name, std::regex("^(?:\\.BR? |\\\\fB)((?:\\\\-|[a-z0-9])+)"))) continue;
        std::string word = std::regex_replace(name[1].str(), std::regex("\\\\-"), "-");
        // Tagged words that are no options, as in ".B 0", pass the pattern above and are dropped
        // here.
        if (!word.starts_with("-")) continue;
        entries.push_back(word);
        entryLines.push_back(line);
    }
    EXPECT_EQ(entries, names);

    // The words the completion skips as an option's values, and the manual of aliases.
    const std::string oneValue = "|" + Match(completion, "local one_value='@\\(([^)]*)\\)'") + "|";
    const std::string threeValues = "|" + Match(completion, "local three_values='@\\(([^)]*)\\)'") + "|";
    // The index ties a table entry to its line in the manual, which holds only while both have the
    // same order, as compared above.
    for (std::size_t i = 0; i < OptionTable().size(); ++i) {
        const OptionEntry& entry = OptionTable()[i];
        SCOPED_TRACE(entry.name);
        for (std::string_view name : {entry.name, entry.alias}) {
            if (name.empty()) continue;
            const std::string word = "|" + std::string(name) + "|";
            // Checked both ways: an option that takes one value must be in the list, and one that
            // does not must be absent.
            EXPECT_EQ(oneValue.find(word) != std::string::npos, entry.takes == OptionEntry::Takes::OneValue) << oneValue;
            EXPECT_EQ(threeValues.find(word) != std::string::npos, entry.takes == OptionEntry::Takes::ThreeWords)
                << threeValues;
            // The order check above does not stop the test, so the manual may have fewer entries
            // than the table.
            if (i < entryLines.size()) {
                EXPECT_NE(entryLines[i].find(Roff(name)), std::string::npos) << entryLines[i];
            }
        }
    }
}

}  // namespace
