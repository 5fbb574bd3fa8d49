#include "platform/background_flush.h"

#include <system_error>
#include <utility>

namespace vorlent {

BackgroundFlush::BackgroundFlush(std::function<void()> flush, bool early)
    : flush_(std::move(flush)), noWorker_(!early || !flush_) {}

BackgroundFlush::~BackgroundFlush() {
    Stop();
}

void BackgroundFlush::Written(std::size_t count) {
    sinceLastRequest_ += count;
    if (sinceLastRequest_ < kStretch || noWorker_) return;
    sinceLastRequest_ = 0;
    if (!worker_) {
        try {
            worker_ = std::make_unique<WorkerThread>([this] { FlushWhenAsked(); });
        } catch (const std::system_error&) {
            // Only a head start is lost: the last flush does it all.
            noWorker_ = true;
            return;
        }
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // A flush under way when another is asked for leaves this one to
        // the next: one waiting request covers every stretch written so far.
        flushWanted_ = true;
    }
    asked_.notify_one();
}

void BackgroundFlush::FlushWhenAsked() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        asked_.wait(lock, [&] { return flushWanted_ || stopping_; });
        if (stopping_) return;
        flushWanted_ = false;
        lock.unlock();
        std::exception_ptr failure;
        try {
            flush_();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !failure_) failure_ = failure;
        // After a failure the disk is known to refuse; the end reports it.
        if (failure_) return;
    }
}

void BackgroundFlush::Stop() noexcept {
    if (!worker_) return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    asked_.notify_one();
    worker_.reset();
}

void BackgroundFlush::Finish() {
    Stop();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

}  // namespace vorlent
