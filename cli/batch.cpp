#include "cli/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/content.h"
#include "cli/messages.h"
#include "cli/replace.h"
#include "cli/side_files.h"
#include "core/text.h"
#include "core/errors.h"
#include "core/lines.h"
#include "core/numbers.h"

namespace meshmill::cli {

namespace {

// What the runs of one worker thread show: its jobs run one after another, and, as in the window,
// a run's first status shows the name the previous one ended with.
thread_local ShownState shown;

class JobStatus final : public StatusSink, public WarningSink {
public:
    JobStatus(Job& job, StderrLines& lines) : job_(job), lines_(lines) {}
    void ShowStatus() override {
        if (job_.verbose) lines_.Message(job_.prefix + Utf8FromAnsi(StatusText(shown.StatusName)));
    }
    // Always with the file's name, also for a single file: a warning stands among other output.
    void Warn(std::string_view text) override { Show(Utf8FromAnsi(text)); }
    void Tell(std::string_view, const char* englishFormat, const std::vector<std::string>& values) override {
        Show(Worded(englishFormat, values));
    }

private:
    void Show(std::string text) {
        job_.warnings.push_back(std::move(text));
        lines_.Message("meshmill-convert: " + job_.input + ": warning: " + job_.warnings.back());
    }

    Job& job_;
    StderrLines& lines_;
};

// Why the job must not start, as a whole message; empty when it may. Looked at before anything is
// written: a file a run would destroy, an input of a kind no reader takes, an output that is the
// input. The reader is chosen here, by the input's content, unless --from gave it.
std::string Refusal(Job& job) {
    const std::string tool = "meshmill-convert: ";
    // The run writes a temporary file, which can never be its input: the target is compared.
    if (!job.options.io.standardInput && !job.options.io.standardOutput)
        if (std::string clash = OutputClash({job}); !clash.empty()) return tool + clash;
    if (!job.options.io.standardOutput && !job.force)
        if (std::string kind = MeshInputKind(job.output); !kind.empty())
            return tool + job.output + ": " +
                   Fill(Tr("is a mesh file (%s), not replaced; are INPUT and OUTPUT swapped? (--force replaces it)"),
                        {kind});
    if (!job.options.io.standardInput && !job.formatGiven) {
        ReaderChoice choice = ChooseReader(job.input);
        if (!choice.reader) return tool + job.input + ": " + choice.problem;
        job.options.format = choice.reader;
    }
    return {};
}

void RunOne(Job& job, StderrLines& lines, std::atomic<std::uint64_t>& bytesRead) {
    if (std::string refused = Refusal(job); !refused.empty()) {
        lines.Message(refused);
        return;
    }
    JobStatus status(job, lines);
    ConvertOptions options = job.options;
    options.progress.bytesRead = &bytesRead;
    options.warnings = &status;
    options.count = true;
    const auto start = std::chrono::steady_clock::now();
    const auto took = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    // Failed before or after the conversion proper: the JSON report says so too.
    const auto refuse = [&](const char* kind, const std::string& problem) {
        job.seconds = took();
        job.errorKind = kind;
        job.errorMessage = problem;
        lines.Message("meshmill-convert: " + problem);
    };
    Replacement output(job.output);
    if (!options.io.standardOutput)
        if (std::string problem = output.Prepare(); !problem.empty()) return refuse("io", problem);
    SideFiles sideFiles(job.output, options.io.standardOutput);
    options.images = &sideFiles;
    // The union is named after the file it ends up in, not the temporary one.
    options.output.unitedAfter = job.output;
    try {
        job.result = Convert(job.input, options.io.standardOutput ? job.output : output.WriteName(), options, status,
                             shown);
        job.seconds = took();
        // A file in which the reader found nothing is no success, though the window writes its header.
        const char* const empty = job.result.solids == 0   ? Tr("no solid found (read as %s)")
                                  : job.result.facets == 0 ? Tr("no facet found (read as %s)")
                                                           : nullptr;
        if (empty) return refuse("convert", job.input + ": " + Fill(empty, {std::string(options.format->title)}));
        // The images first: an output in place never names a copy that is not.
        if (std::string problem = sideFiles.Commit(); !problem.empty()) return refuse("io", problem);
        job.sideFiles = sideFiles.Written();
        if (!options.io.standardOutput)
            if (std::string problem = output.Commit(); !problem.empty()) return refuse("io", problem);
        // In this thread, with the user's separator.
        job.grid = BoundsRows(shown.MinPnt, shown.MaxPnt, options.output.rotate, TurnOf(options));
        job.done = true;
    } catch (const ImagesNeedAFile&) {
        return refuse("usage", job.input + ": the model uses images, which are copied beside OUTPUT: OUTPUT must be a file, not -");
    } catch (const Exception& error) {
        job.seconds = took();
        job.errorKind = dynamic_cast<const EInOutError*>(&error) ? "io" : "convert";
        job.errorMessage = Cause(error);
        job.errorLine = error.Line();
        // Named after the file at fault: a failed output must not blame the input.
        lines.Message(FaultLine(error, job.input, job.output));
    }
}

std::uint64_t TotalSize(const std::vector<Job>& jobs) {
    std::uint64_t total = 0;
    for (const Job& job : jobs) {
        std::error_code ec;
        auto size = std::filesystem::file_size(job.input, ec);
        if (!ec) total += size;
    }
    return total;
}

// Draws the progress line from time to time until stop is set.
class ProgressThread {
public:
    ProgressThread(StderrLines& lines, const std::atomic<std::uint64_t>& bytesRead,
                   const std::atomic<std::size_t>& filesDone, std::size_t filesTotal, std::uint64_t bytesTotal)
        : lines_(lines), bytesRead_(bytesRead), filesDone_(filesDone), filesTotal_(filesTotal), bytesTotal_(bytesTotal) {
        if (lines_.ProgressAllowed()) thread_ = std::thread([this] { Loop(); });
    }
    ~ProgressThread() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
        lines_.ClearProgress();
    }

private:
    void Loop() {
        const auto start = std::chrono::steady_clock::now();
        bool showing = false;
        // A narrower line than the terminal never wraps into rows that clearing would leave.
        WindowChanges changes;
        std::size_t columns = lines_.Columns();
        RecentRate recent;
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop_; })) {
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::uint64_t done = bytesRead_.load(std::memory_order_relaxed);
            recent.Add(seconds, done);
            // Once shown, the line stays until the end, also when the rest looks quick.
            showing = showing || ProgressWorthShowing(seconds, done, bytesTotal_);
            if (WindowChanges::Changed()) columns = lines_.Columns();
            if (showing)
                lines_.Progress(FitProgress(ProgressText(done, bytesTotal_, seconds, filesDone_.load(), filesTotal_,
                                                         recent.SecondsLeft(bytesTotal_)),
                                            columns));
        }
    }

    StderrLines& lines_;
    const std::atomic<std::uint64_t>& bytesRead_;
    const std::atomic<std::size_t>& filesDone_;
    std::size_t filesTotal_;
    std::uint64_t bytesTotal_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace

