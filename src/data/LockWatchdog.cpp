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

    unsigned long Arm(isc_db_handle handle, int seconds) {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
        handle_ = handle;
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

bool LockWaitLimit::Expired() const {
    return serial_ && Watchdog::Instance().Expired(serial_);
}

}  // namespace quiravo
