/*
 * Fills the table of system calls and builds the retrying open, read and write of the file layer
 * on it. The io functions fetch the table at each call, so a swapped entry takes effect at once.
 * They turn failures other than an interruption into EInOutError, except OpenRetrying, which
 * leaves errno to its caller.
 */
#include "core/io/system_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "core/lines.h"

namespace meshmill {

SystemCalls& FileSystem() noexcept {
    // One table for the whole process, also read without a lock by a Transfer's thread: swap
    // entries only while no transfer runs.
    static SystemCalls calls = DefaultFileSystem();
    return calls;
}

SystemCalls DefaultFileSystem() noexcept {
    // Filled by position, so the order must match SystemCalls' fields.
    return {
        [](const char* name, int flags, mode_t mode) { return ::open(name, flags, mode); },
        [](int fd, void* buffer, std::size_t count) { return ::read(fd, buffer, count); },
        [](int fd, const void* buffer, std::size_t count) { return ::write(fd, buffer, count); },
        [](int fd) { return ::close(fd); },
        [](int fd, struct stat* status) { return ::fstat(fd, status); },
        [](int fd, off_t length) { return ::ftruncate(fd, length); },
        [](int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); },
    };
}

void IgnoreWriteSignals() noexcept {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

namespace io {

int OpenRetrying(const char* name, int flags, mode_t mode) noexcept {
    int fd;
    do fd = FileSystem().Open(name, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

void Discard(int fd) noexcept {
    // A failing close may overwrite errno, which StatusOf reads only after this returns.
    int err = errno;
    FileSystem().Close(fd);
    errno = err;
}

struct stat StatusOf(int fd) {
    struct stat st;
    if (FileSystem().Fstat(fd, &st) != 0) {
        Discard(fd);
        throw ErrorForErrno(errno);
    }
    if (S_ISDIR(st.st_mode)) {
        Discard(fd);
        throw ErrorForErrno(AccessDenied, EISDIR);
    }
    return st;
}

std::size_t ReadOnce(int fd, char* to, std::size_t n) {
    ssize_t got;
    do got = FileSystem().Read(fd, to, n);
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        EInOutError error = ErrorForErrno(errno);
        error.SetRole(FileRole::Input);
        throw error;
    }
    return static_cast<std::size_t>(got);
}

void WriteWhole(int fd, const char* from, std::size_t left) {
    while (left > 0) {
        ssize_t n = FileSystem().Write(fd, from, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            EInOutError error = ErrorForErrno(errno);
            error.SetRole(FileRole::Output);
            throw error;
        }
        // Without this, a write that takes nothing would loop forever.
        if (n == 0) {
            EInOutError error = ErrorForErrno(DiskFull, ENOSPC);
            error.SetRole(FileRole::Output);
            throw error;
        }
        // A short write goes on where it stopped: 4 of 10 bytes taken leaves 6.
        from += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace io

}  // namespace meshmill
