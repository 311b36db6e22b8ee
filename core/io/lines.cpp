#include "core/lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

namespace meshmill {

namespace {

using line_ends::CR;
using line_ends::CtrlZ;
using line_ends::EndsTake;
using line_ends::LF;

std::string GeneralMessage(int code) {
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, code).ptr;
    return "I/O-Fehler " + std::string(digits, end);
}

// The table code that a system reason belongs to, 0 when it has none.
int TableCodeFor(int err) noexcept {
    switch (err) {
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
        return InvalidName;
    case EMFILE:
    case ENFILE:
        return TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return AccessDenied;
    case ENOSPC:
#if defined(EDQUOT) && EDQUOT != ENOSPC
    case EDQUOT:
#endif
    case EFBIG:  // the file-size limit: to the user the medium is full
        return DiskFull;
    default:
        return 0;
    }
}

// A missing file in an existing directory is "not found"; a missing directory makes the name invalid.
bool DirectoryOfExists(const std::string& name) {
    auto slash = name.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : name.substr(0, slash == 0 ? 1 : slash);
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

SystemCalls& Table() noexcept {
    static SystemCalls calls = DefaultFileSystem();
    return calls;
}

int OpenRetrying(const char* name, int flags, mode_t mode = 0) noexcept {
    int fd;
    do fd = Table().Open(name, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Closes a descriptor on a failure path, keeping the errno of the failure.
void Discard(int fd) noexcept {
    int err = errno;
    Table().Close(fd);
    errno = err;
}

// The status of a file just opened as fd; on a failure, or for a directory (Linux opens one for
// reading, but it is no text file), fd is closed and the error raised.
struct stat StatusOf(int fd) {
    struct stat st;
    if (Table().Fstat(fd, &st) != 0) {
        Discard(fd);
        throw ErrorForErrno(errno);
    }
    if (S_ISDIR(st.st_mode)) {
        Discard(fd);
        throw EInOutError(AccessDenied);
    }
    return st;
}

}  // namespace

SystemCalls& FileSystem() noexcept { return Table(); }

SystemCalls DefaultFileSystem() noexcept {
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

EInOutError::EInOutError(int code) : Exception(MessageFor(code)), code_(code) {}

std::string EInOutError::MessageFor(int code) {
    switch (code) {
    case FileNotFound: return "Datei nicht gefunden";
    case InvalidName: return "Ung\xFC" "ltiger Dateiname";
    case TooManyOpenFiles: return "Zu viele Dateien ge\xF6" "ffnet";
    case AccessDenied: return "Dateizugriff verweigert";
    case InvalidDrive: return "Ung\xFC" "ltiges Laufwerk";
    case ReadPastEnd: return "Lesen nach Dateiende (EOF)";
    case DiskFull: return "Kapazit\xE4" "t des Datentr\xE4" "gers ersch\xF6" "pft";
    case InvalidNumericInput: return "Ung\xFC" "ltige numerische Eingabe";
    default: return GeneralMessage(code);
    }
}

void IgnoreWriteSignals() noexcept {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

EInOutError ErrorForErrno(int err) {
    if (int code = TableCodeFor(err)) return EInOutError(code);
    // Reasons outside the table keep their own number, even one that equals a table code.
    return EInOutError(err, GeneralMessage(err));
}

namespace {

// One read of up to n bytes, again when a signal broke it off; 0 at the end.
std::size_t ReadOnce(int fd, char* to, std::size_t n) {
    ssize_t got;
    do got = Table().Read(fd, to, n);
    while (got < 0 && errno == EINTR);
    if (got < 0) throw ErrorForErrno(errno);
    return static_cast<std::size_t>(got);
}

// All n bytes at from, in as many writes as the system takes.
void WriteWhole(int fd, const char* from, std::size_t left) {
    while (left > 0) {
        ssize_t n = Table().Write(fd, from, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw ErrorForErrno(errno);
        }
        if (n == 0) throw EInOutError(DiskFull);
        from += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace

// The thread of an overlapped file: one system call job at a time, its outcome kept until the
// file asks for it. The file hands a job over only when none is in flight.
class LineFile::Transfer {
public:
    Transfer() : thread_([this] { Run(); }) {}
    ~Transfer() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // One read of up to n bytes into to, as ReadSystem does it.
    void Read(int fd, char* to, std::size_t n) { Start({fd, to, n, false}); }
    // All n bytes at from, as Flush writes them.
    void Write(int fd, const char* from, std::size_t n) { Start({fd, const_cast<char*>(from), n, true}); }
    bool Busy() const noexcept { return busy_; }
    // Waits for the job handed over last: the bytes read or written, or its error raised.
    std::size_t Wait() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return finished_; });
        finished_ = false;
        busy_ = false;
        if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
        return result_;
    }

private:
    struct Job {
        int fd;
        char* data;
        std::size_t n;
        bool write;
    };

    void Start(const Job& job) {
        {
            std::lock_guard lock(mutex_);
            job_ = job;
        }
        busy_ = true;
        wake_.notify_one();
    }

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return job_ || quit_; });
            if (!job_) return;
            const Job job = *job_;
            job_.reset();
            lock.unlock();
            std::size_t result = 0;
            std::exception_ptr error;
            try {
                if (job.write) {
                    WriteWhole(job.fd, job.data, job.n);
                    result = job.n;
                } else {
                    result = ReadOnce(job.fd, job.data, job.n);
                }
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            result_ = result;
            error_ = error;
            finished_ = true;
            done_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::optional<Job> job_;  // handed over, not yet taken by the thread
    bool finished_ = false, quit_ = false;
    std::size_t result_ = 0;
    std::exception_ptr error_;
    bool busy_ = false;   // the file's own view: a job handed over and not waited for
    std::thread thread_;  // last, so that it starts with everything above in place
};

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
        throw;
    }
}

void LineFile::OpenForReading(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) throw EInOutError(InvalidName);
    std::string path(name);
    int fd = OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT) throw EInOutError(DirectoryOfExists(path) ? FileNotFound : InvalidName);
        throw ErrorForErrno(err);
    }
    const struct stat st = StatusOf(fd);
    Start(fd, std::move(path), Mode::Reading);
    if (S_ISREG(st.st_mode)) sizeAtOpen_ = static_cast<std::uint64_t>(st.st_size);
}

