/*
 * Gives each image a model uses a numbered name beside the output and fills a temporary file with
 * its bytes, to be put in place at the end. An image comes either as a path or as bytes in memory;
 * both ways tell its kind from its first bytes, answer a repeat from a map, and let NextSlot
 * choose the number. The copy, its number and the map entry are recorded only once the image is
 * fully written or found already there. Commit must follow the last placing, since it is what puts
 * the written copies under their names and fills the list of paths.
 */
#include "cli/side_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "cli/messages.h"
#include "core/convert.h"
#include "core/text.h"

namespace meshmill::cli {

namespace {

// The copies' paths of every run of the process, so that two outputs whose names differ only in
// bytes made '_' never take one copy's name.
std::mutex claimedMutex;
// Nothing is taken out again: a number claimed for a copy that then failed stays used, and the
// next try gets a higher one.
std::set<std::string> claimed;

// Returns true to the first caller only, since insert tests and takes the path in one step under
// the lock. The canonical form makes two spellings of one folder collide; if it cannot be had, the
// path as given is the key.
bool Claim(const std::string& path) {
    std::error_code error;
    std::string key = std::filesystem::weakly_canonical(std::filesystem::absolute(path), error).string();
    if (error) key = path;
    std::lock_guard lock(claimedMutex);
    return claimed.insert(key).second;
}

// A problem in the user's language, as the core's warnings carry their values: Windows-1252.
std::string Problem(const std::string& text) { return AnsiFromUtf8(text); }

std::string Reason(int err) { return Problem(SystemCause(err)); }

// Owns one descriptor, so that every early return while placing closes it. It may hold the
// negative result of a failed open, which callers test through get().
class Descriptor {
public:
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const noexcept { return fd_; }
    // Closes it now, for the close's own failure; returns whether it succeeded.
    bool Close() noexcept {
        const int fd = fd_;
        // Forgotten before closing, or the destructor would close the number a second time, when
        // another thread may have been given it.
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Goes on after a short write until all n bytes are out. A write of 0 bytes counts as failure, as
// retrying it could loop forever. On a failed write errno is left for the caller's message.
bool WriteAll(int fd, const char* bytes, std::size_t n) {
    while (n > 0) {
        const ssize_t written = ::write(fd, bytes, n);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

// Whether the file at path holds the bytes of the open source, which has size bytes.
bool SameBytes(const std::string& path, int source, off_t size) {
    Descriptor other(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st;
    if (other.get() < 0 || ::fstat(other.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size) return false;
    char a[1 << 14], b[1 << 14];
    for (off_t at = 0; at < size;) {
        // Reads by position, so the source's own offset stays put. A size of 40000 is compared as
        // 16384, 16384 and 7232 bytes. A failed read, or a shorter one from the other file, counts
        // as a difference, which costs only another number.
        const ssize_t n = ::pread(source, a, sizeof a, at);
        if (n <= 0 || ::pread(other.get(), b, static_cast<std::size_t>(n), at) != n || std::memcmp(a, b, static_cast<std::size_t>(n)) != 0)
            return false;
        at += n;
    }
    return true;
}

// Whether the file at path holds exactly these bytes.
bool HoldsBytes(const std::string& path, std::string_view bytes) {
    Descriptor other(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st;
    if (other.get() < 0 || ::fstat(other.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) != bytes.size())
        return false;
    char a[1 << 14];
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::pread(other.get(), a, std::min(sizeof a, bytes.size() - at), static_cast<off_t>(at));
        if (n <= 0 || std::memcmp(a, bytes.data() + at, static_cast<std::size_t>(n)) != 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

// Links and other spellings of a path lead to the same pair, so they count as one source.
std::pair<std::uint64_t, std::uint64_t> IdentityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// With there false the path has been claimed and the caller has to write the copy; with there true
// nothing is to be written.
struct Slot {
    std::string name, path;  // the copy's name as the output gives it, and its path
    unsigned number = 0;     // in the name
    bool there = false;      // a file there holds the image already
};

// A name for an image of kind beside output that no other copy of the process has: one number
// per image of the run (numbers), whatever its extension. A file already there is never replaced,
// since it may be an image the model uses further on: one that holds this image (holds(path,
// its stat)) is taken as the copy, and any other makes the name the next one's.
template <typename Holds>
Slot NextSlot(const std::string& output, const std::vector<unsigned>& numbers, std::string_view kind, Holds&& holds) {
    // The folder keeps its slash: "out/my part.inc" gives "out/" and the base "my_part". A name
    // without a slash gives an empty folder, hence a path relative to the working folder.
    const auto slash = output.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : output.substr(0, slash + 1);
    const std::string base = SideBaseName(output);
    Slot slot;
    for (;;) {
        // With 1 and 3 in numbers, 2 is tried first; if a different file has that name, the next
        // round skips 3 and tries 4.
        do ++slot.number;
        while (std::find(numbers.begin(), numbers.end(), slot.number) != numbers.end());
        slot.name = base + "_" + std::to_string(slot.number) + std::string(ImageExtension(kind));
        slot.path = folder + slot.name;
        struct stat there;
        if (::stat(slot.path.c_str(), &there) == 0) {
            if (S_ISREG(there.st_mode) && holds(slot.path, there)) {
                slot.there = true;
                return slot;
            }
            continue;
        }
        // Another run's copy may still be in its temporary file, where stat cannot see it under
        // this name; only the claim tells. A refused claim moves on to the next number.
        if (Claim(slot.path)) return slot;
    }
}

}  // namespace

// Works byte by byte, so a two-byte UTF-8 letter becomes "__". Different outputs can share a base,
// as "a b" and "a+b" both give "a_b"; the claims keep their copies apart.
std::string SideBaseName(std::string_view output) {
    std::string base = BaseNameOf(output);
    for (char& c : base) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain) c = '_';
    }
    return base.empty() ? "model" : base;
}

SideFiles::~SideFiles() = default;

// Apart from the standard output case, a refusal comes back in problem. Refusals are not
// remembered, so the same path is examined afresh next time.
PlacedImage SideFiles::Place(std::string_view sourcePath) {
    if (toStandardOutput_) throw ImagesNeedAFile{};
    PlacedImage placed;
    const std::string source(sourcePath);
    // Not blocking: a FIFO must be refused, not waited on.
    Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st;
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0) {
        placed.problem = Reason(errno);
        return placed;
    }
    if (!S_ISREG(st.st_mode)) {
        placed.problem = Problem(S_ISDIR(st.st_mode) ? Tr("a folder") : Tr("not a regular file"));
        return placed;
    }
    // Taken from the open descriptor, not from the path, so it belongs to the very file that is
    // read below.
    const Identity identity = IdentityOf(st);
    if (auto at = bySource_.find(identity); at != bySource_.end()) return at->second;
    ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
    char head[kImageHeadBytes];
    std::size_t got = 0;
    // A read may bring less than asked, so it repeats until the head is full or the file ends; a
    // shorter file is judged by the got bytes it has.
    while (got < sizeof head) {
        const ssize_t n = ::read(in.get(), head + got, sizeof head - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            placed.problem = Reason(errno);
            return placed;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    const std::string_view kind = ImageKind(std::string_view(head, got));
    if (kind.empty()) {
        placed.problem = Problem(Tr("not an image POV-Ray reads: PNG, JPEG, TGA, PPM, TIFF, GIF, BMP, OpenEXR or HDR"));
        return placed;
    }

    // The identity is compared first: a model that already uses the image lying under the
    // candidate name keeps it, without its bytes being read.
    const Slot slot = NextSlot(output_, numbers_, kind, [&](const std::string& path, const struct stat& there) {
        return IdentityOf(there) == identity || SameBytes(path, in.get(), st.st_size);
    });
    if (slot.there) {
        placed.name = slot.name;
        placed.kind = kind;
        bySource_.emplace(identity, placed);
        // The null file leaves Commit nothing to move, but the path is still listed as written.
        copies_.push_back(Copy{slot.path, nullptr});
        numbers_.push_back(slot.number);
        return placed;
    }
    // The first got bytes are written from head, so the copying loop must start right after them.
    if (::lseek(in.get(), static_cast<off_t>(got), SEEK_SET) < 0) {
        placed.problem = Reason(errno);
        return placed;
    }

    auto file = std::make_unique<Replacement>(slot.path);
    if (std::string problem = file->Prepare(); !problem.empty()) {
        placed.problem = Problem(problem);
        return placed;
    }
    // Without O_CREAT this opens only a file that exists, so Prepare has to come first.
    Descriptor out(::open(file->WriteName().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    bool copied = out.get() >= 0 && WriteAll(out.get(), head, got);
    if (out.get() < 0) {
        placed.problem = Problem(Fill(Tr("cannot write %s: %s"), {slot.path, SystemCause(errno)}));
        return placed;
    }
    // Only the end of the source leaves copied true; a failed read or write ends the loop with it
    // false.
    for (char buffer[1 << 16]; copied;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            copied = n == 0;
            break;
        }
        copied = WriteAll(out.get(), buffer, static_cast<std::size_t>(n));
    }
    // Closed explicitly because some file systems report a failed write only then. After a failed
    // copy Close is not reached, so errno still tells the first cause.
    if (!copied || !out.Close()) {
        placed.problem = Problem(Fill(Tr("cannot write %s: %s"), {slot.path, SystemCause(errno)}));
        return placed;
    }
    placed.name = slot.name;
    placed.kind = kind;
    bySource_.emplace(identity, placed);
    copies_.push_back(Copy{slot.path, std::move(file)});
    numbers_.push_back(slot.number);
    return placed;
}

// A null pointer gives an empty result with no problem set. Repeats are known by the string's
// address, not its content: equal bytes in two strings take two numbers.
PlacedImage SideFiles::PlaceBytes(const std::shared_ptr<const std::string>& bytes) {
    if (toStandardOutput_) throw ImagesNeedAFile{};
    PlacedImage placed;
    if (!bytes) return placed;
    if (auto at = byBytes_.find(bytes.get()); at != byBytes_.end()) return at->second.second;
    const std::string_view kind = ImageKind(std::string_view(*bytes).substr(0, kImageHeadBytes));
    if (kind.empty()) {
        placed.problem = Problem(Tr("not an image POV-Ray reads: PNG, JPEG, TGA, PPM, TIFF, GIF, BMP, OpenEXR or HDR"));
        return placed;
    }
    // Named as a file's copy is.
    const Slot slot = NextSlot(output_, numbers_, kind,
                               [&](const std::string& path, const struct stat&) { return HoldsBytes(path, *bytes); });
    // Stays null when the slot's file already holds the bytes, which is how Commit knows to leave
    // it alone.
    std::unique_ptr<Replacement> file;
    if (!slot.there) {
        file = std::make_unique<Replacement>(slot.path);
        if (std::string problem = file->Prepare(); !problem.empty()) {
            placed.problem = Problem(problem);
            return placed;
        }
        Descriptor out(::open(file->WriteName().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (out.get() < 0 || !WriteAll(out.get(), bytes->data(), bytes->size()) || !out.Close()) {
            placed.problem = Problem(Fill(Tr("cannot write %s: %s"), {slot.path, SystemCause(errno)}));
            return placed;
        }
    }
    placed.name = slot.name;
    placed.kind = kind;
    byBytes_.emplace(bytes.get(), std::make_pair(bytes, placed));
    copies_.push_back(Copy{slot.path, std::move(file)});
    numbers_.push_back(slot.number);
    return placed;
}

// Goes in the order of placing and stops at the first failure, so Written() then lists just the
// copies before it. The copies are not cleared, so a second call would list their paths again.
std::string SideFiles::Commit() {
    for (Copy& copy : copies_) {
        if (copy.file)
            if (std::string problem = copy.file->Commit(); !problem.empty()) return problem;
        written_.push_back(copy.path);
    }
    return {};
}

}  // namespace meshmill::cli
