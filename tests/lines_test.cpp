/*
 * Checks a buffered reader and writer of text lines, its helpers for finding and cutting text, and
 * the German messages of its errors, mostly on real files in temporary directories. Reading cases
 * pair raw bytes with the lines they must give and run at several buffer sizes; writing cases
 * compare the bytes on disk. Failure turns a thrown error into a value whose code and text can be
 * compared. Tests that change limits, signals or privileges run in a forked child and report by
 * exit status. The last part counts the system calls of a small copy, then fails them one by one.
 */
#include "core/lines.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/expect_message.h"
#include "support/fault_injection.h"
#include "support/temp_dir.h"

namespace meshmill {
namespace {

using namespace std::string_literals;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The expected texts are written here in UTF-8 and turned into Windows-1252 by this independent
// decoder, so an escape that swallows the letters after an umlaut cannot hide in both places.
std::string Ansi(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Only two-byte sequences are decoded, which covers the umlauts used here. For example
            // ö is C3 B6 in UTF-8: the low five bits of C3 give 3, shifted to C0, and the low six
            // bits of B6 give 36, together F6. A three-byte character in an expected text would
            // come out wrong.
            auto next = static_cast<unsigned char>(utf8[++i]);
            out += static_cast<char>(((c & 0x1F) << 6) | (next & 0x3F));
        }
    }
    return out;
}

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// A missing file gives -1, so it cannot be mistaken for an existing file of 0 bytes.
off_t SizeOf(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 ? st.st_size : -1;
}

// Runs an operation that expects EInOutError and hands back the error (code -1 when none came).
EInOutError Failure(const std::function<void()>& operation) {
    // Other exception types pass through to the caller. The -1 below equals none of the codes the
    // tests expect, so an operation that succeeds by mistake shows up as a wrong code.
    try {
        operation();
    } catch (const EInOutError& e) {
        return e;
    }
    return EInOutError(-1, "no error");
}