void LineFile::OpenWrite(std::string_view name) { OpenForWriting(name, nullptr); }

void LineFile::OpenWrite(std::string_view name, const LineFile& input) { OpenForWriting(name, &input); }

void LineFile::OpenForWriting(std::string_view name, const LineFile* input) {
    if (IsOpen()) Close();
    try {
        OpenNamedForWriting(name, input);
    } catch (EInOutError& error) {
        error.SetFile(name);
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
        if (err == ENOENT) throw EInOutError(InvalidName);
        throw ErrorForErrno(err);
    }
    const struct stat out = StatusOf(fd);
    // Only an ordinary file can be emptied, and so only an ordinary file can be lost this way.
    if (S_ISREG(out.st_mode)) {
        RefuseInput(fd, out, input);
        int rc;
        do rc = Table().Ftruncate(fd, 0);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            Discard(fd);
            throw ErrorForErrno(errno);
        }
    }
    Start(fd, std::move(path), Mode::Writing);
}

// Closes fd and raises when it is the file that input has open.
void LineFile::RefuseInput(int fd, const struct stat& out, const LineFile* input) {
    if (input == nullptr || !input->IsOpen()) return;
    struct stat in;
    if (Table().Fstat(input->fd_, &in) != 0) {
        Discard(fd);
        throw ErrorForErrno(errno);
    }
    if (in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
        Discard(fd);
        throw EInOutError(AccessDenied);
    }
}

void LineFile::OpenStandardInput() { Adopt(STDIN_FILENO, Mode::Reading, nullptr); }

void LineFile::OpenStandardOutput(const LineFile& input) { Adopt(STDOUT_FILENO, Mode::Writing, &input); }

void LineFile::Adopt(int standard, Mode mode, const LineFile* input) {
    if (IsOpen()) Close();
    int fd = Table().Duplicate(standard);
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
    writeFailed_ = false;
    sizeAtOpen_.reset();
}

void LineFile::Release() noexcept {
    fd_ = -1;
    name_.clear();
    mode_ = Mode::Closed;
    pos_ = 0;
    count_ = 0;
    stopped_ = false;
}

bool LineFile::Fill() {
    if (stopped_) return false;
    if (pos_ < count_) return true;
    pos_ = 0;
    count_ = 0;
    count_ = transfer_ ? ReadAhead() : ReadSystem(buffer_.get(), capacity_);
    return count_ > 0;
}

std::size_t LineFile::ReadAhead() {
    std::size_t got;
    if (transfer_->Busy()) {
        got = transfer_->Wait();
        std::swap(buffer_, spare_);
        if (readCounter_) readCounter_->fetch_add(static_cast<std::uint64_t>(got), std::memory_order_relaxed);
    } else {
        got = ReadSystem(buffer_.get(), capacity_);
    }
    // The next buffer is read while this one is taken apart; after the end, no further read.
    if (got > 0) transfer_->Read(fd_, spare_.get(), capacity_);
    return got;
}

void LineFile::Overlap() {
    if (!IsOpen()) throw EInOutError(FileNotOpen);
    if (transfer_) return;
    spare_.reset(new char[capacity_ + ViewSlack]());
    transfer_ = std::make_unique<Transfer>();
}

