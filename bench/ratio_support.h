// What the ratio programs share: failing with the program's name, the copy they are measured
// against, the best of several rounds (in this process, or each in a child so that its peak
// memory is its own), a conversion with one reader, and a private scratch directory.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/convert.h"
#include "core/lines.h"
#include "core/write/registry.h"

namespace meshmill::ratio {

using Clock = std::chrono::steady_clock;

// The message goes out under the program's own name, as each program printed it before.
[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
    std::exit(1);
}

class NullStatus final : public StatusSink {
public:
    void ShowStatus() override {}
};

inline void WriteAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w <= 0) Fail("write failed");
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}

// The yardstick: read and write through one buffer of the size the conversion's files use.
inline void Copy(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) Fail("cannot open " + from + " or " + to);
    std::unique_ptr<char[]> buffer(new char[LineFile::DefaultBufferSize]);
    ssize_t n;
    while ((n = ::read(in, buffer.get(), LineFile::DefaultBufferSize)) > 0)
        WriteAll(out, buffer.get(), static_cast<std::size_t>(n));
    if (n < 0) Fail("read failed");
    ::close(in);
    ::close(out);
}

// The best time of rounds runs of work in this process.
template <typename F>
double BestSeconds(int rounds, F&& work) {
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

struct Outcome {
    double seconds = 1e300;
    double peakMb = 0;  // MiB, from the child's maximum resident set
};

// The best time of rounds children running work, and the largest peak memory among them. The
// child times itself, so the fork is not counted; what it prints is flushed before it ends.
inline Outcome InChild(int rounds, const std::function<void()>& work) {
    Outcome outcome;
    for (int r = 0; r < rounds; ++r) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) Fail("pipe failed");
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child < 0) Fail("fork failed");
        if (child == 0) {
            ::close(pipeFds[0]);
            const auto start = Clock::now();
            work();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            std::fflush(stdout);
            if (::write(pipeFds[1], &seconds, sizeof seconds) != sizeof seconds) std::_Exit(2);
            std::_Exit(0);
        }
        ::close(pipeFds[1]);
        double seconds = 0;
        const bool got = ::read(pipeFds[0], &seconds, sizeof seconds) == sizeof seconds;
        ::close(pipeFds[0]);
        int status = 0;
        struct rusage usage{};
        if (::wait4(child, &status, 0, &usage) != child || !got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            Fail("a case failed");
        outcome.seconds = std::min(outcome.seconds, seconds);
        outcome.peakMb = std::max(outcome.peakMb, static_cast<double>(usage.ru_maxrss) / 1024);
    }
    return outcome;
}

// One conversion with the named reader, flat or to the named writer form; a fault ends the program.
inline ConvertResult ConvertWith(const char* reader, const std::string& input, const std::string& output,
                                 const char* form = nullptr, bool count = false) {
    ConvertOptions options;
    options.format = ReaderNamed(reader);
    if (form) options.output.form = WriterNamed(form);
    options.count = count;
    NullStatus status;
    try {
        return Convert(input, output, options, status);
    } catch (const Exception& error) {
        Fail(input + ": " + error.Message());
    }
}

// A fresh private directory under the system's temporary one; the caller removes it.
inline std::string ScratchDirectory(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) Fail("cannot make a temporary directory");
    return pattern;
}

// The command line: sizeOption N (the generated model's size), --rounds N (at least 1), with
// takesWrite also --write FILE, and the files to measure. Any other word that starts with '-'
// prints the usage and ends the program.
struct Arguments {
    long size = 0;
    int rounds = 3;
    std::string write;
    std::vector<std::string> files;
};

inline Arguments ParseArguments(int argc, char** argv, std::string_view sizeOption, long size, bool takesWrite,
                                const char* usage) {
    Arguments arguments;
    arguments.size = size;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const bool valued = i + 1 < argc;
        if (word == sizeOption && valued) arguments.size = std::atol(argv[++i]);
        else if (word == "--rounds" && valued) arguments.rounds = std::max(1, std::atoi(argv[++i]));
        else if (takesWrite && word == "--write" && valued) arguments.write = argv[++i];
        else if (!word.empty() && word[0] == '-') {
            std::fprintf(stderr, "%s", usage);
            std::exit(2);
        } else arguments.files.push_back(word);
    }
    return arguments;
}

}  // namespace meshmill::ratio