TEST(InOutMessages, TableAndGeneralText) {
    struct Row {
        int code;
        const char* utf8;
    };
    // Codes with a text of their own come first. The others, 0 and 12345 among them, must fall
    // back to the general text with the number in it, so gaps between table codes are tried as
    // well as values beyond them.
    const Row rows[] = {
        {2, "Datei nicht gefunden"},
        {3, "Ungültiger Dateiname"},
        {4, "Zu viele Dateien geöffnet"},
        {5, "Dateizugriff verweigert"},
        {15, "Ungültiges Laufwerk"},
        {100, "Lesen nach Dateiende (EOF)"},
        {101, "Kapazität des Datenträgers erschöpft"},
        {106, "Ungültige numerische Eingabe"},
        {0, "I/O-Fehler 0"},
        {1, "I/O-Fehler 1"},
        {6, "I/O-Fehler 6"},
        {102, "I/O-Fehler 102"},
        {103, "I/O-Fehler 103"},
        {104, "I/O-Fehler 104"},
        {105, "I/O-Fehler 105"},
        {107, "I/O-Fehler 107"},
        {12345, "I/O-Fehler 12345"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(EInOutError::MessageFor(row.code), Ansi(row.utf8));
        EInOutError error(row.code);
        EXPECT_EQ(error.Code(), row.code);
        EXPECT_EQ(error.Message(), Ansi(row.utf8));
        EXPECT_STREQ(error.what(), Ansi(row.utf8).c_str());
    }
    // Spot-check the decoder itself, so the table above rests on known bytes.
    EXPECT_EQ(Ansi("geöffnet"), "ge\xF6"s + "ffnet");
    // The ö takes two bytes in UTF-8 and one after decoding, so 10 bytes become 9.
    EXPECT_EQ(Ansi("erschöpft").size(), 9u);
}

TEST(InOutMessages, SystemReasonsSortedIntoCodes) {
    struct Row {
        int err;
        int code;
        const char* utf8;
    };
    // Several errno values share one code. The last rows hold Linux's own numbers: ENETUNREACH is
    // 101 there, the same number as the code for a full disk, yet it must get the general text.
    // Code() alone therefore does not tell the two apart; the message does.
    const Row rows[] = {
        {ENOTDIR, 3, "Ungültiger Dateiname"},
        {ENAMETOOLONG, 3, "Ungültiger Dateiname"},
        {EINVAL, 3, "Ungültiger Dateiname"},
        {ELOOP, 3, "Ungültiger Dateiname"},
        {EMFILE, 4, "Zu viele Dateien geöffnet"},
        {ENFILE, 4, "Zu viele Dateien geöffnet"},
        {EACCES, 5, "Dateizugriff verweigert"},
        {EPERM, 5, "Dateizugriff verweigert"},
        {EROFS, 5, "Dateizugriff verweigert"},
        {EISDIR, 5, "Dateizugriff verweigert"},
        {ETXTBSY, 5, "Dateizugriff verweigert"},
        {ENOSPC, 101, "Kapazität des Datenträgers erschöpft"},
        {EDQUOT, 101, "Kapazität des Datenträgers erschöpft"},
        {EFBIG, 101, "Kapazität des Datenträgers erschöpft"},
        // Outside the table: the errno's own number and always the general text, even where that
        // number is also a table code.
        {EIO, EIO, "I/O-Fehler 5"},
        {ENXIO, ENXIO, "I/O-Fehler 6"},
        {EBADF, EBADF, "I/O-Fehler 9"},
        {ENETUNREACH, ENETUNREACH, "I/O-Fehler 101"},
        {EPIPE, EPIPE, "I/O-Fehler 32"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.err);
        EInOutError error = ErrorForErrno(row.err);
        EXPECT_EQ(error.Code(), row.code);
        EXPECT_EQ(error.Message(), Ansi(row.utf8));
    }
}

// ---- Reading ----

struct ReadCase {
    // Used in the trace only, to name the case that failed.
    const char* title;
    std::string bytes;
    std::vector<std::string> lines;
};

// The expected lines follow from four rules: CR, LF and the pair CR LF each end a line; characters
// after the 255th are dropped and do not start a new line; a Ctrl-Z ends the input wherever it
// stands; and bytes after the last line end form one more line, while a line end at the very end
// adds none.
std::vector<ReadCase> ReadCases() {
    const std::string long300 = Repeat('x', 300);
    const std::string long255 = Repeat('y', 255);
    // In "a\r\r\nb" the first CR ends "a", and the second pairs with the LF to end an empty line.
    // In the case with 260 characters the Ctrl-Z lies in the dropped part and still ends the
    // input, so "z" is never seen. Literals are split after \x1A where a hex digit follows, as the
    // escape would otherwise take in that digit; the s suffix keeps the bytes after a NUL.
    return {
        {"three lines CR LF", "one\r\ntwo\r\nthree\r\n", {"one", "two", "three"}},
        {"three lines CR", "one\rtwo\rthree\r", {"one", "two", "three"}},
        {"three lines LF", "one\ntwo\nthree\n", {"one", "two", "three"}},
        {"mixed line ends", "a\nb\r\nc\rd\n", {"a", "b", "c", "d"}},
        {"LF, 300 characters", Repeat('a', 300) + "\nb\n", {Repeat('a', 255), "b"}},
        {"LF, Ctrl-Z in the line", "one\ntwo\x1Athree\n", {"one", "two"}},
        {"LF, trailing empty line", "a\n\n", {"a", ""}},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"one LF only after CR", "a\r\n\nb\r\n", {"a", "", "b"}},
        {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
        {"300 characters", long300 + "\r\nx", {Repeat('x', 255), "x"}},
        {"exactly 255 characters", long255 + "\r\nx\r\n", {long255, "x"}},
        {"256 characters, CR alone", long255 + "z\rx", {long255, "x"}},
        {"last line without end", "a\r\nbc", {"a", "bc"}},
        {"trailing empty line", "a\r\n\r\n", {"a", ""}},
        {"empty file", "", {}},
        {"only a line end", "\r\n", {""}},
        {"Ctrl-Z after a line", "a\r\n\x1A" "b\r\n", {"a"}},
        {"Ctrl-Z inside a line", "ab\x1A" "cd", {"ab"}},
        {"Ctrl-Z past the 255th character", Repeat('x', 260) + "\x1A" "yy\r\nz\r\n", {Repeat('x', 255)}},
        {"Ctrl-Z right after CR", "a\r\x1A\nb", {"a"}},
        {"Ctrl-Z at the start", "\x1A" "a\r\n", {}},
        {"control bytes are characters", "a\tb\0c\x0Bd\x7F\xFF\r\ne"s, {"a\tb\0c\x0Bd\x7F\xFF"s, "e"}},
    };
}

// Buffer sizes 1 to 4 put every line end, CR LF pair and 255-character cut across fills;
// 4 splits "abc\r|\nd" exactly at the CR LF pair.
const std::size_t BufferSizes[] = {1, 2, 3, 4, 7, 64, LineFile::DefaultBufferSize};

// Runs check on a file open for reading with each case's bytes, at every buffer size.
void ForEachCaseAndBuffer(const std::function<void(const ReadCase&, LineFile&)>& check) {
    TempDir dir;
    const std::string name = dir.File("in.slp");
    // The file is written once for a case and opened by a new LineFile for each buffer size, so no
    // buffer contents or end state carry over from one run to the next.
    for (const ReadCase& c : ReadCases()) {
        WriteFile(name, c.bytes);
        for (std::size_t size : BufferSizes) {
            SCOPED_TRACE(std::string(c.title) + ", buffer " + std::to_string(size));
            LineFile in(size);
            in.OpenRead(name);
            check(c, in);
        }
    }
}

TEST(LineFileRead, LinesAndEndWithAtEndBeforeEachLine) {
    ForEachCaseAndBuffer([](const ReadCase& c, LineFile& in) {
        for (const std::string& expected : c.lines) {
            // Inside this lambda a failed ASSERT returns from the lambda only, so the remaining
            // cases and buffer sizes still run.
            ASSERT_FALSE(in.AtEnd());
            EXPECT_FALSE(in.AtEnd()) << "AtEnd consumed something";
            EXPECT_EQ(in.ReadLine().Str(), expected);
        }
        // The end has to be lasting: reading past it gives empty lines and raises nothing. A
        // caller can therefore tell an empty line from the end only by asking AtEnd before
        // reading.
        EXPECT_TRUE(in.AtEnd());
        for (int again = 0; again < 3; ++again) {
            EXPECT_EQ(in.ReadLine().Str(), "");
            EXPECT_TRUE(in.AtEnd());
        }
        in.Close();
    });
}

// Without AtEnd in between, ReadLine has to refill on its own; the caller's line is reused, so a
// stale longer line must not shine through.
TEST(LineFileRead, LinesIntoOneReusedLine) {
    ForEachCaseAndBuffer([](const ReadCase& c, LineFile& in) {
        // The line starts out full with 255 question marks, so a read that sets the characters but
        // not the length, or leaves the line alone at the end, is noticed at once.
        ShortLine line(Repeat('?', 255));
        for (const std::string& expected : c.lines) {
            in.ReadLine(line);
            EXPECT_EQ(line.Str(), expected);
        }
        in.ReadLine(line);
        EXPECT_EQ(line.Str(), "");
        EXPECT_TRUE(in.AtEnd());
    });
}

// The line in place gives the same lines and ends as the copied one, with every line end, pair
// and cut lying across fills at the small buffer sizes; the two may be mixed on one file.
TEST(LineFileRead, LineInPlaceIsTheCopiedLine) {
    ForEachCaseAndBuffer([](const ReadCase& c, LineFile& in) {
        std::size_t k = 0;
        for (const std::string& expected : c.lines) {
            ASSERT_FALSE(in.AtEnd());
            EXPECT_EQ(k++ % 3 == 2 ? in.ReadLine().Str() : std::string(in.ReadLineView()), expected);
        }
        EXPECT_TRUE(in.AtEnd());
        EXPECT_EQ(in.ReadLineView(), "");
        EXPECT_TRUE(in.AtEnd());
    });
}

// Reading is forward only and stops at a Ctrl-Z: with a one-byte buffer the system file's
// position shows exactly how far the reader went.
TEST(LineFileRead, NothingPastCtrlZIsRead) {
    TempDir dir;
    const std::string name = dir.File("in.slp");
    WriteFile(name, "a\r\n\x1A" "b\r\n");
    LineFile in(1);
    in.OpenRead(name);
    EXPECT_EQ(in.ReadLine().Str(), "a");
    // "a\r\n" is three bytes. After the CR the reader may look at one more byte to see whether an
    // LF belongs to it, but must not go on to the Ctrl-Z.
    EXPECT_EQ(::lseek(in.Descriptor(), 0, SEEK_CUR), 3) << "the LF may be taken, nothing more";
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(in.ReadLine().Str(), "");
    EXPECT_TRUE(in.AtEnd());
    // The file has three more bytes after the Ctrl-Z. An unchanged position after several calls at
    // the end shows that the reader does not go back to the system once it has seen the mark.
    EXPECT_EQ(::lseek(in.Descriptor(), 0, SEEK_CUR), 4) << "only the Ctrl-Z itself was fetched";
}

TEST(LineFileRead, AtEndReadsAtMostOneFill) {
    TempDir dir;
    const std::string name = dir.File("in.slp");
    WriteFile(name, "abcdefghij\r\n");
    LineFile in(4);
    in.OpenRead(name);
    EXPECT_FALSE(in.AtEnd());
    EXPECT_FALSE(in.AtEnd());
    // Two calls of AtEnd leave the position at 4, one buffer, because the second is answered from
    // the bytes already held. The line itself then needs further fills and must still start with
    // the bytes AtEnd brought in.
    EXPECT_EQ(::lseek(in.Descriptor(), 0, SEEK_CUR), 4);
    EXPECT_EQ(in.ReadLine().Str(), "abcdefghij");
}

// Text lines of other formats: no length limit and Ctrl-Z as data. A line that crosses a fill
// keeps at most MaxBlanks of a run of blanks, as a copied line always does; a line in place that
// lies in a single fill keeps them all.
TEST(LineFileText, AnyLengthAndCtrlZIsData) {
    // The run is 300 + 3 + 200 = 503 characters and mixes blank, tab, vertical tab and form feed,
    // which all count towards one run. What is kept is the front of the run, not its end.
    const std::string blanks = Repeat(' ', 300) + "\t\v\f" + Repeat(' ', 200);
    const std::string kept = blanks.substr(0, LineFile::MaxBlanks);
    struct Case {
        const char* title;
        std::string bytes;
        std::vector<std::string> whole;      // read in place within one fill
        std::vector<std::string> shortened;  // read across fills or copied; empty: the same as whole
    };
    // The vertex case has 240 blanks and no shortened form, so MaxBlanks must be at least 240 for
    // it to pass when copied. A change that lowers the limit has to revise this row.
    const std::vector<Case> cases = {
        {"300 characters", Repeat('a', 300) + "\nb\n", {Repeat('a', 300), "b"}, {}},
        {"vertex past the 255th character", "vertex" + Repeat(' ', 240) + "0 1 2.71828\r\n",
         {"vertex" + Repeat(' ', 240) + "0 1 2.71828"}, {}},
        {"Ctrl-Z inside and between lines", "ab\x1A" "cd\r\n\x1A\r\n\x1A", {"ab\x1A" "cd", "\x1A", "\x1A"}, {}},
        {"mixed line ends", "a\nb\r\nc\rd\n\re", {"a", "b", "c", "d", "", "e"}, {}},
        {"CR CR LF", "a\r\r\nb\r", {"a", "", "b"}, {}},
        {"empty file", "", {}, {}},
        {"only a line end", "\r\n", {""}, {}},
        {"control bytes are characters", "a\0b\x7F\xFF\r\n"s, {"a\0b\x7F\xFF"s}, {}},
        {"a long run of blanks", "x" + blanks + "y\n" + blanks + "\n", {"x" + blanks + "y", blanks},
         {"x" + kept + "y", kept}},
        {"runs up to MaxBlanks are kept", "x" + kept + "y\n", {"x" + kept + "y"}, {}},
    };
    TempDir dir;
    const std::string name = dir.File("in.stl");
    for (const Case& c : cases) {
        WriteFile(name, c.bytes);
        for (std::size_t size : BufferSizes)
        for (bool copied : {false, true}) {
            SCOPED_TRACE(std::string(c.title) + ", buffer " + std::to_string(size) + (copied ? ", copied" : ""));
            // A file exactly as long as the buffer still counts as one fill. The case with the
            // long runs has 1010 bytes, so at 64 and below its shortened lines are expected, and
            // when copied they are expected at any buffer size.
            const bool oneFill = size >= c.bytes.size() && !copied;
            const std::vector<std::string>& lines = oneFill || c.shortened.empty() ? c.whole : c.shortened;
            LineFile in(size);
            in.OpenRead(name);
            std::string line;
            for (const std::string& expected : lines) {
                ASSERT_FALSE(in.AtTextEnd());
                // The same string is reused for the whole file, so ReadText has to replace what
                // the line before left there and not append to it.
                if (copied) in.ReadText(line);
                else line = in.ReadTextView();
                EXPECT_EQ(line, expected);
            }
            EXPECT_TRUE(in.AtTextEnd());
            EXPECT_EQ(in.ReadTextView(), "");
            EXPECT_TRUE(in.AtTextEnd());
        }
    }
}

// A megabyte of blanks in one line costs no more than MaxBlanks of them.
TEST(LineFileText, BlanksDoNotFillMemory) {
    TempDir dir;
    const std::string name = dir.File("in.stl");
    // The second run is a tab more than a megabyte, since one tab already follows the 1. The limit
    // counts anew for each run, so both keep MaxBlanks characters and the 1 between them survives.
    WriteFile(name, "vertex" + Repeat(' ', 1 << 20) + "1\t" + Repeat('\t', 1 << 20) + "2\nnext\n");
    LineFile in;
    in.OpenRead(name);
    // The line is about two megabytes long. The result holds only while it does not fit into a
    // single fill, because a line lying in one fill keeps all its blanks.
    EXPECT_EQ(in.ReadTextView(), "vertex" + Repeat(' ', LineFile::MaxBlanks) + "1" + Repeat('\t', LineFile::MaxBlanks) + "2");
    EXPECT_EQ(in.ReadTextView(), "next");
    EXPECT_TRUE(in.AtTextEnd());
}

// Binary formats read raw bytes: Ctrl-Z, CR and NUL are data, across any number of fills.
TEST(LineFileRaw, BytesAcrossFillsAndPeekConsumesNothing) {
    TempDir dir;
    const std::string name = dir.File("in.stl");
    // Thirty bytes: six up to and including the NUL, then the 24 letters from c to z. The s suffix
    // is needed, or the string would stop at the NUL.
    const std::string bytes = "ab\x1A\r\n\0cdefghijklmnopqrstuvwxyz"s;
    WriteFile(name, bytes);
    std::atomic<std::uint64_t> counted{0};
    LineFile in(4);
    in.OpenRead(name);
    in.CountReadsInto(&counted);
    EXPECT_EQ(in.Size(), bytes.size());
    EXPECT_EQ(in.SizeAtOpen(), bytes.size());
    EXPECT_EQ(in.Peek(3), "ab\x1A");
    // Six bytes are asked for and the buffer holds four, so four come back. A caller of Peek has
    // to check the length it gets.
    EXPECT_EQ(in.Peek(6), "ab\x1A\r") << "no more than the buffer holds";
    char got[64] = {};
    // Seven bytes are more than one buffer of four, so the read has to join what Peek left in the
    // buffer with bytes fetched afterwards.
    EXPECT_EQ(in.ReadBytes(got, 7), 7u);
    EXPECT_EQ(std::string(got, 7), bytes.substr(0, 7));
    // These are the eighth and ninth bytes of the file, on either side of a four-byte boundary, so
    // a Peek that looked only at the rest of the current fill could come up short.
    EXPECT_EQ(in.Peek(2), "de") << "past bytes already taken";
    // 30 - 7 = 23 bytes are left although 64 are asked for. A short count is how the end shows
    // itself here, and the next read gives 0.
    EXPECT_EQ(in.ReadBytes(got, 64), bytes.size() - 7) << "fewer only at the end";
    EXPECT_EQ(std::string(got, bytes.size() - 7), bytes.substr(7));
    EXPECT_EQ(in.ReadBytes(got, 1), 0u);
    // The counter ends at 30, the size of the file, so bytes that were peeked at and then read are
    // counted once.
    EXPECT_EQ(counted.load(), bytes.size());
}

TEST(LineFileRaw, PeekThenLinesReadFromTheStart) {
    TempDir dir;
    const std::string name = dir.File("in.stl");
    WriteFile(name, "solid a\nfacet\n");
    LineFile in;
    in.OpenRead(name);
    // The file has 14 bytes, so a request for 84 returns the whole of it without an error. The
    // lines read afterwards start at the first byte again.
    EXPECT_EQ(in.Peek(84), "solid a\nfacet\n");
    EXPECT_EQ(in.ReadLine().Str(), "solid a");
    EXPECT_EQ(in.ReadLine().Str(), "facet");
    EXPECT_TRUE(in.AtEnd());
}

TEST(LineFileRaw, NoSizeForAPipe) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[1]);
    LineFile in;
    // The name refers to the pipe's read end, so fds[0] must stay open until this call is done.
    // LineFile gets a descriptor of its own from it, which is why both are closed further down.
    in.OpenRead("/dev/fd/" + std::to_string(fds[0]));
    // A pipe has no size to report. The empty optional keeps this apart from a file of size 0.
    EXPECT_EQ(in.Size(), std::nullopt);
    EXPECT_EQ(in.SizeAtOpen(), std::nullopt);
    in.Close();
    ::close(fds[0]);
}