void LineFile::Settle() {
    if (!transfer_ || mode_ != Mode::Writing || !transfer_->Busy()) return;
    try {
        transfer_->Wait();
    } catch (...) {
        writeFailed_ = true;
        throw;
    }
}

void LineFile::EndTransfers() noexcept {
    if (!transfer_) return;
    if (transfer_->Busy()) {
        try {
            transfer_->Wait();
        } catch (...) {
            // A read ahead that nobody asked for, or a write whose failure Close has raised.
        }
    }
    transfer_.reset();
    spare_.reset();
}

std::size_t LineFile::ReadSystem(char* to, std::size_t n) {
    const std::size_t got = ReadOnce(fd_, to, n);
    if (readCounter_) readCounter_->fetch_add(static_cast<std::uint64_t>(got), std::memory_order_relaxed);
    return got;
}

std::size_t LineFile::ReadBytes(char* to, std::size_t n) {
    RequireReading();
    if (transfer_) throw std::logic_error("ReadBytes on an overlapped file");
    std::size_t done = 0;
    while (done < n) {
        if (pos_ == count_) {
            pos_ = 0;
            count_ = ReadSystem(buffer_.get(), capacity_);
            if (count_ == 0) break;
        }
        std::size_t k = std::min(n - done, count_ - pos_);
        std::copy_n(buffer_.get() + pos_, k, to + done);
        pos_ += k;
        done += k;
    }
    return done;
}

std::string_view LineFile::Peek(std::size_t n) {
    RequireReading();
    if (transfer_) throw std::logic_error("Peek on an overlapped file");
    n = std::min(n, capacity_);
    if (count_ - pos_ < n) {
        // Keep the unread bytes and read behind them until n are there or the file ends.
        std::copy(buffer_.get() + pos_, buffer_.get() + count_, buffer_.get());
        count_ -= pos_;
        pos_ = 0;
        while (count_ < n) {
            std::size_t got = ReadSystem(buffer_.get() + count_, capacity_ - count_);
            if (got == 0) break;
            count_ += got;
        }
    }
    return {buffer_.get() + pos_, std::min(n, count_ - pos_)};
}

std::optional<std::uint64_t> LineFile::Size() const {
    RequireReading();
    struct stat st;
    if (Table().Fstat(fd_, &st) != 0) throw ErrorForErrno(errno);
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

void LineFile::RequireReading() const {
    if (mode_ != Mode::Reading) throw EInOutError(NotOpenForInput);
}

void LineFile::RequireWriting() const {
    if (mode_ != Mode::Writing) throw EInOutError(NotOpenForOutput);
}

ShortLine LineFile::ReadLine() {
    ShortLine line;
    ReadLine(line);
    return line;
}

void LineFile::ReadLine(ShortLine& line) {
    RequireReading();
    line.Clear();

    // Take: up to a CR, LF or Ctrl-Z (left unread), the end of input, or 255 characters.
    std::size_t length = 0;
    while (length < ShortLine::Capacity && Fill()) {
        const char* from = buffer_.get() + pos_;
        std::size_t n = std::min(count_ - pos_, ShortLine::Capacity - length);
        std::size_t i = 0;
        while (i < n && !EndsTake(from[i])) ++i;
        std::copy_n(from, i, line.Data() + length);
        length += i;
        pos_ += i;
        line.SetLength(length);
        if (i < n) {
            if (from[i] == CtrlZ) stopped_ = true;
            break;
        }
    }

    // Skip: the rest of the line up to and including its line end; a CR takes one LF right after it.
    while (Fill()) {
        const char* from = buffer_.get() + pos_;
        std::size_t n = count_ - pos_;
        std::size_t i = 0;
        while (i < n && !EndsTake(from[i])) ++i;
        pos_ += i;
        if (i == n) continue;
        if (from[i] == CtrlZ) {
            stopped_ = true;
            return;
        }
        ++pos_;
        // The LF of a CR LF pair may lie in the next fill.
        if (from[i] == CR && Fill() && buffer_[pos_] == LF) ++pos_;
        return;
    }
}

std::string_view LineFile::ReadLineViewSlow() {
    RequireReading();
    ReadLine(spill_);
    std::copy_n(spill_.Data(), spill_.Length(), spillText_);
    return {spillText_, spill_.Length()};
}

namespace {

constexpr bool IsBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Appends the n bytes at from to line, where run counts the blanks that line ends in, and keeps
// no more than LineFile::MaxBlanks of a run.
void AppendShortening(std::string& line, const char* from, std::size_t n, std::size_t& run) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!IsBlank(from[i])) {
            run = 0;
        } else if (++run > LineFile::MaxBlanks) {
            line.append(from + start, i - start);
            start = i + 1;
        }
    }
    line.append(from + start, n - start);
}

}  // namespace

