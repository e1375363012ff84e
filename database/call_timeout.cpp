#include "database/call_timeout.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/failure.h"
#include "base/messages.h"

namespace velkaro {
namespace {

using Clock = std::chrono::steady_clock;

// How often the watchdog looks. A look that comes much later than this
// (the process was stopped, or frozen with its cgroup) counts as no more
// than two ticks: TIMEOUT is time in which velkaro could have heard the
// server, not time in which velkaro itself did not run.
constexpr auto kTick = std::chrono::milliseconds(250);

struct Watchdog {
    std::mutex mutex;  // for the settings only, never on a call's way
    std::chrono::seconds limit{0};
    std::function<void()> onExpired;
    bool running = false;
    // Odd while a call is in progress: counted up at its start and its end,
    // so a call costs the run two atomic additions and no system call.
    std::atomic<std::uint64_t> calls{0};
};

Watchdog& TheWatchdog() {
    static Watchdog* watchdog = new Watchdog;  // never destroyed: its thread may outlive main's statics
    return *watchdog;
}

// Calls made inside a call (a rollback after a refused commit) count as part of it.
thread_local int depth = 0;

void Watch(Watchdog& w) {
    std::uint64_t seen = w.calls.load();
    Clock::duration waited{};
    Clock::time_point last = Clock::now();
    for (;;) {
        std::this_thread::sleep_for(kTick);
        const Clock::time_point now = Clock::now();
        const Clock::duration step = std::min<Clock::duration>(now - last, 2 * kTick);
        last = now;
        const std::uint64_t calls = w.calls.load();
        if (calls != seen || calls % 2 == 0) {
            seen = calls;
            waited = {};
            continue;
        }
        waited += step;
        std::chrono::seconds limit;
        std::function<void()> expired;
        {
            const std::lock_guard lock(w.mutex);
            limit = w.limit;
            expired = w.onExpired;
        }
        if (limit.count() > 0 && waited >= limit) {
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
        try {
            std::thread(Watch, std::ref(w)).detach();
        } catch (const std::system_error&) {
            throw Failure(messages::kThreadRefused);
        }
        w.running = true;
    }
}

ServerCall::ServerCall() {
    if (depth++ == 0) TheWatchdog().calls.fetch_add(1, std::memory_order_relaxed);
}

ServerCall::~ServerCall() {
    if (--depth == 0) TheWatchdog().calls.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace velkaro
