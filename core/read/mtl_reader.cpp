/*
 * Reads one material file statement by statement into a library that several files may share.
 * ReadMtlFile decides whether the file is read at all, then hands each statement to a reader that
 * lives for this file alone. A newmtl chooses the material that the statements after it write to,
 * so their order matters and a later value replaces an earlier one. Values are read into locals
 * first: a statement with a bad number costs a warning, and reading goes on with the next.
 */
#include "core/read/mtl_reader.h"

#include <algorithm>
#include <optional>

#include "core/lines.h"
#include "core/numbers.h"
#include "core/read/obj_messages.h"
#include "core/read/obj_text.h"
#include "core/write/colors.h"

namespace meshmill {

namespace {

using obj::Words;

// Only word is folded to lower case ('K' 0x4B | 0x20 is 'k' 0x6B), so keyword must be given in
// lower case or it never matches.
bool SameWord(std::string_view word, std::string_view keyword) noexcept {
    if (word.size() != keyword.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if ((word[i] >= 'A' && word[i] <= 'Z' ? word[i] | 0x20 : word[i]) != keyword[i]) return false;
    return true;
}

Extended Clamped(Extended v, Extended low, Extended high) { return std::min(std::max(v, low), high); }

class MtlReader {
public:
    // shownName is kept as a view, so its text must outlive the reader; the folder is a copy of
    // its own.
    MtlReader(std::string_view path, std::string_view shownName, MtlLibrary& library, WarningSink* warnings,
              bool reference)
        : folder_(obj::FolderOf(path)), shown_(shownName), library_(library), warnings_(warnings),
          parse_(reference ? ParseNumberReference : ParseNumber) {}

    void Statement(std::string_view text, std::uint64_t line) {
        line_ = line;
        Words words(obj::WithoutComment(text));
        const std::string_view keyword = words.Next();
        if (keyword.empty()) return;
        if (SameWord(keyword, "newmtl")) {
            const std::string name(words.Rest());
            // The index is taken before the vector grows: with two materials present the new name
            // gets 2, the place emplace_back fills next. Name and material must be added together.
            const auto [at, added] = library_.byName.try_emplace(name, library_.materials.size());
            // A name defined again keeps its first definition; the second is read into a spare.
            if (added) {
                library_.materials.emplace_back();
                library_.materials.back().Name = std::string_view(name);
                // Growing the vector may move its elements. The pointer holds because only a
                // newmtl adds one, and that sets it anew.
                current_ = &library_.materials.back();
            } else {
                // Cleared for each repeated name; its statements are still parsed and can still
                // warn, but nothing reaches the library.
                spare_ = Material();
                current_ = &spare_;
            }
            return;
        }
        if (!current_) return;  // nothing before the first material counts
        Material& m = *current_;
        if (SameWord(keyword, "kd")) {
            if (Extended c[3]; Color(words, keyword, c)) m.Color = ColorOfFractions(c[0], c[1], c[2]);
        } else if (SameWord(keyword, "ka")) {
            if (Extended c[3]; Color(words, keyword, c)) {
                // Color has already clamped each channel, so Ka 3 0 0 counts as 1 0 0 with the
                // mean 1/3. Ka 0.2 0.4 0.6 gives 0.4, thus ambient 0.04.
                m.Ambient = Clamped((c[0] + c[1] + c[2]) / 3, 0, 1) / 10;
                m.HasFinish = true;
            }
        } else if (SameWord(keyword, "ks")) {
            if (Extended c[3]; Color(words, keyword, c)) {
                m.Specular = Clamped((c[0] + c[1] + c[2]) / 3, 0, 1);
                m.HasFinish = true;
            }
        } else if (SameWord(keyword, "ns")) {
            if (Extended ns; One(words, ns)) {
                // The test keeps 0 and negative values out of the division; they give 1, like
                // everything up to 1. Ns 50 gives 0.02, Ns 10000 gives 0.0001 and is raised to
                // 0.0005.
                m.Roughness = ns > 1 ? Clamped(1 / ns, 0.0005L, 1) : 1;
                m.HasFinish = true;
            }
        } else if (SameWord(keyword, "d")) {
            std::string_view token = words.Next();
            // The factor after -halo is taken as a plain opacity: "d -halo 0.3" gives transmit
            // 0.7.
            if (token == "-halo") token = words.Next();
            if (Extended d; Number(token, d)) m.Transmit = 1 - Clamped(d, 0, 1);
        } else if (SameWord(keyword, "tr")) {
            if (Extended tr; One(words, tr)) m.Transmit = Clamped(tr, 0, 1);
        } else if (SameWord(keyword, "map_kd")) {
            Image(words, m);
        }
        // Everything else (illum, Ni, Ke, other maps) says nothing POV-Ray's texture takes.
    }

private:
    // A number, or a warning and false.
    bool Number(std::string_view token, Extended& value) {
        // An empty token, one over 63 bytes or one with a NUL never reaches the parser and ends in
        // the same warning as one it refuses. In each case value is not assigned, so callers must
        // use it only after true.
        if (!token.empty() && token.size() <= 63 && token.find('\0') == std::string_view::npos) try {
                PointScope scope;
                value = parse_(token);
                return true;
            } catch (const EConvertError&) {
            }
        if (warnings_) WarnMtlNoNumber(*warnings_, shown_, line_, token);
        return false;
    }
    bool One(Words& words, Extended& value) { return Number(words.Next(), value); }

    // r, or r g b; spectral and XYZ colours are not read.
    bool Color(Words& words, std::string_view keyword, Extended (&c)[3]) {
        const std::string_view first = words.Next();
        if (SameWord(first, "spectral") || SameWord(first, "xyz")) {
            if (warnings_) WarnMtlStatementIgnored(*warnings_, shown_, line_, keyword);
            return false;
        }
        if (!Number(first, c[0])) return false;
        const std::string_view g = words.Next();
        // One number is a grey: 0.5 becomes 0.5 0.5 0.5. With two numbers the third token is
        // empty, so Number warns and the colour is dropped. c may be partly filled then.
        if (g.empty()) {
            c[1] = c[2] = c[0];
        } else if (!Number(g, c[1]) || !Number(words.Next(), c[2])) {
            return false;
        }
        for (Extended& v : c) v = Clamped(v, 0, 1);
        return true;
    }

    // map_Kd [options] file: the file is the rest of the statement, blanks and all.
    void Image(Words& words, Material& m) {
        std::string_view rest = words.Rest();
        for (;;) {
            Words ahead(rest);
            const std::string_view option = ahead.Next();
            // The first token that is no option starts the file name; a lone "-" counts as such.
            if (option.size() < 2 || option[0] != '-') break;
            if (option == "-o" || option == "-s") {
                Extended v[3] = {0, 0, 0};
                int n = 0;
                for (; n < 3; ++n) {
                    // The probe looks at the next token without using it up; ahead moves on only
                    // once the token is known to be a value. In "-s 2 4 wood.png" the third probe
                    // meets wood.png, which so stays part of the file name.
                    Words probe(ahead.Rest());
                    const std::string_view token = probe.Next();
                    if (!IsNumberText(token)) break;
                    if (!Number(token, v[n])) return;
                    ahead.Next();
                }
                if (n == 0) {
                    if (warnings_) WarnMtlNoNumber(*warnings_, shown_, line_, Words(ahead.Rest()).Next());
                    return;
                }
                // Values left out take the neutral one: "-o 0.5" gives 0.5 and 0, "-s 2" gives 2
                // and 1. A third value is read past but not kept.
                if (option == "-o") m.ImageOffset = {v[0], n > 1 ? v[1] : 0};
                else m.ImageScale = {v[0], n > 1 ? v[1] : 1};
            } else {
                // The options of the format with their count of values; -t takes up to three.
                int values = 1;
                if (option == "-mm") values = 2;
                if (option == "-t") values = 3;
                if (warnings_) WarnMtlOptionIgnored(*warnings_, shown_, line_, option);
                for (int k = 0; k < values; ++k) {
                    Words probe(ahead.Rest());
                    const std::string_view token = probe.Next();
                    // The first value is skipped whatever it is, as in "-clamp on"; the later ones
                    // of -t only while they look like numbers, so "-t 1 wood.png" leaves the name
                    // alone.
                    if (token.empty() || (option == "-t" && k > 0 && !IsNumberText(token))) break;
                    ahead.Next();
                }
            }
            rest = ahead.Rest();
        }
        if (!rest.empty()) m.Image = obj::Resolved(folder_, rest);
    }

    // Looks only at the first character after a sign: "-.5" and "1x" pass, "-" does not. Whether
    // the whole token is a number is left to Number.
    static bool IsNumberText(std::string_view token) noexcept {
        if (token.empty()) return false;
        const char c = token[0] == '-' || token[0] == '+' ? (token.size() > 1 ? token[1] : 'x') : token[0];
        return (c >= '0' && c <= '9') || c == '.';
    }

    std::string folder_;
    std::string_view shown_;
    MtlLibrary& library_;
    WarningSink* warnings_;
    Extended (*parse_)(std::string_view);
    // Null until the file's first newmtl, then into library_.materials or at spare_.
    Material* current_ = nullptr;
    Material spare_;
    std::uint64_t line_ = 0;
};

}  // namespace

bool ReadMtlFile(std::string_view path, std::string_view shownName, MtlLibrary& library, WarningSink* warnings,
                 bool reference) {
    LineFile input;
    try {
        input.OpenRead(path);
    } catch (const EInOutError&) {
        return false;
    }
    // Only a regular file: a device (/dev/zero) would be read without end.
    if (!input.SizeAtOpen()) return false;
    // The file's identity is compared, not its path, so a second path to the same file ends here
    // as a success with nothing read.
    if (!library.files.insert(*input.IdentityAtOpen()).second) return true;
    // A file that opens but cannot be read (a folder) is as good as missing.
    try {
        // A fresh reader per file has no current material, so statements ahead of this file's
        // first newmtl cannot change the last material of the file before.
        MtlReader reader(path, shownName, library, warnings, reference);
        obj::Statements statements(input, true);
        for (std::string_view text; statements.Next(text);) reader.Statement(text, statements.Line());
        input.Close();
    } catch (const EInOutError&) {
        return false;
    }
    return true;
}

}  // namespace meshmill