// ---- Lines ----

TEST(Lines, FindText) {
    struct Row {
        const char* keyword;
        // A std::string and not a character pointer, because one row has a NUL in the middle of
        // the line.
        std::string line;
        std::size_t position;
    };
    // Positions count from 1, and 0 means not found, which is also the answer for an empty
    // keyword. Upper and lower case differ, and the first match wins. In "  outerXloop outer loop"
    // the two blanks and ten characters fill places 1 to 12, a blank is 13, and the match starts
    // at 14.
    const Row rows[] = {
        {"solid", "endsolid", 4},
        {"facet", "endfacet", 4},
        {"solid", "Solid Cube", 0},
        {"solid", "solid solid", 1},
        {"solid", "  solid Cube", 3},
        {"", "solid", 0},
        {"", "", 0},
        {"solids", "solid", 0},
        {"a", "", 0},
        {"cube", "solid Cube", 0},
        {"outer loop", "  outer loop", 3},
        {"outer loop", "  outer  loop", 0},
        {"ab", "aab", 2},
        {"z", "x\0z"s, 3},
        {"x", Repeat('.', 254) + "x", 255},
        // Candidates compared word by word: a difference in the middle, at either end, and
        // keywords of every width from 3 to 17.
        {"outer loop", "  outerXloop outer loop", 14},
        {"endsolid", "endsoli", 0},
        {"endsolid", "endsolix endsolid", 10},
        {"endsolid", "xndsolid", 0},
        {"solid", "solod salid solid", 13},
        {"loop", "  loo loop", 7},
        {"abc", "ababc", 3},
        {"abcdefg", "abcdefX abcdefg", 9},
        {"abcdefghijklmnop", "abcdefghijklmnoX abcdefghijklmnop", 18},
        {"abcdefghijklmnopq", "abcdefghXjklmnopq abcdefghijklmnopq", 19},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.keyword) + " in " + row.line);
        EXPECT_EQ(FindText(row.keyword, row.line), row.position);
    }
}

