#pragma once
// Text lines of the render and POV-Ray files: LineFile reads and writes one file line by line
// through its own fixed buffer; FindText and TailFrom are the line operations of the converter.
//
// Input: CR, CR LF or a lone LF ends a line, so no line read ever holds a line end. The render
// format's lines (ReadLine, ReadLineView, AtEnd): a Ctrl-Z byte ends the input wherever it stands,
// and a line holds at most 255 characters, the rest of a longer one dropped. Other text formats'
// lines (ReadText, ReadTextView, AtTextEnd): any length, and a Ctrl-Z is an ordinary byte.
// Output: bytes go out unchanged, every line end is CR LF. Every failure raises EInOutError at once.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/io/line_ends.h"
#include "core/shortline.h"

namespace meshmill {

// Codes of EInOutError with a text of their own.
enum InOutCode : int {
    FileNotFound = 2,
    InvalidName = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidDrive = 15,
    ReadPastEnd = 100,
    DiskFull = 101,
    FileNotOpen = 103,
    NotOpenForInput = 104,
    NotOpenForOutput = 105,
    InvalidNumericInput = 106,
};

class LineFile {
public:
    static constexpr std::size_t DefaultBufferSize = 64 * 1024;

    explicit LineFile(std::size_t bufferSize = DefaultBufferSize);
    ~LineFile();  // closes quietly: a failure on this path must not replace the error in flight
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    // Names are handed to the file system as they are (its own byte encoding); any length.
    void OpenRead(std::string_view name);
    void OpenWrite(std::string_view name);
    // The same, but refuses (AccessDenied) the file that input has open, also under another name
    // or through a link. The check is made on the opened file before it is emptied, so a name
    // that changes meanwhile cannot make the run empty its own input.
    void OpenWrite(std::string_view name, const LineFile& input);
    // The process's standard input or output, as they were handed over: an output is not emptied
    // (the caller's redirection decided that) and keeps appending where it appends. The output
    // too refuses the file that input has open. Closing ends only this use of the stream.
    void OpenStandardInput();
    void OpenStandardOutput(const LineFile& input);

    ShortLine ReadLine();
    void ReadLine(ShortLine& line);  // the same, into the caller's line
    // The same line where it lies in the buffer; copied only when it crosses a fill. Valid until
    // the next operation on this file. ViewSlack bytes after it can be read (any values), so that
    // a scanner may look at several bytes at once.
    static constexpr std::size_t ViewSlack = 16;
    inline std::string_view ReadLineView();
    // The render format's lines read so far (ReadLine and ReadLineView), for the place of an error.
    std::uint64_t LinesRead() const noexcept { return linesRead_; }
    inline bool AtEnd();

    // A text line of any length, for formats other than the render format; a Ctrl-Z is an
    // ordinary byte. The view lies in the buffer like ReadLineView's, with the same ViewSlack, and
    // is valid until the next operation. A line that crosses a fill is gathered in a spill in
    // which a run of more than MaxBlanks blanks (space, tab, VT, FF) keeps only its first
    // MaxBlanks, so that memory follows a line's other bytes and not its padding: the caller
    // treats every run of MaxBlanks blanks or more alike (a run is a separator, and a text cut at
    // 255 characters is the same either way). ReadText copies the same line into line, with the
    // same shortening. The two kinds of line reading are not mixed on one file.
    static constexpr std::size_t MaxBlanks = ShortLine::Capacity;
    inline std::string_view ReadTextView();
    void ReadText(std::string& line);
    inline bool AtTextEnd();  // no byte is left
    // For a reader that takes several text lines at once where they lie: the unread bytes of this
    // fill (empty when none are buffered), with ViewSlack bytes after them that can be read (any
    // values). SkipText consumes the first n of them, which end where a line read by ReadTextView
    // would end: past an LF, or past a CR with the byte after it within them.
    inline std::string_view TextAhead() const noexcept;
    void SkipText(std::size_t n) noexcept { pos_ += n; }

    // Raw bytes for binary formats: no line ends, and a Ctrl-Z is an ordinary byte. ReadBytes
    // copies up to n bytes and returns how many there were (fewer only at the end of the file);
    // Peek shows up to n of the next bytes (n at most the buffer's size) without consuming them.
    std::size_t ReadBytes(char* to, std::size_t n);
    std::string_view Peek(std::size_t n);
    // The size of a regular file; nothing for a pipe or a terminal.
    std::optional<std::uint64_t> Size() const;
    // The same, as the file was when it was opened for reading, without a system call.
    std::optional<std::uint64_t> SizeAtOpen() const noexcept { return sizeAtOpen_; }
    // A regular file opened for reading as its device and file number, by which one file under
    // two names is known as one; nothing for a pipe or a terminal.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> IdentityAtOpen() const noexcept { return identityAtOpen_; }
    // Every byte read from the system from now on is added to counter (null: none), so that
    // another thread can show how far a run has come.
    void CountReadsInto(std::atomic<std::uint64_t>* counter) noexcept { readCounter_ = counter; }

    // A text longer than a ShortLine is cut at 255 characters, as storing it into one would.
    void WriteText(std::string_view text);
    void EndLine();
    void WriteLine(std::string_view text);
    // Room for n bytes straight in the buffer, or null when fewer are left (or not writing). The
    // caller puts its bytes there and hands their end to Written, which passes on a full buffer.
    char* WriteRoom(std::size_t n) noexcept;
    void Written(const char* end);
    // Appends bytes of any length, unchanged; the buffer is passed on each time it is full.
    void WriteBytes(std::string_view bytes);

    void Close();

