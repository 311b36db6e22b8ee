#pragma once
// Rendering a scene into a picture with the povray found on the PATH.

#include <filesystem>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace meshmill::cli {

// A directory of this process's own under the system's temporary folder, removed with all it
// holds when the object ends.
class PrivateDir {
public:
    PrivateDir();  // throws std::filesystem::filesystem_error when none can be made
    ~PrivateDir();
    PrivateDir(const PrivateDir&) = delete;
    PrivateDir& operator=(const PrivateDir&) = delete;
    const std::filesystem::path& Path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

// The absolute name of program in the first folder of PATH that holds it; empty or relative
// entries are taken from the current folder. Empty when there is none.
std::filesystem::path FindOnPath(const std::string& program);

// A picture format POV-Ray 3.7 writes, chosen by the picture's extension.
struct PictureFormat {
    std::string_view extension;  // lower case, without the dot
    char letter;                 // POV-Ray's +F option
    bool streams;                // POV-Ray can write it to a pipe (+O-); else to a file first
};

// The format of a picture named name by its extension (any case); null when POV-Ray writes none
// by that extension.
const PictureFormat* PictureFormatFor(std::string_view name);

// The extensions, as ".png", ".jpg", ... ".hdr".
std::vector<std::string> PictureExtensions();

// Whether bytes (the head and the tail of a rendering, total bytes in all) look like a complete
// picture of format at width x height: its signature, and where the format tells, its end or size.
bool CompletePicture(const PictureFormat& format, std::string_view head, std::string_view tail, std::uint64_t total,
                     int width, int height);

// Renders scene, antialiased, into picture (by its extension's format) at width x height with the povray found on the
// PATH, working in the scene's folder so that the scene's relative #include is found, with an
// INI of its own in work (no povray.ini is read). POV-Ray's messages go to a log in work.
// Returns an empty text on success, else what went wrong, with POV-Ray's own last error.
// picture is only replaced, by renaming, with a finished rendering.
std::string RenderPicture(const std::filesystem::path& scene, const std::filesystem::path& picture, int width,
                          int height, const std::filesystem::path& work);

}  // namespace meshmill::cli