TEST(Lines, TailFrom) {
    const std::string line = "solid Cube";
    struct TailRow {
        long pos;
        const char* tail;
    };
    // Positions count from 1, so 7 is the C of "Cube" and 10 the last character. Anything below 1
    // gives the whole line and anything past the end an empty one; neither is an error, unlike a
    // position handed to At.
    const TailRow tails[] = {
        {7, "Cube"}, {10, "e"}, {11, ""}, {300, ""}, {1, "solid Cube"}, {0, "solid Cube"}, {-5, "solid Cube"},
        {6, " Cube"},
    };
    for (const TailRow& row : tails) {
        SCOPED_TRACE(row.pos);
        EXPECT_EQ(TailFrom(line, row.pos).Str(), row.tail);
    }
    EXPECT_EQ(TailFrom("a  ", 2).Str(), "  ") << "trailing blanks stay";
    EXPECT_EQ(TailFrom("", 1).Str(), "");
    // From the second character on, 299 are left, and a line holds 255 of them.
    EXPECT_EQ(TailFrom(std::string(300, 't'), 2).Length(), 255u) << "cut as storing into a line cuts";
}

#ifndef NDEBUG
// Built only without NDEBUG, since assert does nothing when NDEBUG is defined and the process
// would not die. The expected texts are the conditions as the assert prints them, so renaming a
// variable there breaks this test.
TEST(Lines, PositionsBeforeOrPastTheLineAreRefused) {
    ShortLine line("ab");
    EXPECT_DEATH(line.At(0), "pos >= 1");
    EXPECT_DEATH(line.At(3), "pos <= length_");
    EXPECT_EQ(line.At(2), 'b');
}
#endif

