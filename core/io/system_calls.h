#pragma once
// The system calls of the file layer, as a table that tests and fuzz targets swap entries of to
// make a call fail or return short; everything else runs on the defaults. Included by the file
// layer's own files, the tests and the fuzz targets, never by the chief headers.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

#include "core/errors.h"

namespace meshmill {

struct SystemCalls {
    int (*Open)(const char* name, int flags, mode_t mode);
    ssize_t (*Read)(int fd, void* buffer, std::size_t count);
    ssize_t (*Write)(int fd, const void* buffer, std::size_t count);
    int (*Close)(int fd);
    int (*Fstat)(int fd, struct stat* status);
    int (*Ftruncate)(int fd, off_t length);
    int (*Duplicate)(int fd);  // a new descriptor of the same open file
};
SystemCalls& FileSystem() noexcept;        // the table in use
SystemCalls DefaultFileSystem() noexcept;  // the plain system calls

// The error for a failed system call with this errno: the table's code where one fits, else the
// errno itself with the general text. ENOENT is left to the caller, whose meaning depends on the call.
EInOutError ErrorForErrno(int err);
// The error of table code, whose system reason was err.
EInOutError ErrorForErrno(int code, int err);

// The file layer's calls through the table, each again when a signal broke it off.
namespace io {

int OpenRetrying(const char* name, int flags, mode_t mode = 0) noexcept;
// Closes a descriptor on a failure path, keeping the errno of the failure.
void Discard(int fd) noexcept;
// The status of a file just opened as fd; on a failure, or for a directory (Linux opens one for
// reading, but it is no text file), fd is closed and the error raised.
struct stat StatusOf(int fd);
// One read of up to n bytes; 0 at the end.
std::size_t ReadOnce(int fd, char* to, std::size_t n);
// All n bytes at from, in as many writes as the system takes.
void WriteWhole(int fd, const char* from, std::size_t left);

}  // namespace io

}  // namespace meshmill
