#include "cli/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdint>
#include <random>
#include <system_error>

#include "cli/messages.h"

namespace meshmill::cli {

namespace {

// The temporary names, where a signal handler can read them without taking a lock: a slot is
// free (0), being filled (1) or holds a name (2).
constexpr int kSlots = 256;
constexpr std::size_t kPathRoom = 4096;
std::atomic<int> slotState[kSlots];
char slotPath[kSlots][kPathRoom];

int Register(const std::string& path) noexcept {
    if (path.size() >= kPathRoom) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (!slotState[i].compare_exchange_strong(expected, 1)) continue;
        std::memcpy(slotPath[i], path.c_str(), path.size() + 1);
        slotState[i].store(2);
        return i;
    }
    return -1;  // more at once than the slots: that name is only removed by its run
}

// The lines said on each signal, worded before any can arrive: the catalogue cannot be asked from
// a signal handler.
constexpr std::size_t kSaidRoom = 512;
char saidOnInterrupt[kSaidRoom], saidOnTerminate[kSaidRoom], saidOnHangUp[kSaidRoom];

void Word(char (&line)[kSaidRoom], const char* english) {
    std::string text = std::string("meshmill-convert: ") + Tr(english);
    text.resize(std::min(text.size(), kSaidRoom - 2));
    text += '\n';
    std::memcpy(line, text.c_str(), text.size() + 1);
}

void OnSignal(int signal) {
    const int saved = errno;
    for (int i = 0; i < kSlots; ++i)
        if (slotState[i].load() == 2) ::unlink(slotPath[i]);
    const char* text = signal == SIGINT ? saidOnInterrupt : signal == SIGTERM ? saidOnTerminate : saidOnHangUp;
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
    errno = saved;
    // Ended by the signal itself, so that a calling shell or make sees how the run ended.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::string Reason(int err) { return SystemCause(err); }

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a name leads to through its symbolic links; a dangling link leads to the name it
// would create.
std::string Resolved(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(kPathRoom, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return path;
        target.resize(static_cast<std::size_t>(n));
        path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
    }
    return path;
}

}  // namespace

void RemoveTemporariesOnSignals() {
    Word(saidOnInterrupt, N_("interrupted (SIGINT); unfinished outputs removed"));
    Word(saidOnTerminate, N_("terminated (SIGTERM); unfinished outputs removed"));
    Word(saidOnHangUp, N_("hung up (SIGHUP); unfinished outputs removed"));
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal ignored by whoever started the tool (nohup) stays ignored.
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

namespace {

// Whether name, as it stands now, is a file the process already writes to (standard output or
// error by another name, as /dev/stdout): a new file in its place would not be the one written.
bool IsOpenStream(const std::string& name) {
    struct stat named, stream;
    if (::stat(name.c_str(), &named) != 0) return false;
    for (int fd : {STDOUT_FILENO, STDERR_FILENO})
        if (::fstat(fd, &stream) == 0 && named.st_dev == stream.st_dev && named.st_ino == stream.st_ino) return true;
    return false;
}

}  // namespace

Replacement::~Replacement() {
    if (temporary_.empty()) return;
    Forget();
    ::unlink(temporary_.c_str());
}

void Replacement::Forget() noexcept {
    if (slot_ >= 0) slotState[slot_].store(0);
    slot_ = -1;
}

std::string Replacement::Prepare() {
    struct stat st;
    // Links are followed only to a regular file or to none: /dev/stdout leads to a pipe's name.
    if (::stat(target_.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_nlink != 1 || IsOpenStream(target_)))
        return {};
    final_ = Resolved(target_);
    mode_t mode = 0666;
    bool exists = false;
    if (::stat(final_.c_str(), &st) == 0) {
        // Replacing anything else would cut it off its other names or turn it into a file.
        if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return {};
        exists = true;
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return target_ + ": " + Reason(errno);
    } else if (struct stat folder; ::stat(FolderOf(final_).c_str(), &folder) != 0) {
        return target_ + ": " + (errno == ENOENT ? Fill(Tr("the folder %s does not exist"), {FolderOf(final_)}) : Reason(errno));
    }
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = FolderOf(final_) + "/.meshmill-";
        for (std::uint64_t bits = (std::uint64_t{random()} << 16) ^ counter.fetch_add(1), i = 0; i < 12; ++i, bits >>= 4)
            path += "0123456789abcdef"[bits & 15];
        path += ".tmp";
        // Registered before it exists, so that no signal can leave it behind.
        slot_ = Register(path);
        // Created as a new file would be, under the umask; an existing target's bits are copied.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int err = errno;
            Forget();
            if (err == EEXIST) continue;
            return target_ + ": " + Fill(Tr("cannot create a temporary file in %s: %s"), {FolderOf(final_), Reason(err)});
        }
        temporary_ = std::move(path);
        const bool moded = !exists || ::fchmod(fd, mode) == 0;
        const int err = errno;
        ::close(fd);
        if (!moded)
            return target_ + ": " +
                   Fill(Tr("cannot give the temporary file the permissions of the file it replaces: %s"), {Reason(err)});
        return {};
    }
    return target_ + ": " + Fill(Tr("cannot create a temporary file in %s"), {FolderOf(final_)});
}

std::string Replacement::Commit() {
    if (temporary_.empty()) return {};
    if (::rename(temporary_.c_str(), final_.c_str()) != 0) return target_ + ": " + Reason(errno);
    Forget();
    temporary_.clear();
    return {};
}

}  // namespace meshmill::cli
