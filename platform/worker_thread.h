// A second thread for work beside the converting one, such as reading the
// next part of a source while the last part is converted.
//
// Interrupts never reach it. The converting thread holds interrupts back
// around the steps of a replacement that must not be cut in two; that only
// works while no other thread of the process can take them.
#pragma once

#include <functional>
#include <thread>

namespace vorlent {

class WorkerThread {
public:
    // Starts `work` at once. Raises std::system_error when the system gives
    // no thread.
    explicit WorkerThread(std::function<void()> work);
    // Waits for the work to end; the work must be told to end first.
    ~WorkerThread() { thread_.join(); }

    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

private:
    std::thread thread_;
};

}  // namespace vorlent