    bool IsOpen() const noexcept { return mode_ != Mode::Closed; }
    const std::string& Name() const noexcept { return name_; }
    // The open system file, for checks such as "is this the same file" (-1 when closed).
    int Descriptor() const noexcept { return fd_; }

private:
    enum class Mode { Closed, Reading, Writing };

    // Reading: refills an exhausted buffer; false when no byte remains or a Ctrl-Z was met.
    bool Fill();
    std::string_view ReadLineViewSlow();  // ReadLineView for a line not all in this fill
    bool AtEndSlow();                      // AtEnd with the fill used up, stopped or not reading
    std::string_view ReadTextViewSlow();   // ReadTextView for a line not all in this fill
    bool AtTextEndSlow();
    void Flush();   // writing: hands the buffer to the file; it starts empty again even on failure
    void OpenForWriting(std::string_view name, const LineFile* input);
    // The openings themselves; OpenRead and OpenForWriting name the file in any error they raise.
    void OpenForReading(std::string_view name);
    void OpenNamedForWriting(std::string_view name, const LineFile* input);
    void Adopt(int standard, Mode mode, const LineFile* input);
    void Start(int fd, std::string&& name, Mode mode) noexcept;
    void Release() noexcept;  // forgets the system file without closing it
    std::size_t ReadSystem(char* to, std::size_t n);  // one read of up to n bytes; 0 at the end
    void RequireReading() const;
    void RequireWriting() const;

    Mode mode_ = Mode::Closed;
    std::string name_;
    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    std::size_t pos_ = 0;    // next byte to read or write
    std::size_t count_ = 0;  // reading: valid bytes in the buffer
    bool stopped_ = false;   // reading: a Ctrl-Z was met, nothing after it is read
    ShortLine spill_;        // ReadLineView: a line that crosses a fill
    std::atomic<std::uint64_t>* readCounter_ = nullptr;
    std::uint64_t linesRead_ = 0;
    std::optional<std::uint64_t> sizeAtOpen_;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> identityAtOpen_;
    char spillText_[ShortLine::Capacity + ViewSlack] = {};  // and its bytes, with the slack
    std::string textSpill_;  // ReadTextView: a line that crosses a fill, then the slack
};

// The rest of an open input, from where it stands to its end, appended to to: for formats that
// are read whole (glTF's parts point anywhere into its buffers).
void ReadAll(LineFile& input, std::string& to);
// The bytes of the file name, opened and read whole through a LineFile of its own, appended to to.
void ReadWholeFile(std::string_view name, std::vector<unsigned char>& to);

// Makes a pipe whose reader went away (SIGPIPE) and the file-size limit (SIGXFSZ) ordinary write
// failures, raised by the operation that fails, instead of signals that end the process without
// a word. Each program calls it once at start-up.
void IgnoreWriteSignals() noexcept;

// Whether name, as it stands now, is the file that the standard output writes to.
bool IsStandardOutput(std::string_view name) noexcept;

// 1-based position of the first occurrence of keyword in line, 0 when there is none or keyword is empty.
std::size_t FindText(std::string_view keyword, std::string_view line) noexcept;

// The characters of line from pos (1-based; 0 or below counts as 1) to its end; empty past the end.
ShortLine TailFrom(std::string_view line, long pos) noexcept;

// Inline, as the readers call them for every line: here only a line that lies whole in the
// buffer, everything else in the slow halves.
std::string_view LineFile::ReadLineView() {
    if (mode_ == Mode::Reading && !stopped_ && pos_ < count_) {
        const char* from = buffer_.get() + pos_;
        const std::size_t n = count_ - pos_ < ShortLine::Capacity ? count_ - pos_ : ShortLine::Capacity;
        const std::size_t i = line_ends::Find(from, n);
        // Ended inside this fill, within 255 characters, and a CR not the fill's last byte: the
        // line and its end are all here. Anything else needs a refill and so a copy.
        if (i < n && (from[i] != line_ends::CR || pos_ + i + 1 < count_)) {
            pos_ += i;
            ++linesRead_;
            if (from[i] == line_ends::CtrlZ) {
                stopped_ = true;
            } else {
                ++pos_;
                if (from[i] == line_ends::CR && buffer_[pos_] == line_ends::LF) ++pos_;
            }
            return {from, i};
        }
    }
    return ReadLineViewSlow();
}

std::string_view LineFile::ReadTextView() {
    if (mode_ == Mode::Reading && !stopped_ && pos_ < count_) {
        const char* from = buffer_.get() + pos_;
        const std::size_t n = count_ - pos_;
        const std::size_t i = line_ends::FindCrOrLf(from, n);
        // As in ReadLineView, without the 255-character bound and the Ctrl-Z.
        if (i < n && (from[i] != line_ends::CR || pos_ + i + 1 < count_)) {
            pos_ += i + 1;
            if (from[i] == line_ends::CR && buffer_[pos_] == line_ends::LF) ++pos_;
            return {from, i};
        }
    }
    return ReadTextViewSlow();
}

std::string_view LineFile::TextAhead() const noexcept {
    if (mode_ != Mode::Reading || stopped_ || pos_ >= count_) return {};
    return {buffer_.get() + pos_, count_ - pos_};
}

bool LineFile::AtTextEnd() {
    if (mode_ == Mode::Reading && pos_ < count_ && !stopped_) return false;
    return AtTextEndSlow();
}

bool LineFile::AtEnd() {
    if (mode_ == Mode::Reading && pos_ < count_ && !stopped_) {
        if (buffer_[pos_] == line_ends::CtrlZ) stopped_ = true;
        return stopped_;
    }
    return AtEndSlow();
}

}  // namespace meshmill
