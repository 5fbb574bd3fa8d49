#include <utility>

#include "platform/worker_thread.h"

namespace vorlent {

// Windows calls a console's interrupt handler on a thread of its own, so a
// worker needs nothing held back.
WorkerThread::WorkerThread(std::function<void()> work) : thread_(std::move(work)) {}

}  // namespace vorlent
