#include "cli/preview.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

extern char** environ;

namespace meshmill::cli {

namespace fs = std::filesystem;

PrivateDir::PrivateDir() {
    std::string pattern = (fs::temp_directory_path() / "meshmill-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw fs::filesystem_error("cannot make a temporary folder", pattern, std::error_code(errno, std::generic_category()));
    path_ = pattern;
}

PrivateDir::~PrivateDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

namespace {

// The line that says what went wrong: the last one naming an error, with the lines POV-Ray
// continued it on (they start with a blank); else the last line with text.
std::string LastErrorLine(const fs::path& log) {
    std::ifstream in(log, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    for (std::size_t i = lines.size(); i-- > 0;) {
        if (lines[i].find("Error") == std::string::npos) continue;
        std::string text = lines[i];
        for (std::size_t j = i + 1; j < lines.size() && lines[j][0] == ' '; ++j) text += lines[j];
        return text;
    }
    return lines.empty() ? "no message" : lines.back();
}

// POV-Ray reads its command line as words: a name is quoted so blanks and a leading + or - stay
// part of it. A quote inside it could not be written.
bool Quoted(const fs::path& name, std::string& word) {
    std::string text = name.string();
    if (text.find('"') != std::string::npos) return false;
    word += '"' + text + '"';
    return true;
}

}  // namespace

std::string RenderPicture(const fs::path& scene, const fs::path& picture, int width, int height,
                          const fs::path& work) {
    const fs::path sceneFile = fs::absolute(scene);
    const fs::path rendered = work / "preview.png";
    const fs::path log = work / "povray.log";

    std::string input = "+I", output = "+O";
    if (!Quoted(sceneFile, input) || !Quoted(rendered, output))
        return "povray cannot be given a file name that holds a double quote: " + sceneFile.string();
    std::vector<std::string> words = {"povray", input, output, "+W" + std::to_string(width),
                                      "+H" + std::to_string(height), "+FN", "+A0.3", "-D", "-P"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, sceneFile.parent_path().c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, "povray", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed == ENOENT) return "povray (POV-Ray 3.7) was not found on the PATH; it is needed for --preview";
    if (failed != 0) return std::string("povray could not be started: ") + std::strerror(failed);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::string("povray could not be waited for: ") + std::strerror(errno);
    }
    if (WIFSIGNALED(status))
        return "povray was ended by signal " + std::to_string(WTERMSIG(status)) + ": " + LastErrorLine(log);
    if (WEXITSTATUS(status) != 0)
        return "povray failed with exit status " + std::to_string(WEXITSTATUS(status)) + ": " + LastErrorLine(log);
    std::error_code error;
    if (fs::file_size(rendered, error) == 0 || error) return "povray wrote no picture: " + LastErrorLine(log);
    fs::copy_file(rendered, picture, fs::copy_options::overwrite_existing, error);
    if (error) return "cannot write " + picture.string() + ": " + error.message();
    return {};
}

}  // namespace meshmill::cli
