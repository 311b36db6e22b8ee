#pragma once
// Outputs that appear whole or not at all: each is written to a temporary file beside its target
// and renamed over it only when its run succeeded; a failure, or SIGINT, SIGTERM or SIGHUP, removes
// the temporary file and leaves an existing target as it was.

#include <string>

namespace meshmill::cli {

// Removes the temporary files of unfinished outputs on SIGINT, SIGTERM and SIGHUP, says so on
// standard error and ends the process by the same signal. Called once at start-up.
void RemoveTemporariesOnSignals();

class Replacement {
public:
    explicit Replacement(std::string target) : target_(std::move(target)) {}
    ~Replacement();  // removes the temporary file unless committed
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // Makes the temporary file, empty, with an existing target's permission bits, beside the
    // file a symbolic link leads to. What is not a regular file with one link (a device, a FIFO,
    // a file with several names) is written in place: the name to write is the target then.
    // Returns an empty text, or why the target cannot be written ("out/x.pov: No such file or
    // directory").
    std::string Prepare();
    // The name the run writes.
    const std::string& WriteName() const noexcept { return temporary_.empty() ? target_ : temporary_; }
    bool InPlace() const noexcept { return temporary_.empty(); }
    // Puts the written file in place of the target; returns an empty text or why not.
    std::string Commit();

private:
    void Forget() noexcept;

    std::string target_;
    std::string final_;      // the target through its symbolic links
    std::string temporary_;  // empty: written in place
    int slot_ = -1;          // where the signal handler finds the temporary name
};

}  // namespace meshmill::cli
