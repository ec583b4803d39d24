/*
 * Runs queued jobs one at a time, in posting order, on the worker's own thread; mutex_ guards
 * jobs_ and stop_, and wake_ tells Loop that either changed.
 */
#include "data/ConnectionWorker.h"

namespace quiravo {

ConnectionWorker::ConnectionWorker(const Connection& credentials) {
    credentials.CopyCredentialsTo(connection_);
    thread_ = std::thread([this] { Loop(); });
}

ConnectionWorker::~ConnectionWorker() {
    // Queued before stop_ is set: Loop leaves only on an empty queue, so earlier jobs and this
    // detach run before join returns.
    Post([this] { connection_.DisconnectAll(); });
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void ConnectionWorker::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void ConnectionWorker::Loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopped, and every job posted before has run
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace quiravo
