// Opening and closing a LineFile: names, the standard streams, the refusal of the input file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <string>
#include <utility>

#include "core/io/system_calls.h"
#include "core/lines.h"

namespace meshmill {

using io::Discard;
using io::OpenRetrying;
using io::StatusOf;

namespace {

// A missing file in an existing directory is "not found"; a missing directory makes the name invalid.
bool DirectoryOfExists(const std::string& name) {
    auto slash = name.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : name.substr(0, slash == 0 ? 1 : slash);
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Closes fd and raises when it is the file that input has open.
void RefuseInput(int fd, const struct stat& out, const LineFile* input) {
    if (input == nullptr || !input->IsOpen()) return;
    struct stat in;
    if (FileSystem().Fstat(input->Descriptor(), &in) != 0) {
        Discard(fd);
        throw ErrorForErrno(errno);
    }
    if (in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
        Discard(fd);
        EInOutError error(AccessDenied);
        error.SetKind(Fault::SameFile);
        throw error;
    }
}

}  // namespace

LineFile::LineFile(std::size_t bufferSize)
    : buffer_(new char[std::max<std::size_t>(bufferSize, 1) + ViewSlack]()),
      capacity_(std::max<std::size_t>(bufferSize, 1)) {}

LineFile::~LineFile() {
    if (!IsOpen()) return;
    try {
        Close();
    } catch (...) {
        // Runs while another error may be in flight; Close has released the file regardless.
    }
}

void LineFile::OpenRead(std::string_view name) {
    if (IsOpen()) Close();
    try {
        OpenForReading(name);
    } catch (EInOutError& error) {
        error.SetFile(name);
        error.SetRole(FileRole::Input);
        throw;
    }
}

void LineFile::OpenForReading(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) throw EInOutError(InvalidName);
    std::string path(name);
    int fd = OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT) throw ErrorForErrno(DirectoryOfExists(path) ? FileNotFound : InvalidName, ENOENT);
        throw ErrorForErrno(err);
    }
    const struct stat st = StatusOf(fd);
    Start(fd, std::move(path), Mode::Reading);
    if (S_ISREG(st.st_mode)) {
        sizeAtOpen_ = static_cast<std::uint64_t>(st.st_size);
        identityAtOpen_ = std::pair<std::uint64_t, std::uint64_t>(st.st_dev, st.st_ino);
    }
}

void LineFile::OpenWrite(std::string_view name) { OpenForWriting(name, nullptr); }

void LineFile::OpenWrite(std::string_view name, const LineFile& input) { OpenForWriting(name, &input); }

void LineFile::OpenForWriting(std::string_view name, const LineFile* input) {
    if (IsOpen()) Close();
    try {
        OpenNamedForWriting(name, input);
    } catch (EInOutError& error) {
        error.SetFile(name);
        error.SetRole(FileRole::Output);
        throw;
    }
}

void LineFile::OpenNamedForWriting(std::string_view name, const LineFile* input) {
    if (name.empty() || name.find('\0') != std::string_view::npos) throw EInOutError(InvalidName);
    std::string path(name);
    // Not truncated on opening: the file is emptied only once it is known not to be the input.
    int fd = OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        int err = errno;
        // Creating a file fails with ENOENT only when its directory is missing.
        if (err == ENOENT) throw ErrorForErrno(InvalidName, ENOENT);
        throw ErrorForErrno(err);
    }
    const struct stat out = StatusOf(fd);
    // Only an ordinary file can be emptied, and so only an ordinary file can be lost this way.
    if (S_ISREG(out.st_mode)) {
        RefuseInput(fd, out, input);
        int rc;
        do rc = FileSystem().Ftruncate(fd, 0);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            Discard(fd);
            throw ErrorForErrno(errno);
        }
    }
    Start(fd, std::move(path), Mode::Writing);
}

void LineFile::OpenStandardInput() { Adopt(STDIN_FILENO, Mode::Reading, nullptr); }

void LineFile::OpenStandardOutput(const LineFile& input) { Adopt(STDOUT_FILENO, Mode::Writing, &input); }

void LineFile::Adopt(int standard, Mode mode, const LineFile* input) {
    if (IsOpen()) Close();
    int fd = FileSystem().Duplicate(standard);
    if (fd < 0) throw ErrorForErrno(errno);
    const struct stat st = StatusOf(fd);
    if (S_ISREG(st.st_mode)) RefuseInput(fd, st, input);
    Start(fd, "-", mode);
    if (mode == Mode::Reading && S_ISREG(st.st_mode)) sizeAtOpen_ = static_cast<std::uint64_t>(st.st_size);
}

bool IsStandardOutput(std::string_view name) noexcept {
    struct stat named, out;
    if (name.find('\0') != std::string_view::npos) return false;
    return ::stat(std::string(name).c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
           named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

void LineFile::Start(int fd, std::string&& name, Mode mode) noexcept {
    fd_ = fd;
    name_ = std::move(name);
    mode_ = mode;
    pos_ = 0;
    count_ = 0;
    stopped_ = false;
    linesRead_ = 0;
    sizeAtOpen_.reset();
    identityAtOpen_.reset();
}

void LineFile::Release() noexcept {
    fd_ = -1;
    name_.clear();
    mode_ = Mode::Closed;
    pos_ = 0;
    count_ = 0;
    stopped_ = false;
}

std::optional<std::uint64_t> LineFile::Size() const {
    RequireReading();
    struct stat st;
    if (FileSystem().Fstat(fd_, &st) != 0) throw ErrorForErrno(errno);
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

void LineFile::Close() {
    if (mode_ == Mode::Closed) throw EInOutError(FileNotOpen);
    std::exception_ptr failure;
    if (mode_ == Mode::Writing) {
        try {
            Flush();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    int fd = fd_;
    Release();
    // On Linux the descriptor is gone even when close reports EINTR; never close it twice.
    int rc = FileSystem().Close(fd);
    int err = errno;
    if (failure) std::rethrow_exception(failure);
    if (rc != 0 && err != EINTR) throw ErrorForErrno(err);
}

}  // namespace meshmill