TEST(Lines, JoiningCutsAt255) {
    // The name has 250 characters and fits into a line by itself, so the cut can only come from
    // the joining. With the 10 characters in front the sum is 260, and the five of "TAILS" fall
    // off.
    const std::string name = Repeat('n', 245) + "TAILS";
    ShortLine joined = ShortLine("// OBJECT ") + ShortLine(name);
    EXPECT_EQ(joined.Length(), 255u);
    EXPECT_EQ(joined.Str(), "// OBJECT " + Repeat('n', 245));

    // A default view has no data pointer at all; the sanitizer build guards this.
    ShortLine empty{std::string_view()};
    empty += std::string_view();
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ((joined + std::string_view()).Length(), 255u);
}

// ---- Writing ----

TEST(LineFileWrite, BytesUnchangedAndLinesEndInCrLf) {
    std::string allBytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
    TempDir dir;
    const std::string name = dir.File("out.pov");
    for (std::size_t size : BufferSizes) {
        SCOPED_TRACE(size);
        LineFile out(size);
        out.OpenWrite(name);
        out.WriteLine("ab");
        out.WriteText("");
        out.WriteLine("");
        out.WriteText("x");
        // On disk this line has 256 characters, the x and 255 more, so the limit of 255 does not
        // add up over several calls of WriteText. CR, LF and Ctrl-Z are among the bytes and must
        // go out as they are.
        out.WriteText(std::string_view(allBytes.data(), 255));
        out.EndLine();
        // Only the byte FF is left. No EndLine follows, and Close must not add a line end of its
        // own.
        out.WriteText(allBytes.substr(255));
        out.Close();
        EXPECT_EQ(ReadFile(name), "ab\r\n\r\nx" + allBytes.substr(0, 255) + "\r\n\xFF");
    }
}

TEST(LineFileWrite, WriteLineAndCloseGiveExactlyFourBytes) {
    TempDir dir;
    const std::string name = dir.File("out.pov");
    LineFile out;
    out.OpenWrite(name);
    out.WriteLine("ab");
    out.Close();
    EXPECT_EQ(ReadFile(name), "ab\r\n");
    EXPECT_FALSE(out.IsOpen());
}

TEST(LineFileWrite, ManyBuffersHoldEveryByteInOrder) {
    TempDir dir;
    const std::string name = dir.File("out.pov");
    for (std::size_t size : {std::size_t{7}, LineFile::DefaultBufferSize}) {
        SCOPED_TRACE(std::to_string(size));
        std::string expected;
        LineFile out(size);
        out.OpenWrite(name);
        for (int i = 0; expected.size() < 3 * LineFile::DefaultBufferSize; ++i) {
            std::string text = "line " + std::to_string(i);
            out.WriteLine(text);
            expected += text + "\r\n";
        }
        out.Close();
        EXPECT_EQ(ReadFile(name), expected);
    }
}

TEST(LineFileWrite, BytesReachTheFileOnlyWhenTheBufferIsFullOrAtClose) {
    TempDir dir;
    const std::string name = dir.File("out.pov");
    LineFile out(8);
    out.OpenWrite(name);
    out.WriteText("abcde");
    EXPECT_EQ(SizeOf(name), 0);
    out.WriteText("fg");
    EXPECT_EQ(SizeOf(name), 0);
    out.EndLine();  // the 9th byte: one full buffer went out
    EXPECT_EQ(SizeOf(name), 8);
    // One byte, the LF, is waiting in the buffer; "xyz" and its line end make six. That is below
    // eight, so the file does not grow before Close.
    out.WriteLine("xyz");
    EXPECT_EQ(SizeOf(name), 8);
    out.Close();
    EXPECT_EQ(ReadFile(name), "abcdefg\r\nxyz\r\n");
}

TEST(LineFileWrite, TextLongerThanALineIsCut) {
    TempDir dir;
    const std::string name = dir.File("out.pov");
    LineFile out(16);
    out.OpenWrite(name);
    out.WriteLine(Repeat('a', 300));
    out.Close();
    EXPECT_EQ(ReadFile(name), Repeat('a', 255) + "\r\n");
}

TEST(LineFileWrite, OpenWriteEmptiesAnExistingFile) {
    TempDir dir;
    const std::string name = dir.File("out.pov");
    WriteFile(name, "old contents\r\n");
    LineFile out;
    out.OpenWrite(name);
    out.Close();
    // Nothing was written through the new file, so the old contents are gone through opening
    // alone.
    EXPECT_EQ(SizeOf(name), 0);
}

TEST(LineFileWrite, DestructorHandsOverWhatIsLeft) {
    TempDir dir;
    const std::string name = dir.File("out.pov");
    {
        LineFile out;
        out.OpenWrite(name);
        out.WriteLine("kept");
    }
    EXPECT_EQ(ReadFile(name), "kept\r\n");
}

// /dev/full refuses every write with ENOSPC.
class FullDevice : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running.
        if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    }
    // fcntl fails with EBADF when the number belongs to no open file. Another error would still
    // mean that the descriptor exists.
    static bool DescriptorIsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }
};

TEST_F(FullDevice, CloseClosesFirstAndRaisesAfter) {
    LineFile out;
    out.OpenWrite("/dev/full");
    out.WriteLine("ab");  // still in the buffer
    // The number is taken before Close, as the object no longer gives it afterwards. Nothing is
    // opened between Close and the check, so the number cannot have been given to another file.
    int fd = out.Descriptor();
    EInOutError error = Failure([&] { out.Close(); });
    EXPECT_EQ(error.Code(), 101);
    EXPECT_EQ(error.Message(), Ansi("Kapazität des Datenträgers erschöpft"));
    EXPECT_FALSE(out.IsOpen());
    EXPECT_FALSE(DescriptorIsOpen(fd));
}

