#include "base/resource_limits.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <cstddef>

#include "base/messages.h"

namespace velkaro {

bool HasMemoryForAThread() {
    constexpr std::size_t kUnlimitedStack = std::size_t{8} << 20;
    // What a thread's first allocation reserves besides its stack (the C
    // library's arena of 64 MiB), and more than the client library's load
    // maps at once. Probed with the stack alone, a refusal could fall in
    // between and read as the process limit or a missing library, as it
    // did depending on which threads had reserved an arena.
    constexpr std::size_t kArena = std::size_t{64} << 20;
    rlimit stack{};
    const bool bounded = getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY && stack.rlim_cur > 0;
    const std::size_t bytes = (bounded ? static_cast<std::size_t>(stack.rlim_cur) : kUnlimitedStack) + kArena;
    // Mapped as a thread's stack is, and never touched: it costs no memory.
    void* probe = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (probe == MAP_FAILED) return false;
    munmap(probe, bytes);
    return true;
}

std::u16string_view ThreadRefusalText() {
    return HasMemoryForAThread() ? messages::kThreadRefused : messages::kThreadNoMemory;
}

}  // namespace velkaro
