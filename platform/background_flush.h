// Flushes a file on a worker thread while it is still being written.
//
// Pushing a file to the disk takes about as long as the disk takes to store
// its bytes, and the flush before an output replaces its target waits for
// all of it. Flushing each stretch of the file as soon as it is written
// lets the disk store it while the next stretch is still being computed,
// so the last flush waits for little more than the last stretch. A small
// file is flushed once, at the end, and never starts a thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/worker_thread.h"

namespace vorlent {

class BackgroundFlush {
public:
    // How many bytes are written between two flushes.
    static constexpr std::uint64_t kStretch = 2 * 1024 * 1024;

    // `flush` pushes what was written so far to the disk, raising on
    // failure. It runs early only where `early` (where the system gains by
    // it); otherwise the last flush, which is the owner's, does all.
    BackgroundFlush(std::function<void()> flush, bool early);
    // Stops, waiting for a flush under way; a failure is dropped.
    ~BackgroundFlush();

    BackgroundFlush(const BackgroundFlush&) = delete;
    BackgroundFlush& operator=(const BackgroundFlush&) = delete;

    // Counts `count` bytes just written; once a stretch has been written
    // since a flush was last asked for, the worker is asked for another.
    void Written(std::size_t count);
    // Waits for the flushes under way, then raises the failure of any of
    // them, so that a disk that refused a stretch is reported even where the
    // system tells only the first flush that sees it.
    void Finish();
    // As Finish, but without raising: for giving the file up.
    void Stop() noexcept;

private:
    void FlushWhenAsked();

    std::function<void()> flush_;
    std::uint64_t sinceLastRequest_ = 0;  // bytes written since a flush was last asked for

    std::mutex mutex_;
    std::condition_variable asked_;
    bool flushWanted_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;

    std::unique_ptr<WorkerThread> worker_;  // started by the first stretch
    bool noWorker_ = false;                 // not early, or no thread: the last flush does all
};

}  // namespace vorlent
