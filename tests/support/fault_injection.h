#pragma once
// Counts the file layer's system calls and makes a chosen one fail, or makes reads and writes
// move only a few bytes per call. One injector at a time; the plain calls are back when it ends.

#include <cerrno>
#include <cstddef>

#include "core/io/system_calls.h"
#include "core/lines.h"

namespace meshmill::test {

enum class Call { Open, Read, Write, Close, Fstat, Ftruncate };
constexpr int kCallKinds = 6;

struct FaultState {
    int count[kCallKinds] = {};
    int failKind = -1, failIndex = -1, failErr = 0;
    bool failed = false;
    std::size_t limit = 0;
};

class FaultInjector {
public:
    FaultInjector() {
        state_ = FaultState{};
        SystemCalls& calls = FileSystem();
        calls.Open = [](const char* name, int flags, mode_t mode) {
            return Fails(Call::Open) ? -1 : Plain().Open(name, flags, mode);
        };
        calls.Read = [](int fd, void* buffer, std::size_t count) -> ssize_t {
            return Fails(Call::Read) ? -1 : Plain().Read(fd, buffer, Limited(count));
        };
        calls.Write = [](int fd, const void* buffer, std::size_t count) -> ssize_t {
            return Fails(Call::Write) ? -1 : Plain().Write(fd, buffer, Limited(count));
        };
        calls.Close = [](int fd) {
            // The descriptor is released even when close reports a failure, as on Linux.
            int rc = Plain().Close(fd);
            return Fails(Call::Close) ? -1 : rc;
        };
        calls.Fstat = [](int fd, struct stat* status) { return Fails(Call::Fstat) ? -1 : Plain().Fstat(fd, status); };
        calls.Ftruncate = [](int fd, off_t length) {
            return Fails(Call::Ftruncate) ? -1 : Plain().Ftruncate(fd, length);
        };
    }
    ~FaultInjector() { FileSystem() = DefaultFileSystem(); }
    FaultInjector(const FaultInjector&) = delete;
    FaultInjector& operator=(const FaultInjector&) = delete;

    // The call of that kind with this 0-based index fails with err; one failure per injector.
    void FailAt(Call kind, int index, int err) {
        state_.failKind = static_cast<int>(kind);
        state_.failIndex = index;
        state_.failErr = err;
    }
    // Reads and writes move at most n bytes per call (0: no limit).
    void LimitTransfer(std::size_t n) { state_.limit = n; }

    int Calls(Call kind) const { return state_.count[static_cast<int>(kind)]; }
    bool Failed() const { return state_.failed; }

private:
    static inline FaultState state_;

    static SystemCalls Plain() { return DefaultFileSystem(); }
    static std::size_t Limited(std::size_t count) {
        return state_.limit != 0 && count > state_.limit ? state_.limit : count;
    }
    static bool Fails(Call kind) {
        int k = static_cast<int>(kind);
        int index = state_.count[k]++;
        if (k != state_.failKind || index != state_.failIndex) return false;
        state_.failed = true;
        errno = state_.failErr;
        return true;
    }
};

}  // namespace meshmill::test
