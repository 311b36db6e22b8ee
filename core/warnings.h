#pragma once
// Warnings of a run: something worth telling the user that does not make the run fail (a value
// POV-Ray cannot read as finite, bytes that were ignored). The front end words and shows them.

#include <string>
#include <string_view>
#include <vector>

namespace meshmill {

class WarningSink {
public:
    // One warning, one line of text (Windows-1252, like the core's messages); may hold text of the
    // input, which the front end escapes as it shows it.
    virtual void Warn(std::string_view text) = 0;
    // The same warning with its English form, a format with "%s" places filled in order by values,
    // for a front end that words it itself; the others show text.
    virtual void Tell(std::string_view text, const char* englishFormat, const std::vector<std::string>& values) {
        static_cast<void>(englishFormat);
        static_cast<void>(values);
        Warn(text);
    }

protected:
    ~WarningSink() = default;
};

}  // namespace meshmill
