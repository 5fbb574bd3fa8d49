#include "cli/batch_workers.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

#include "platform/replacement_file.h"
#include "platform/worker_thread.h"

namespace vorlent {

static_assert(kMostWorkers < kConvertingThreadSlots, "each worker needs a slot of its own, beside the first thread's");

unsigned DefaultWorkers() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores < kMostWorkers ? cores : kMostWorkers;
}

namespace {

// What the workers share: the next chain to take, and each source's
// messages once it is done.
class SharedBatch {
public:
    SharedBatch(std::size_t sources, const std::vector<std::vector<std::size_t>>& chains)
        : chains_(chains), messages_(sources), done_(sources, false) {}

    // The sources of the next chain nobody has taken, or nullptr.
    const std::vector<std::size_t>* TakeChain() {
        const std::lock_guard<std::mutex> held(lock_);
        return nextChain_ < chains_.size() ? &chains_[nextChain_++] : nullptr;
    }

    void Done(std::size_t source, std::string messages, std::exception_ptr thrown) {
        {
            const std::lock_guard<std::mutex> held(lock_);
            messages_[source] = std::move(messages);
            done_[source] = true;
            if (thrown && !thrown_) thrown_ = thrown;
        }
        changed_.notify_all();
    }

    // Waits for the source and takes its messages.
    std::string MessagesOf(std::size_t source) {
        std::unique_lock<std::mutex> held(lock_);
        changed_.wait(held, [&] { return done_[source]; });
        return std::move(messages_[source]);
    }

    std::exception_ptr Thrown() {
        const std::lock_guard<std::mutex> held(lock_);
        return thrown_;
    }

private:
    const std::vector<std::vector<std::size_t>>& chains_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::size_t nextChain_ = 0;
    std::vector<std::string> messages_;
    std::vector<bool> done_;
    std::exception_ptr thrown_;
};

void Work(SharedBatch& batch, const std::function<void(std::size_t, std::ostream&)>& convert) {
    while (const std::vector<std::size_t>* chain = batch.TakeChain()) {
        for (const std::size_t source : *chain) {
            std::ostringstream messages;
            std::exception_ptr thrown;
            try {
                convert(source, messages);
            } catch (...) {
                thrown = std::current_exception();
            }
            batch.Done(source, messages.str(), thrown);
        }
    }
}

}  // namespace

void ForEachAtOnce(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& work) {
    // Each thread takes a stretch at a time, this one too: the looks are a
    // few system calls each, too small to hand out one by one.
    constexpr std::size_t kStretch = 16;
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::exception_ptr thrown;
    const auto takeStretches = [&] {
        for (;;) {
            const std::size_t first = next.fetch_add(kStretch);
            if (first >= count) return;
            for (std::size_t n = first; n < count && n < first + kStretch; ++n) {
                try {
                    work(n);
                } catch (...) {
                    const std::lock_guard<std::mutex> held(lock);
                    if (!thrown) thrown = std::current_exception();
                }
            }
        }
    };
    {
        std::vector<std::unique_ptr<WorkerThread>> threads;
        if (workers > kMostWorkers) workers = kMostWorkers;
        for (unsigned n = 1; n < workers && n * kStretch < count; ++n) {
            try {
                threads.push_back(std::make_unique<WorkerThread>(takeStretches));
            } catch (const std::system_error&) {
                break;  // fewer threads do the same work
            }
        }
        takeStretches();
    }
    if (thrown) std::rethrow_exception(thrown);
}

void ConvertInOrder(std::size_t sources, const std::vector<std::vector<std::size_t>>& chains, unsigned workers,
                    const std::function<void(std::size_t, std::ostream&)>& convert, std::ostream& err) {
    if (workers > kMostWorkers) workers = kMostWorkers;
    if (workers > chains.size()) workers = static_cast<unsigned>(chains.size());
    SharedBatch batch(sources, chains);
    {
        std::vector<std::unique_ptr<WorkerThread>> threads;
        for (unsigned n = 0; workers > 1 && n < workers; ++n) {
            try {
                // Slot 0 is the first thread's, which only writes the
                // messages here.
                const int slot = static_cast<int>(n) + 1;
                threads.push_back(std::make_unique<WorkerThread>([&batch, &convert, slot] {
                    const ConvertingThreadSlot noted(slot);
                    Work(batch, convert);
                }));
            } catch (const std::system_error&) {
                // Fewer threads than asked for do the same work.
                break;
            }
        }
        if (threads.empty()) {
            // One thread: each source's messages as they come, nothing held.
            for (const std::vector<std::size_t>& chain : chains) {
                for (const std::size_t source : chain) convert(source, err);
            }
            return;
        }
        for (std::size_t source = 0; source < sources; ++source) err << batch.MessagesOf(source) << std::flush;
    }
    if (const std::exception_ptr thrown = batch.Thrown()) std::rethrow_exception(thrown);
}

}  // namespace vorlent
