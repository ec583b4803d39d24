#include "data/LockWatchdog.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "data/FbClient.h"

namespace quiravo {
namespace {

// One thread for the process that looks at the armed statement four times a second and
// cancels it once it has overrun its limit. Arming and disarming only set a deadline under
// the lock, so a statement pays no thread wake-up. Only this thread ever runs beside the
// window's thread, and only to cancel.
class Watchdog {
  public:
    static Watchdog& Instance() {
        static Watchdog watchdog;
        return watchdog;
    }

    unsigned long Arm(fb::Attachment* attachment, int seconds) {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
        attachment_ = attachment;
        deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        armed_ = true;
        expired_ = false;
        return ++serial_;
    }

    void Disarm() {
        std::lock_guard lock(mutex_);
        armed_ = false;
    }

    bool Expired(unsigned long serial) {
        std::lock_guard lock(mutex_);
        return serial == serial_ && expired_;
    }

    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            wake_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
    }

  private:
    void Loop() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            wake_.wait_for(lock, std::chrono::milliseconds(250));
            if (!stop_ && armed_ && std::chrono::steady_clock::now() >= deadline_) {
                // Under the lock: the statement's owner disarms before its attachment goes.
                attachment_->Cancel();
                expired_ = true;
                armed_ = false;
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    fb::Attachment* attachment_ = nullptr;
    std::chrono::steady_clock::time_point deadline_;
    unsigned long serial_ = 0;
    bool armed_ = false;
    bool expired_ = false;
    bool stop_ = false;
};

}  // namespace

LockWaitLimit::LockWaitLimit(fb::Attachment& attachment, int seconds) {
    if (seconds > 0) serial_ = Watchdog::Instance().Arm(&attachment, seconds);
}

LockWaitLimit::~LockWaitLimit() {
    if (serial_) Watchdog::Instance().Disarm();
}

bool LockWaitLimit::Expired() const {
    return serial_ && Watchdog::Instance().Expired(serial_);
}

}  // namespace quiravo