void LineFile::ReadText(std::string& line) {
    RequireReading();
    line.clear();
    std::size_t run = 0;
    while (Fill()) {
        const char* from = buffer_.get() + pos_;
        const std::size_t n = count_ - pos_;
        const std::size_t i = line_ends::FindCrOrLf(from, n);
        AppendShortening(line, from, i, run);
        pos_ += i;
        if (i == n) continue;
        ++pos_;
        // The LF of a CR LF pair may lie in the next fill.
        if (from[i] == CR && Fill() && buffer_[pos_] == LF) ++pos_;
        return;
    }
}

std::string_view LineFile::ReadTextViewSlow() {
    ReadText(textSpill_);
    const std::size_t length = textSpill_.size();
    textSpill_.append(ViewSlack, '\0');
    return {textSpill_.data(), length};
}

bool LineFile::AtTextEndSlow() {
    RequireReading();
    return !Fill();
}

bool LineFile::AtEndSlow() {
    RequireReading();
    if (!Fill()) return true;
    if (buffer_[pos_] == CtrlZ) stopped_ = true;
    return stopped_;
}

void LineFile::WriteText(std::string_view text) { WriteBytes(text.substr(0, ShortLine::Capacity)); }

char* LineFile::WriteRoom(std::size_t n) noexcept {
    if (mode_ != Mode::Writing || capacity_ - pos_ < n) return nullptr;
    return buffer_.get() + pos_;
}

void LineFile::Written(const char* end) {
    pos_ = static_cast<std::size_t>(end - buffer_.get());
    if (pos_ == capacity_) Flush();
}

void LineFile::WriteBytes(std::string_view bytes) {
    RequireWriting();
    while (!bytes.empty()) {
        std::size_t n = std::min(bytes.size(), capacity_ - pos_);
        std::copy_n(bytes.data(), n, buffer_.get() + pos_);
        pos_ += n;
        bytes.remove_prefix(n);
        if (pos_ == capacity_) Flush();
    }
}

void LineFile::EndLine() {
    WriteText("\r\n");
}

void LineFile::WriteLine(std::string_view text) {
    WriteText(text);
    EndLine();
}

void LineFile::Flush() {
    std::size_t left = pos_;
    // Whatever happens below, these bytes are handed over once only.
    pos_ = 0;
    if (transfer_) {
        // The buffer before this one first: after a failed write nothing more goes out.
        Settle();
        if (left == 0 || writeFailed_) return;
        std::swap(buffer_, spare_);
        transfer_->Write(fd_, spare_.get(), left);
        return;
    }
    WriteWhole(fd_, buffer_.get(), left);
}

void LineFile::Close() {
    if (mode_ == Mode::Closed) throw EInOutError(FileNotOpen);
    std::exception_ptr failure;
    if (mode_ == Mode::Writing) {
        try {
            Flush();
            Settle();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // The thread is done with the descriptor before it is closed.
    EndTransfers();
    int fd = fd_;
    Release();
    // On Linux the descriptor is gone even when close reports EINTR; never close it twice.
    int rc = Table().Close(fd);
    int err = errno;
    if (failure) std::rethrow_exception(failure);
    if (rc != 0 && err != EINTR) throw ErrorForErrno(err);
}

std::size_t FindText(std::string_view keyword, std::string_view line) noexcept {
    const std::size_t k = keyword.size();
    if (k == 0 || k > line.size()) return 0;
    // The converter's keywords have 5 to 10 characters and its lines are short: a candidate is
    // compared by two overlapping words (its first and its last bytes), which cover it whole.
    const char* const key = keyword.data();
    auto word8 = [](const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    };
    auto word4 = [](const char* p) {
        std::uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    };
    auto same = [&](const char* at) {
        if (k >= 8 && k <= 16) return word8(at) == word8(key) && word8(at + k - 8) == word8(key + k - 8);
        if (k >= 4 && k < 8) return word4(at) == word4(key) && word4(at + k - 4) == word4(key + k - 4);
        return std::memcmp(at, key, k) == 0;
    };
    const char* const text = line.data();
    for (std::size_t i = 0, last = line.size() - k; i <= last; ++i)
        if (text[i] == key[0] && same(text + i)) return i + 1;
    return 0;
}

ShortLine TailFrom(std::string_view line, long pos) noexcept {
    if (pos < 1) pos = 1;
    if (static_cast<unsigned long>(pos) > line.size()) return ShortLine();
    return ShortLine(line.substr(static_cast<std::size_t>(pos) - 1));
}

}  // namespace meshmill
