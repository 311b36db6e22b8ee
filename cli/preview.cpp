#include "cli/preview.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include "cli/messages.h"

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

// POV-Ray writes JPEG and OpenEXR only into a file, the others also into a pipe.
constexpr PictureFormat kPictureFormats[] = {
    {"png", 'N', true}, {"jpg", 'J', false}, {"jpeg", 'J', false}, {"tga", 'T', true},
    {"ppm", 'P', true}, {"bmp", 'B', true},  {"exr", 'E', false},  {"hdr", 'H', true},
};

std::uint32_t LittleEndian32(std::string_view bytes) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    return value;
}

}  // namespace

const PictureFormat* PictureFormatFor(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return nullptr;
    std::string extension(name.substr(dot + 1));
    for (char& c : extension) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    for (const PictureFormat& format : kPictureFormats)
        if (format.extension == extension) return &format;
    return nullptr;
}

std::vector<std::string> PictureExtensions() {
    std::vector<std::string> extensions;
    for (const PictureFormat& format : kPictureFormats) extensions.push_back("." + std::string(format.extension));
    return extensions;
}

bool CompletePicture(const PictureFormat& format, std::string_view head, std::string_view tail, std::uint64_t total,
                     int width, int height) {
    const auto starts = [&](std::string_view signature) { return head.starts_with(signature); };
    const auto ends = [&](std::string_view end) { return tail.ends_with(end); };
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    switch (format.letter) {
    case 'N':  // ends with its IEND chunk
        return starts("\x89PNG\r\n\x1A\n") && ends(std::string_view("\0\0\0\0IEND\xAE\x42\x60\x82", 12));
    case 'J':  // ends with its end-of-image marker
        return starts("\xFF\xD8") && ends("\xFF\xD9");
    case 'T':  // an uncompressed true-colour image, closed by the TGA 2.0 footer
        return head.size() >= 3 && head[2] == 2 && ends(std::string_view("TRUEVISION-XFILE.\0", 18));
    case 'P':  // at least three bytes a pixel after the header
        return starts("P6") && total >= 3 * pixels;
    case 'B':  // its size as the header says
        return starts("BM") && head.size() >= 6 && LittleEndian32(head.substr(2)) == total;
    case 'E':
        return starts("\x76\x2F\x31\x01");
    case 'H':
        return starts("#?RADIANCE") && total >= 4 * static_cast<std::uint64_t>(height);
    }
    return false;
}

fs::path FindOnPath(const std::string& program) {
    // posix_spawnp's own default when PATH is not set.
    const char* variable = std::getenv("PATH");
    const std::string_view path = variable != nullptr ? variable : "/bin:/usr/bin";
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t end = std::min(path.find(':', at), path.size());
        // An empty or relative entry means the folder the tool was started in, never the
        // scene's folder that POV-Ray later runs in.
        fs::path folder = path.substr(at, end - at);
        at = end + 1;
        std::error_code error;
        fs::path candidate = fs::absolute(folder.empty() ? fs::path(".") : folder, error) / program;
        if (error) continue;
        if (fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.lexically_normal();
    }
    return {};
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
    return lines.empty() ? Tr("no message") : lines.back();
}

// POV-Ray's command line keeps a name of printable ASCII without a double quote or a backslash
// (it reads escapes there), quoted for blanks and a leading + or -; anything else it reads
// differently.
bool CommandLineName(const std::string& name) {
    for (unsigned char c : name)
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') return false;
    return !name.empty();
}

// An INI of the tool's own, so that no povray.ini of the scene's folder, the user's or the
// system's is read: only the library of the POV-Ray that runs, for the standard includes.
std::string WriteIni(const fs::path& povray, const fs::path& ini) {
    std::error_code error;
    fs::path prefix = fs::weakly_canonical(povray, error).parent_path().parent_path();
    std::ofstream out(ini, std::ios::binary);
    out << "; written by meshmill-convert for its preview\n";
    for (const char* sub : {"share/povray-3.7", "share/povray-3.7/ini", "share/povray-3.7/include"}) {
        const fs::path library = prefix / sub;
        if (!error && fs::is_directory(library, error) && CommandLineName(library.string()))
            out << "Library_Path=\"" << library.string() << "\"\n";
    }
    out.close();
    return out ? std::string() : Fill(Tr("cannot write %s"), {ini.string()});
}

std::string WriteFailure(const fs::path& picture, int error) {
    const bool full = error == ENOSPC || error == EFBIG || error == EDQUOT;
    return Fill(full ? Tr("cannot write the picture %s: the disk is full: %s") : Tr("cannot write the picture %s: %s"),
                {picture.string(), SystemCause(error)});
}