void RunWithinBudget(const std::vector<std::uint64_t>& estimates, std::uint64_t budget, unsigned threads,
                     const std::function<void(std::size_t)>& run, const std::function<void()>& threadStart,
                     const std::function<void()>& threadEnd) {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;        // the next index to start
    std::size_t running = 0;
    std::uint64_t held = 0;      // the estimates of those running
    auto work = [&] {
        if (threadStart) threadStart();
        for (;;) {
            std::size_t i;
            {
                std::unique_lock lock(mutex);
                // In order: the next waits for room, and those after it wait behind it.
                changed.wait(lock, [&] {
                    return next == estimates.size() || running == 0 || estimates[next] <= budget - std::min(held, budget);
                });
                if (next == estimates.size()) break;
                i = next++;
                ++running;
                held += estimates[i];
            }
            run(i);
            {
                std::lock_guard lock(mutex);
                --running;
                held -= estimates[i];
            }
            changed.notify_all();
        }
        if (threadEnd) threadEnd();
    };
    const unsigned count = std::max(1u, std::min<unsigned>(threads, estimates.size()));
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < count; ++t) workers.emplace_back(work);
    for (std::thread& worker : workers) worker.join();
}

std::uint64_t HeldMemoryEstimate(const Job& job) {
    constexpr std::uint64_t buffers = 4 << 20;
    const ReaderFormat& reader = *job.options.format;
    const WriterFormat& writer = *job.options.output.form;
    const bool smooth = job.options.output.smooth;
    const std::uint64_t perFacet = reader.heldBytesPerFacet + (smooth ? reader.smoothBytesPerFacet : 0) +
                                   (smooth ? writer.smoothBytesPerFacet : writer.flatBytesPerFacet);
    if (job.options.io.standardInput || perFacet == 0) return buffers;
    // Only a regular file is looked into: a pipe's bytes would be taken from the conversion.
    struct stat st;
    if (::stat(job.input.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return buffers;
    std::uint64_t facets = 0;
    try {
        LineFile input(512);
        input.OpenRead(job.input);
        const std::optional<std::uint64_t> size = input.SizeAtOpen();
        if (!size) return buffers;
        facets = reader.facetsAbout(input.Peek(84), *size);
    } catch (const Exception&) {
        return buffers;  // the run itself will say why
    }
    return buffers + facets * perFacet;
}

std::uint64_t DefaultMemoryBudget() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return kNoMemoryBudget;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 4;
}

std::size_t RunJobs(std::vector<Job>& jobs, unsigned threads, StderrLines& lines, std::uint64_t memoryBudget) {
    std::atomic<std::uint64_t> bytesRead{0};
    std::atomic<std::size_t> filesDone{0};
    {
        ProgressThread progress(lines, bytesRead, filesDone, jobs.size(), TotalSize(jobs));
        std::vector<std::uint64_t> estimates(jobs.size(), 0);
        if (memoryBudget != kNoMemoryBudget && jobs.size() > 1 && threads > 1)
            for (std::size_t i = 0; i < jobs.size(); ++i) estimates[i] = HeldMemoryEstimate(jobs[i]);
        RunWithinBudget(
            estimates, memoryBudget, threads,
            [&](std::size_t i) {
                RunOne(jobs[i], lines, bytesRead);
                // Done once its output is in place; a failed one is not.
                if (jobs[i].done) filesDone.fetch_add(1);
            },
            // The separator, the bounds and the status name belong to each thread.
            [] {
                LoadDecimalMark();
                shown = ShownState{};
            });
    }
    std::size_t failed = 0;
    for (const Job& job : jobs) failed += job.done ? 0 : 1;
    return failed;
}

std::string OutputsInDirectory(std::vector<Job>& jobs, const std::string& dir) {
    std::map<std::string, const Job*> taken;
    std::string folder = dir.ends_with('/') ? dir : dir + "/";
    for (Job& job : jobs) {
        job.output = folder + BaseNameOf(job.input) + ".pov";
        auto [at, fresh] = taken.emplace(job.output, &job);
        if (!fresh)
            return Fill(Tr("%s and %s would both be written to %s"), {at->second->input, job.input, job.output});
    }
    return OutputClash(jobs);
}

namespace {

// What a file is: its device and inode, or for a name not there yet the path it would be
// created at (through a dangling symbolic link, the link's target).
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;  // set when the file does not exist
    auto operator<=>(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOf(const std::string& name, bool mayBeMissing) {
    struct stat st;
    if (::stat(name.c_str(), &st) == 0) return FileIdentity{st.st_dev, st.st_ino, {}};
    if (!mayBeMissing) return std::nullopt;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path path = fs::absolute(name, ec);
    if (ec) return std::nullopt;
    // Opening for writing follows a dangling link and creates its target; a loop fails to open.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++hops) {
        fs::path target = fs::read_symlink(path, ec);
        if (ec) return std::nullopt;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    fs::path canonical = fs::weakly_canonical(path, ec);
    if (ec) return std::nullopt;
    return FileIdentity{0, 0, canonical.string()};
}

}  // namespace

std::string OutputClash(const std::vector<Job>& jobs) {
    // Every input first, so that an output meeting any input, earlier or later, is found.
    std::map<FileIdentity, std::pair<const std::string*, bool>> files;  // name, is an output
    for (const Job& job : jobs) {
        if (job.options.io.standardInput) continue;
        if (auto identity = IdentityOf(job.input, false)) files.emplace(*identity, std::pair(&job.input, false));
    }
    for (const Job& job : jobs) {
        if (job.options.io.standardOutput) continue;
        auto identity = IdentityOf(job.output, true);
        if (!identity) continue;  // its opening will fail and say why
        auto [at, fresh] = files.emplace(*identity, std::pair(&job.output, true));
        if (fresh) continue;
        const auto& [other, isOutput] = at->second;
        if (isOutput) return Fill(Tr("%s and %s are the same file"), {job.output, *other});
        // The same name twice is the plainest mistake of all; say it as a run would.
        if (*other == job.output) return job.output + ": " + Tr("is the input file too; the output would destroy it");
        return Fill(Tr("%s is the input %s"), {job.output, *other});
    }
    return {};
}

}  // namespace meshmill::cli
