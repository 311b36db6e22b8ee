#pragma once
// Rendering a scene into a picture with the povray found on the PATH.

#include <filesystem>
#include <string>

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

// Renders scene, antialiased, into picture (PNG) at width x height with the povray found on the
// PATH, working in the scene's folder so that the scene's relative #include is found, with an
// INI of its own in work (no povray.ini is read). POV-Ray's messages go to a log in work.
// Returns an empty text on success, else what went wrong, with POV-Ray's own last error.
// picture is only replaced, by renaming, with a finished rendering.
std::string RenderPicture(const std::filesystem::path& scene, const std::filesystem::path& picture, int width,
                          int height, const std::filesystem::path& work);

}  // namespace meshmill::cli
