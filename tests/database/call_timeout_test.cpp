// The watchdog of server calls: a call of one server call ends the process
// past TIMEOUT; a batch of n calls, one call to the client library, may
// take n times TIMEOUT, as its calls could one at a time. Each case runs in
// a child process, since the watchdog ends its process.
#include "database/call_timeout.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace velkaro {
namespace {

using namespace std::chrono_literals;

// The child's exit code tells the bound passed and of how many calls.
[[noreturn]] void RunCalls(std::size_t batchCalls, std::chrono::milliseconds batchTakes, std::size_t thenCalls) {
    SetCallTimeout(1s, [](std::chrono::seconds bound, std::size_t calls) {
        _exit(static_cast<int>(calls * 10 + static_cast<std::size_t>(bound.count())));
    });
    {
        const ServerCall batch(batchCalls);
        std::this_thread::sleep_for(batchTakes);
    }
    {
        const ServerCall next(thenCalls);
        std::this_thread::sleep_for(20s);
    }
    _exit(0);
}

TEST(CallTimeout, ABatchOfNCallsMayTakeNTimesTheLimit) {
    // Three calls in 1.5 s pass; the next call of one is ended after 1 s.
    EXPECT_EXIT(RunCalls(3, 1500ms, 1), ::testing::ExitedWithCode(11), "");
    // A batch of two that takes longer than 2 s is ended at 2 s.
    EXPECT_EXIT(RunCalls(1, 0ms, 2), ::testing::ExitedWithCode(22), "");
}

}  // namespace
}  // namespace velkaro
