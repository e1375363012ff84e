// Which limit refused the process a resource. The system answers a refused
// thread with EAGAIN whether the limit of processes and threads (ulimit -u,
// TasksMax) or the address space (ulimit -v, LimitAS) was reached, and a
// refused library load with no errno at all; the message must name the one
// to raise.
#pragma once

#include <string_view>

namespace velkaro {

// Whether the process can still map as much memory as a new thread takes:
// its stack (the stack limit, ulimit -s; 8 MiB when it is unlimited) and the
// arena its first allocation reserves.
bool HasMemoryForAThread();

// The message for a thread the system refused: the memory one when no
// stack would fit, else the process limit's.
std::u16string_view ThreadRefusalText();

}  // namespace velkaro
