#pragma once
// Warnings of a run: something worth telling the user that does not make the run fail (a value
// POV-Ray cannot read as finite, bytes that were ignored). The front end words and shows them.

#include <string_view>

namespace meshmill {

class WarningSink {
public:
    // One warning, one line of text (Windows-1252, like the core's messages); may hold text of the
    // input, which the front end escapes as it shows it.
    virtual void Warn(std::string_view text) = 0;

protected:
    ~WarningSink() = default;
};

}  // namespace meshmill
