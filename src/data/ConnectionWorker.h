// A connection of its own on a thread of its own, kept open between uses: reads that run
// beside the window's (the ten stores of "Rodapé Geral" at once), one thread each, since
// an attachment serves one statement at a time.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "data/Connection.h"

namespace quiravo {

class ConnectionWorker {
  public:
    // The worker's connection takes `credentials`' user name and password.
    explicit ConnectionWorker(const Connection& credentials);
    // Closes the connection's attachments on its thread and ends the thread.
    ~ConnectionWorker();
    ConnectionWorker(const ConnectionWorker&) = delete;
    ConnectionWorker& operator=(const ConnectionWorker&) = delete;

    // Runs `work` with the worker's connection on the worker's thread; the future gives
    // its result or its exception.
    template <typename Work>
    auto Run(Work work) -> std::future<decltype(work(std::declval<Connection&>()))> {
        using Result = decltype(work(std::declval<Connection&>()));
        auto task = std::make_shared<std::packaged_task<Result()>>(
            [this, work = std::move(work)]() mutable { return work(connection_); });
        std::future<Result> result = task->get_future();
        Post([task] { (*task)(); });
        return result;
    }

  private:
    void Post(std::function<void()> job);
    void Loop();

    Connection connection_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace quiravo
