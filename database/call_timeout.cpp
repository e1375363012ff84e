#include "database/call_timeout.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/failure.h"
#include "base/messages.h"
#include "base/process_end.h"
#include "base/resource_limits.h"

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
    CallTimeoutExpired onExpired;
    bool running = false;
    // Of the call in progress: of how many calls on the server it is made.
    // Written before the count goes odd, read after: one atomic store.
    std::atomic<std::size_t> weight{1};
    // Odd while a call is in progress: counted up at its start and its end,
    // so a call costs the run two atomic additions, one load and no system
    // call.
    std::atomic<std::uint64_t> calls{0};
    // Set once by the thread that ends the process: no call starts.
    std::atomic<bool> stopped{false};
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
        CallTimeoutExpired expired;
        {
            const std::lock_guard lock(w.mutex);
            limit = w.limit;
            expired = w.onExpired;
        }
        const std::size_t weight = w.weight.load(std::memory_order_relaxed);
        const std::chrono::seconds bound = limit * static_cast<std::chrono::seconds::rep>(weight);
        if (limit.count() > 0 && waited >= bound) {
            expired(bound, weight);
            return;
        }
    }
}

}  // namespace

void SetCallTimeout(std::chrono::seconds limit, CallTimeoutExpired onExpired) {
    Watchdog& w = TheWatchdog();
    const std::lock_guard lock(w.mutex);
    w.limit = limit;
    w.onExpired = std::move(onExpired);
    if (limit.count() > 0 && !w.running) {
        try {
            std::thread(Watch, std::ref(w)).detach();
        } catch (const std::system_error&) {
            throw Failure(ThreadRefusalText());
        }
        w.running = true;
    }
}

void StopServerCalls(std::chrono::milliseconds wait) {
    Watchdog& w = TheWatchdog();
    // Sequentially consistent with the call's count and look below: either
    // the call sees the stop, or this sees the call in progress.
    w.stopped.store(true);
    const Clock::time_point until = Clock::now() + wait;
    while (w.calls.load() % 2 != 0 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

ServerCall::ServerCall(std::size_t calls) {
    if (depth++ != 0) return;
    Watchdog& w = TheWatchdog();
    w.weight.store(calls == 0 ? 1 : calls, std::memory_order_relaxed);
    // The watchdog that sees the count odd sees this call's weight.
    w.calls.fetch_add(1);
    if (w.stopped.load()) {
        w.calls.fetch_add(1);
        AwaitProcessEnd();
    }
}

ServerCall::~ServerCall() {
    if (--depth == 0) TheWatchdog().calls.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace velkaro
