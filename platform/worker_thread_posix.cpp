#include <signal.h>

#include <utility>

#include "platform/worker_thread.h"

namespace vorlent {

namespace {

// Takes every signal that can be blocked away from the calling thread until
// it ends, and gives back the mask it had.
class SignalsHeldBack {
public:
    SignalsHeldBack() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before_);
    }
    ~SignalsHeldBack() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

    SignalsHeldBack(const SignalsHeldBack&) = delete;
    SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

private:
    sigset_t before_;
};

// A new thread starts with the mask of the thread that made it.
std::thread StartWithSignalsBlocked(std::function<void()> work) {
    const SignalsHeldBack held;
    return std::thread(std::move(work));
}

}  // namespace

WorkerThread::WorkerThread(std::function<void()> work) : thread_(StartWithSignalsBlocked(std::move(work))) {}

}  // namespace vorlent
