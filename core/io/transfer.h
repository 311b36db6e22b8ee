#pragma once
// The thread of LineFile::Overlap, for the file layer's own files only.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "core/io/system_calls.h"
#include "core/lines.h"

namespace meshmill {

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
                    io::WriteWhole(job.fd, job.data, job.n);
                    result = job.n;
                } else {
                    result = io::ReadOnce(job.fd, job.data, job.n);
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

}  // namespace meshmill
