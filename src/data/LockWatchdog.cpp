#include "data/LockWatchdog.h"

#include <ibase.h>

#include <QSqlDriver>
#include <QVariant>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quiravo {
namespace {

// One thread for the process, sleeping until a statement overruns its limit. Only it
// ever runs beside the window's thread, and only to cancel.
class Watchdog {
public:
    static Watchdog& Instance() {
        static Watchdog watchdog;
        return watchdog;
    }

    unsigned long Arm(isc_db_handle handle, int seconds) {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
        handle_ = handle;
        deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        armed_ = true;
        expired_ = false;
        wake_.notify_all();
        return ++serial_;
    }

    void Disarm() {
        std::lock_guard lock(mutex_);
        armed_ = false;
        wake_.notify_all();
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
            if (!armed_) {
                wake_.wait(lock);
                continue;
            }
            if (wake_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
                std::chrono::steady_clock::now() >= deadline_) {
                ISC_STATUS_ARRAY status;
                isc_db_handle handle = handle_;
                fb_cancel_operation(status, &handle, fb_cancel_raise);
                expired_ = true;
                armed_ = false;
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    isc_db_handle handle_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    unsigned long serial_ = 0;
    bool armed_ = false;
    bool expired_ = false;
    bool stop_ = false;
};

isc_db_handle HandleOf(const QSqlDatabase& db) {
    // The Firebird driver hands out its attachment handle, an isc_db_handle (an unsigned
    // int under its typedefs).
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || handle.metaType().sizeOf() != sizeof(isc_db_handle) ||
        db.driverName() != QLatin1String("QIBASE"))
        return 0;
    return *static_cast<const isc_db_handle*>(handle.constData());
}

}  // namespace

LockWaitLimit::LockWaitLimit(const QSqlDatabase& db, int seconds) {
    const isc_db_handle handle = HandleOf(db);
    if (handle && seconds > 0) serial_ = Watchdog::Instance().Arm(handle, seconds);
}

LockWaitLimit::~LockWaitLimit() {
    if (serial_) Watchdog::Instance().Disarm();
}

bool LockWaitLimit::Expired() const { return serial_ && Watchdog::Instance().Expired(serial_); }

}  // namespace quiravo
