#include "database/call_timeout.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace velkaro {
namespace {

using Clock = std::chrono::steady_clock;

struct Watchdog {
    std::mutex mutex;
    std::condition_variable changed;
    std::chrono::seconds limit{0};
    std::function<void()> onExpired;
    int depth = 0;  // calls in progress on the run's thread, nested ones included
    std::optional<Clock::time_point> deadline;
    bool running = false;
};

Watchdog& TheWatchdog() {
    static Watchdog* watchdog = new Watchdog;  // never destroyed: its thread may outlive main's statics
    return *watchdog;
}

void Watch(Watchdog& w) {
    std::unique_lock lock(w.mutex);
    for (;;) {
        if (!w.deadline) {
            w.changed.wait(lock);
        } else if (w.changed.wait_until(lock, *w.deadline) == std::cv_status::timeout && w.deadline &&
                   Clock::now() >= *w.deadline) {
            const std::function<void()> expired = w.onExpired;
            lock.unlock();
            expired();
            return;
        }
    }
}

}  // namespace

void SetCallTimeout(std::chrono::seconds limit, std::function<void()> onExpired) {
    Watchdog& w = TheWatchdog();
    const std::lock_guard lock(w.mutex);
    w.limit = limit;
    w.onExpired = std::move(onExpired);
    if (limit.count() > 0 && !w.running) {
        std::thread(Watch, std::ref(w)).detach();
        w.running = true;
    }
}

ServerCall::ServerCall() {
    Watchdog& w = TheWatchdog();
    const std::lock_guard lock(w.mutex);
    if (w.depth++ == 0 && w.limit.count() > 0) {
        w.deadline = Clock::now() + w.limit;
        w.changed.notify_one();
    }
}

ServerCall::~ServerCall() {
    Watchdog& w = TheWatchdog();
    const std::lock_guard lock(w.mutex);
    if (--w.depth == 0) {
        w.deadline.reset();
        w.changed.notify_one();
    }
}

}  // namespace velkaro