TEST_F(FullDevice, FailedHandOverIsNotRepeated) {
    LineFile out(4);
    out.OpenWrite("/dev/full");
    // The first four bytes fill the buffer and their hand-over fails. The call ends there, and
    // "ef" must not be left behind in the buffer either.
    EInOutError error = Failure([&] { out.WriteText("abcdef"); });
    EXPECT_EQ(error.Code(), 101);
    EXPECT_TRUE(out.IsOpen()) << "a failed write leaves the file open for writing";
    out.WriteText("x");  // usable still; the lost bytes are not handed over again
    EXPECT_EQ(Failure([&] { out.Close(); }).Code(), 101) << "only x is handed over, and fails";
    // The failed Close has still closed the file, so the same object can be opened again.
    out.OpenWrite("/dev/full");
    // Filling the buffer exactly hands it over at once; its failure leaves nothing for Close.
    EXPECT_EQ(Failure([&] { out.WriteText("abcd"); }).Code(), 101);
    // The device would refuse even one leftover byte, so a Close without an error proves that the
    // buffer is empty.
    EXPECT_NO_THROW(out.Close());
}

TEST_F(FullDevice, DestructorSwallowsTheFailure) {
    // Destructors are noexcept by default, so an exception leaving one would end the whole test
    // program and not just fail this test.
    EXPECT_NO_THROW({
        LineFile out;
        out.OpenWrite("/dev/full");
        out.WriteLine("lost");
    });
}

// ---- Opening and modes ----

// Runs check in a child process, so that limits and signal settings stay there; the exit status
// is the verdict: 0 for pass, else the number of the first failed step.
int InChild(const std::function<int()>& check) {
    pid_t child = ::fork();
    if (child == 0) {
        // The value 101 stays when check throws. Failed expectations inside the child would not
        // reach the parent's test result, so check reports by number; only the low eight bits of
        // an exit status arrive.
        int verdict = 101;
        try {
            verdict = check();
        } catch (...) {
        }
        ::_exit(verdict);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    // A child ended by a signal gives 200 plus its number, for example 213 for SIGPIPE, which is
    // 13 on Linux. The sum stays clear of the step numbers and of 100 and 101.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// InChild without root's privileges (root ignores permission bits).
int Unprivileged(const TempDir& dir, const std::function<int()>& check) {
    ::chmod(dir.Path().c_str(), 0777);
    // The directory is opened to everybody beforehand, so that a refusal comes from the mode of
    // the file itself and not from the way to it.
    return InChild([&] {
        // The group has to go first, because once the user id is given up the process may no
        // longer change its group. A value of 100 tells a failed change apart from a failed check.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 100;
        return check();
    });
}

// Meant to run in a child, so it returns the number of the first failed step in place of using
// expectations. The text has no umlaut and can be compared without Ansi.
int ExpectAccessDenied(const std::function<void(LineFile&)>& open) {
    LineFile file;
    EInOutError error = Failure([&] { open(file); });
    if (error.Code() != 5) return 1;
    if (error.Message() != "Dateizugriff verweigert") return 2;
    if (file.IsOpen()) return 3;
    return 0;
}

TEST(LineFileOpen, ReadOnlyOutputIsRefusedAndUntouched) {
    TempDir dir;
    const std::string name = dir.File("out.pov");
    WriteFile(name, "keep");
    ::chmod(name.c_str(), 0444);
    EXPECT_EQ(Unprivileged(dir, [&] { return ExpectAccessDenied([&](LineFile& f) { f.OpenWrite(name); }); }), 0);
    // Opening for writing empties an existing file, so this shows that the refusal comes before
    // anything is cut off.
    EXPECT_EQ(ReadFile(name), "keep");
}

TEST(LineFileOpen, UnreadableInputIsRefused) {
    TempDir dir;
    const std::string name = dir.File("in.slp");
    WriteFile(name, "solid\r\n");
    ::chmod(name.c_str(), 0200);
    EXPECT_EQ(Unprivileged(dir, [&] { return ExpectAccessDenied([&](LineFile& f) { f.OpenRead(name); }); }), 0);
}

TEST(LineFileOpen, FailuresLeaveTheFileClosed) {
    TempDir dir;
    const std::string file = dir.File("plain.txt");
    WriteFile(file, "x\r\n");
    const std::string sub = dir.File("sub");
    std::filesystem::create_directory(sub);

    // A socket cannot be opened; its reason (ENXIO) is outside the table.
    const std::string socketName = dir.File("sock");
    // Binding a Unix socket creates an entry in the directory, which is all this test needs from
    // it.
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure was zeroed and one byte is left over, so the path ends with a NUL.
    socketName.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Row {
        const char* title;
        bool write;
        std::string name;
        int code;
        std::string message;
    };
    // The system reports ENOENT for a missing file and for a missing directory alike, yet the
    // codes must be 2 and 3, so errno alone cannot decide. Opening a directory for reading
    // succeeds on Linux, so that refusal has to come from a look at the kind of file and not from
    // the open call.
    const Row rows[] = {
        {"missing file", false, dir.File("missing.slp"), 2, "Datei nicht gefunden"},
        {"missing directory", false, dir.File("nodir/in.slp"), 3, Ansi("Ungültiger Dateiname")},
        {"missing directory, output", true, dir.File("nodir/out.pov"), 3, Ansi("Ungültiger Dateiname")},
        {"file used as directory", false, file + "/in.slp", 3, Ansi("Ungültiger Dateiname")},
        {"file used as directory, output", true, file + "/out.pov", 3, Ansi("Ungültiger Dateiname")},
        {"name too long", false, dir.File(Repeat('n', 300)), 3, Ansi("Ungültiger Dateiname")},
        {"empty name", false, "", 3, Ansi("Ungültiger Dateiname")},
        {"empty name, output", true, "", 3, Ansi("Ungültiger Dateiname")},
        {"NUL in name", true, dir.File("a") + "\0b"s, 3, Ansi("Ungültiger Dateiname")},
        {"directory as input", false, sub, 5, "Dateizugriff verweigert"},
        {"directory as output", true, sub, 5, "Dateizugriff verweigert"},
        {"socket", false, socketName, ENXIO, "I/O-Fehler " + std::to_string(ENXIO)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        LineFile f;
        f.OpenRead(file);  // an open file is closed first, also when the new open fails
        EInOutError error = Failure([&] { row.write ? f.OpenWrite(row.name) : f.OpenRead(row.name); });
        EXPECT_EQ(error.Code(), row.code);
        EXPECT_EQ(error.Message(), row.message);
        EXPECT_FALSE(f.IsOpen());
        EXPECT_EQ(f.Descriptor(), -1);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("a"))) << "a name with NUL must not be cut there";
    ::close(sock);
}

TEST(LineFileOpen, LongNamesAreUsedWhole) {
    TempDir dir;
    // The last part of the name is 124 characters long, and both opening calls and Name() must
    // keep it in full.
    const std::string name = dir.File(Repeat('L', 120) + ".pov");
    LineFile f;
    f.OpenWrite(name);
    f.WriteLine("long");
    f.Close();
    EXPECT_EQ(ReadFile(name), "long\r\n");
    f.OpenRead(name);
    EXPECT_EQ(f.ReadLine().Str(), "long");
    EXPECT_EQ(f.Name(), name);
}

TEST(LineFileOpen, ReopeningClosesTheFormerFileAsClose) {
    TempDir dir;
    const std::string first = dir.File("first.pov");
    const std::string second = dir.File("second.pov");
    LineFile f;
    f.OpenWrite(first);
    f.WriteText("pending");
    // No Close comes before this. The seven waiting bytes must reach the first file and not the
    // second.
    f.OpenWrite(second);
    EXPECT_EQ(ReadFile(first), "pending");
    f.WriteLine("2");
    f.OpenRead(first);
    EXPECT_EQ(ReadFile(second), "2\r\n");
    EXPECT_EQ(f.ReadLine().Str(), "pending");
}

TEST(LineFileModes, WrongModeUseFailsAndKeepsTheMode) {
    TempDir dir;
    const std::string input = dir.File("in.slp");
    WriteFile(input, "a\r\n");
    const std::string output = dir.File("out.pov");
    enum class Start { Closed, Reading, Writing };
    struct Row {
        const char* title;
        Start start;
        std::function<void(LineFile&)> op;
        int code;
    };
    // Three codes tell the kinds apart: 104 when the file is not open for reading, 105 when it is
    // not open for writing, and 103 when Close finds nothing open. Empty text is tried too,
    // because a write with nothing to do must still check the mode.
    const Row rows[] = {
        {"ReadLine closed", Start::Closed, [](LineFile& f) { f.ReadLine(); }, 104},
        {"ReadLine into a line, closed", Start::Closed, [](LineFile& f) { ShortLine l; f.ReadLine(l); }, 104},
        {"AtEnd closed", Start::Closed, [](LineFile& f) { f.AtEnd(); }, 104},
        {"ReadLine writing", Start::Writing, [](LineFile& f) { f.ReadLine(); }, 104},
        {"AtEnd writing", Start::Writing, [](LineFile& f) { f.AtEnd(); }, 104},
        {"WriteText closed", Start::Closed, [](LineFile& f) { f.WriteText("a"); }, 105},
        {"WriteText empty, closed", Start::Closed, [](LineFile& f) { f.WriteText(""); }, 105},
        {"EndLine closed", Start::Closed, [](LineFile& f) { f.EndLine(); }, 105},
        {"WriteLine closed", Start::Closed, [](LineFile& f) { f.WriteLine("a"); }, 105},
        {"WriteText reading", Start::Reading, [](LineFile& f) { f.WriteText("a"); }, 105},
        {"EndLine reading", Start::Reading, [](LineFile& f) { f.EndLine(); }, 105},
        {"WriteLine reading", Start::Reading, [](LineFile& f) { f.WriteLine(""); }, 105},
        {"Close closed", Start::Closed, [](LineFile& f) { f.Close(); }, 103},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        LineFile f;
        if (row.start == Start::Reading) f.OpenRead(input);
        if (row.start == Start::Writing) f.OpenWrite(output);
        EInOutError error = Failure([&] { row.op(f); });
        EXPECT_EQ(error.Code(), row.code);
        EXPECT_EQ(error.Message(), "I/O-Fehler " + std::to_string(row.code));
        // The refused call must change nothing: a file that was open stays open, and one opened
        // for reading still gives its first line.
        EXPECT_EQ(f.IsOpen(), row.start != Start::Closed);
        if (row.start == Start::Reading) {
            EXPECT_EQ(f.ReadLine().Str(), "a");
        }
    }
    LineFile f;
    f.OpenRead(input);
    f.Close();
    EXPECT_EQ(Failure([&] { f.Close(); }).Code(), 103) << "a second Close";
}

}  // namespace
}  // namespace meshmill

