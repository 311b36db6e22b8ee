#pragma once
// The lines of a written file, whichever line end it uses.

#include <sstream>
#include <string>
#include <vector>

namespace meshmill::test {

// The lines without their LF or CR LF.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace meshmill::test
