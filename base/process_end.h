// For a thread that must do nothing more while another one ends the
// process: it waits for that end, doing nothing.
#pragma once

#include <chrono>
#include <thread>

namespace velkaro {

[[noreturn]] inline void AwaitProcessEnd() {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace velkaro