// ---- Failures of the system, injected ----

namespace meshmill {
namespace {

using test::Call;
using test::FaultInjector;

// All lines end in CR LF and are shorter than 255 characters, so a correct copy equals the input
// byte for byte, 62 bytes in all. That lets a partial output be checked as a prefix of this text.
const std::string kCopied = "solid Cube\r\ncolor 1 2 3\r\n\r\nfacet normal 0 0 1\r\nendsolid Cube\r\n";

// How far a copy came: the bytes handed to WriteLine, and those of the calls that returned.
struct Progress {
    // When WriteLine throws, offered is ahead of accepted by just the failing line; otherwise the
    // two are equal after each line.
    std::size_t offered = 0, accepted = 0;
};

// Copies the input's lines to the output the way a run uses its files.
void CopyLines(const std::string& in, const std::string& out, Progress& progress) {
    // Buffers of four bytes make the copy refill and hand over many times, which gives the fault
    // tests many places to fail.
    LineFile input(4), output(4);
    input.OpenRead(in);
    output.OpenWrite(out, input);
    while (!input.AtEnd()) {
        ShortLine line = input.ReadLine();
        // The 2 stands for the CR LF that WriteLine adds. The sum is raised before the call and
        // copied to accepted after it, and both survive a throw because progress belongs to the
        // caller.
        progress.offered += line.Length() + 2;
        output.WriteLine(line);
        progress.accepted = progress.offered;
    }
    input.Close();
    // The rest of the output is handed over here. When an exception skips this line, the
    // destructor of output does it, which is why accepted bytes are found in the file after a
    // failed read.
    output.Close();
}

std::string ReadIfThere(const std::string& name) { return std::filesystem::exists(name) ? ReadFile(name) : ""; }

TEST(TransferFaults, EveryCallFailsOnceInTurnAndNothingFollowsTheFailure) {
    TempDir dir;
    const std::string in = dir.File("in.slp"), out = dir.File("out.pov");
    WriteFile(in, kCopied);
    int clean[test::kCallKinds];
    {
        FaultInjector counting;
        Progress progress;
        CopyLines(in, out, progress);
        ASSERT_EQ(ReadFile(out), kCopied);
        // The counts of a run without faults set how many positions are tried for each kind of
        // call further down.
        for (int k = 0; k < test::kCallKinds; ++k) clean[k] = counting.Calls(static_cast<Call>(k));
    }
    ASSERT_EQ(clean[static_cast<int>(Call::Open)], 2);
    ASSERT_GT(clean[static_cast<int>(Call::Read)], 10) << "a small buffer refills often";
    // Through a buffer of four, 62 bytes make 15 full hand-overs and a last one of two.
    ASSERT_GT(clean[static_cast<int>(Call::Write)], 10);

    const struct {
        Call call;
        int err;
        std::string utf8;
    } kinds[] = {
        {Call::Open, EMFILE, "Zu viele Dateien geöffnet"},
        {Call::Read, EIO, "I/O-Fehler 5"},
        {Call::Write, ENOSPC, "Kapazität des Datenträgers erschöpft"},
        {Call::Close, EIO, "I/O-Fehler 5"},
        {Call::Fstat, EOVERFLOW, "I/O-Fehler " + std::to_string(EOVERFLOW)},
        {Call::Ftruncate, EPERM, "Dateizugriff verweigert"},
    };
    for (const auto& kind : kinds) {
        for (int i = 0; i < clean[static_cast<int>(kind.call)]; ++i) {
            SCOPED_TRACE(kind.utf8 + ", call " + std::to_string(i));
            // Without this, a failure in opening the output would leave the copy of the round
            // before, and it would be taken for bytes written in this one.
            std::filesystem::remove(out);
            Progress progress;
            {
                FaultInjector inject;
                inject.FailAt(kind.call, i, kind.err);
                // CopyLines has no handler of its own, so the error must arrive unchanged even
                // though both files are destroyed on the way.
                EXPECT_THROW_MSG(CopyLines(in, out, progress), EInOutError, Ansi(kind.utf8));
                // Confirms that the copy really reached call i. Otherwise the round would say
                // nothing about that position.
                EXPECT_TRUE(inject.Failed());
                // A failed hand-over is not repeated and nothing is written after it.
                if (kind.call == Call::Write) {
                    // Calls 0 to i make i + 1. A second attempt by the destructor would raise the
                    // count to i + 2.
                    EXPECT_EQ(inject.Calls(Call::Write), i + 1);
                }
            }
            const std::string written = ReadIfThere(out);
            EXPECT_EQ(written, kCopied.substr(0, written.size())) << "only bytes taken before the failure";
            if (kind.call == Call::Write) {
                // The lost buffer holds the end of what was taken; the failing line may have begun.
                EXPECT_LT(written.size(), progress.offered);
            } else {
                // Failures outside writing lose none of the accepted lines. If opening the output
                // fails, both sides are 0, as ReadIfThere gives an empty text for a missing file.
                EXPECT_EQ(written.size(), progress.accepted) << "what was taken before the failure is kept";
            }
            EXPECT_EQ(ReadFile(in), kCopied);
        }
    }
}

TEST(TransferFaults, ReadsAndWritesOfOneByteLoseNothing) {
    TempDir dir;
    const std::string in = dir.File("in.slp"), out = dir.File("out.pov");
    WriteFile(in, kCopied);
    FaultInjector inject;
    inject.LimitTransfer(1);
    Progress progress;
    CopyLines(in, out, progress);
    EXPECT_EQ(ReadFile(out), kCopied);
    // With one byte moved per call, 62 bytes need 62 writes. A writer that took a short write for
    // a complete one would drop bytes, and one that started the buffer again would repeat them.
    EXPECT_EQ(inject.Calls(Call::Write), static_cast<int>(kCopied.size()));
}

TEST(LineFileFaults, FileSizeLimitIsAFullDisk) {
    TempDir dir;
    const std::string out = dir.File("out.pov");
    EXPECT_EQ(InChild([&] {
                  // By default SIGXFSZ ends the process at the limit. Ignored, it leaves the write
                  // to fail with EFBIG, which is sorted under the code for a full disk.
                  std::signal(SIGXFSZ, SIG_IGN);
                  rlimit limit{10, 10};
                  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
                  LineFile output(8);
                  output.OpenWrite(out);
                  // The first hand-over of 8 bytes fits; the second is cut at the limit, then refused.
                  EInOutError error = Failure([&] { output.WriteText("0123456789abcdefgh"); });
                  if (error.Code() != DiskFull) return 2;
                  if (error.Message() != Ansi("Kapazität des Datenträgers erschöpft")) return 3;
                  // The text has 18 bytes: eight go out, then two of the next eight, then the
                  // write is refused. Close must find nothing left, neither the lost bytes nor the
                  // final "gh"; an error here would escape and make the verdict 101.
                  output.Close();
                  return 0;
              }),
              0);
    EXPECT_EQ(ReadFile(out), "0123456789");
}

TEST(LineFileFaults, PipeWithoutReaderIsAnOrdinaryWriteFailure) {
    EXPECT_EQ(InChild([] {
                  // By default SIGPIPE would end the child before the write could return EPIPE.
                  std::signal(SIGPIPE, SIG_IGN);
                  int ends[2];
                  if (::pipe(ends) != 0) return 1;
                  LineFile output(4);
                  // The output is opened while the read end still exists, and the read end is
                  // closed only afterwards, so that the failure falls on the write and not on the
                  // open.
                  output.OpenWrite("/dev/fd/" + std::to_string(ends[1]));
                  ::close(ends[0]);
                  // With its line end the text has six bytes, more than the buffer of four, so the
                  // hand-over and its failure happen inside WriteLine and not at Close.
                  EInOutError error = Failure([&] { output.WriteLine("lost"); });
                  if (error.Code() != EPIPE) return 2;
                  if (error.Message() != "I/O-Fehler 32") return 3;
                  return 0;
              }),
              0);
}

}  // namespace
}  // namespace meshmill