// The picture's bytes go to a new file beside it, which replaces it only once complete: a
// failed or short write leaves the old picture as it was.
class PictureFile {
public:
    explicit PictureFile(const fs::path& picture) : picture_(picture) {
        fs::path folder = picture.parent_path();
        temp_ = ((folder.empty() ? fs::path(".") : folder) / ("." + picture.filename().string() + ".XXXXXX")).string();
        fd_ = ::mkstemp(temp_.data());
        if (fd_ < 0) {
            problem_ = WriteFailure(picture, errno);
            return;
        }
        // An existing picture keeps its permission bits; a new one gets what the umask allows.
        struct stat old {};
        mode_t mode = 0;
        if (::stat(picture.c_str(), &old) == 0) {
            mode = old.st_mode & 07777;
        } else {
            mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(fd_, mode) != 0) problem_ = WriteFailure(picture, errno);
    }
    ~PictureFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!temp_.empty() && !done_) ::unlink(temp_.c_str());
    }
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    const std::string& Problem() const noexcept { return problem_; }

    void Write(const char* data, std::size_t size) {
        if (!problem_.empty()) return;
        total_ += size;
        if (head_.size() < 64) head_.append(data, std::min<std::size_t>(size, 64 - head_.size()));
        tail_.append(data, size);
        if (tail_.size() > 64) tail_.erase(0, tail_.size() - 64);
        while (size > 0) {
            ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                problem_ = WriteFailure(picture_, errno);
                return;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }
    const std::string& Tail() const noexcept { return tail_; }
    const std::string& Head() const noexcept { return head_; }
    std::uint64_t Total() const noexcept { return total_; }

    bool Replace() {
        if (!problem_.empty()) return false;
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 || ::rename(temp_.c_str(), picture_.c_str()) != 0) {
            problem_ = WriteFailure(picture_, errno);
            return false;
        }
        done_ = true;
        return true;
    }

private:
    fs::path picture_;
    std::string temp_;
    int fd_ = -1;
    bool done_ = false;
    std::string problem_, head_, tail_;
    std::uint64_t total_ = 0;
};

}  // namespace

std::string RenderPicture(const fs::path& scene, const fs::path& picture, int width, int height,
                          const fs::path& work) {
    // Found before POV-Ray changes into the scene's folder, and run by its full name.
    const fs::path povray = FindOnPath("povray");
    if (povray.empty()) return Tr("povray (POV-Ray 3.7) was not found on the PATH; it is needed for --preview");
    const fs::path sceneFile = fs::absolute(scene);
    const fs::path log = work / "povray.log";
    const fs::path ini = work / "povray.ini";
    if (std::string problem = WriteIni(povray, ini); !problem.empty()) return problem;

    // POV-Ray runs in the scene's folder, where the scene's relative #include is found, and is
    // given the scene's bare name: a long path overflows its buffers. A name it cannot read is
    // given as a link of the private folder.
    std::string input = sceneFile.filename().string();
    if (!CommandLineName(input)) {
        const fs::path link = work / "scene.pov";
        std::error_code error;
        fs::create_symlink(sceneFile, link, error);
        if (error) return Fill(Tr("cannot link the scene %s: %s"), {sceneFile.string(), SystemCause(error.value())});
        input = link.string();
        if (!CommandLineName(input)) return Fill(Tr("povray cannot be given the name %s"), {input});
    }
    const PictureFormat* format = PictureFormatFor(picture.string());
    if (format == nullptr)
        return Fill(Tr("--preview cannot write %s: its name must end in %s"), {picture.string(), JoinedOr(PictureExtensions())});
    PictureFile target(picture);
    if (!target.Problem().empty()) return target.Problem();

    // The picture comes through a pipe, so that no further file name is needed; a format POV-Ray
    // cannot stream goes to a file of the private folder first.
    // Named with the extension POV-Ray gives it, which it would otherwise append.
    const fs::path rendered = work / (format->letter == 'J' ? "picture.jpg" : "picture." + std::string(format->extension));
    std::vector<std::string> words = {povray.string(), "+I\"" + input + "\"",
                                      format->streams ? std::string("+O-") : "+O\"" + rendered.string() + "\"",
                                      "+W" + std::to_string(width), "+H" + std::to_string(height),
                                      std::string("+F") + format->letter, "+A0.3", "-D", "-P"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = {"POVINI=" + ini.string()};
    for (char** v = environ; *v != nullptr; ++v)
        if (std::string_view(*v).substr(0, 7) != "POVINI=") variables.emplace_back(*v);
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return Fill(Tr("povray could not be started: %s"), {SystemCause(errno)});
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, sceneFile.parent_path().c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    int failed = posix_spawn(&pid, povray.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (failed != 0) {
        ::close(pipeEnds[0]);
        return Fill(Tr("povray could not be started: %s"), {SystemCause(failed)});
    }
    // Read to the end even after a failed write, so that POV-Ray is not stopped by its pipe.
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = ::read(pipeEnds[0], buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        target.Write(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(pipeEnds[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return Fill(Tr("povray could not be waited for: %s"), {SystemCause(errno)});
    }
    if (WIFSIGNALED(status))
        return Fill(Tr("povray was ended by signal %s: %s"), {std::to_string(WTERMSIG(status)), LastErrorLine(log)});
    if (WEXITSTATUS(status) != 0)
        return Fill(Tr("povray failed with exit status %s: %s"), {std::to_string(WEXITSTATUS(status)), LastErrorLine(log)});
    if (!format->streams) {
        std::ifstream file(rendered, std::ios::binary);
        while (file && target.Problem().empty()) {
            file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            if (file.gcount() > 0) target.Write(buffer.data(), static_cast<std::size_t>(file.gcount()));
        }
    }
    if (!target.Problem().empty()) return target.Problem();
    if (!CompletePicture(*format, target.Head(), target.Tail(), target.Total(), width, height))
        return Fill(Tr("povray wrote no picture: %s"), {LastErrorLine(log)});
    if (!target.Replace()) return target.Problem();
    return {};
}

}  // namespace meshmill::cli
