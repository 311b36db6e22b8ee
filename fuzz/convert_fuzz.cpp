// Any bytes as a render file, read and written through reads and writes of a few bytes and with
// one system call made to fail. What must hold for every input: the run completes or raises one of
// the system's messages (the injected failure's own, when it was reached); every output line ends
// in CR LF; objects and unions close as often as they open; every vector has three numbers; and
// reading a byte at a time gives the very bytes of an unhindered run.
//
// Input: byte 0 holds the options (bit 0 smooth, bit 1 rotate) and the transfer size (bits 2-3:
// unlimited, 1, 2 or 3 bytes per call); byte 1 names the failing call (bits 5-7: open, read,
// write, close, fstat, ftruncate, else none) and its index (bits 0-4); the rest is the file.

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "core/convert.h"
#include "tests/support/fault_injection.h"
#include "fuzz/support.h"

namespace {

using namespace meshmill;
using namespace meshmill::fuzz;

class NullSink final : public StatusSink {
public:
    void ShowStatus() override {}
};

// One of the table's texts, the general text with a number, or a refused number token.
bool IsSystemMessage(const Exception& error) {
    const std::string& m = error.Message();
    if (dynamic_cast<const EInOutError*>(&error) != nullptr) {
        for (int code : {2, 3, 4, 5, 15, 100, 101, 106})
            if (m == EInOutError::MessageFor(code)) return true;
        return m.starts_with("I/O-Fehler ") && m.size() > 11 &&
               m.find_first_not_of("0123456789", 11) == std::string::npos;
    }
    const std::string_view tail = "' ist kein g\xFC" "ltiger Gleitkommawert";
    return m.size() >= 2 && m.front() == '\'' && (m.size() == 255 || std::string_view(m).ends_with(tail));
}

// Three numbers between "< " and " >", separated by ", ".
void RequireVectors(std::string_view line) {
    for (std::size_t at; (at = line.find("< ")) != std::string_view::npos;) {
        std::size_t end = line.find(" >", at);
        Require(end != std::string_view::npos);
        std::string_view inside = line.substr(at + 2, end - at - 2);
        int components = 0;
        for (std::size_t start = 0;; ++components) {
            std::size_t comma = inside.find(", ", start);
            std::string_view number = inside.substr(start, comma == std::string_view::npos ? comma : comma - start);
            Require(!number.empty() && number.find_first_not_of("-0123456789.E") == std::string_view::npos);
            if (comma == std::string_view::npos) break;
            start = comma + 2;
        }
        Require(components == 2);
        line.remove_prefix(end + 2);
    }
}

// The framing of a complete output, or of the part written before a failure.
void RequireFraming(const std::string& out, bool complete) {
    int objects = 0, ends = 0, unions = 0, unionEnds = 0;
    std::size_t at = 0;
    for (std::size_t end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2) {
        std::string_view line(out.data() + at, end - at);
        Require(line.find_first_of("\r\n") == std::string_view::npos);
        if (line == "object { ") ++objects;
        if (line.starts_with("}  // end of ")) ++ends;
        if (line == "  union { ") ++unions;
        if (line == "}") ++unionEnds;
        if (line.starts_with("    triangle {") || line.starts_with("      < ")) RequireVectors(line);
        Require(ends <= objects && unionEnds <= unions && objects - ends <= 1 && unions - unionEnds <= 1);
    }
    if (complete) {
        Require(at == out.size());
        Require(objects == ends && unions == unionEnds && objects == unions);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string in = Directory() + "/in.slp", out = Directory() + "/out.pov";
    {
        std::ofstream file(in, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data) + 2, static_cast<std::streamsize>(size - 2));
    }
    ConvertOptions options;
    options.output.smooth = data[0] & 1;
    options.output.rotate = data[0] & 2;
    options.output.manipString = "finish { ambient 1 }";
    const std::size_t transfer = (data[0] >> 2) & 3;
    const int kind = data[1] >> 5, index = data[1] & 31;
    const int errs[] = {EMFILE, EIO, ENOSPC, EIO, EOVERFLOW, EPERM};

    NullSink sink;
    bool completed = true, injected = false;
    {
        test::FaultInjector inject;
        inject.LimitTransfer(transfer);
        if (kind < test::kCallKinds) inject.FailAt(static_cast<test::Call>(kind), index, errs[kind]);
        std::string message;
        bool numberRefused = false;
        try {
            Convert(in, out, options, sink);
        } catch (const Exception& error) {
            completed = false;
            Require(IsSystemMessage(error));
            message = error.Message();
            numberRefused = dynamic_cast<const EConvertError*>(&error) != nullptr;
        }
        injected = inject.Failed();
        // A failed call ends the run at once with its own message; one on the way out after a
        // refused number (the last hand-over, a close) leaves that error in place.
        if (injected) Require(!completed && (numberRefused || message == ErrorForErrno(errs[kind]).Message()));
    }
    const std::string result = ReadAll(out);
    if (completed) {
        Require(result.starts_with("// converted from "));
        RequireFraming(result, true);
        if (transfer != 0 && !injected) {
            // A byte at a time, without any failure: the same bytes.
            Convert(in, out, options, sink);
            Require(ReadAll(out) == result);
        }
    } else {
        RequireFraming(result, false);
    }
    return 0;
}
