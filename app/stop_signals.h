// The stop signals (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2 and
// SIGALRM: every signal that would otherwise end the process without its
// line) end the run wherever it is: reading, waiting for the server, between
// records. They are blocked in every thread and taken by one thread of their
// own with sigwait, so that no handler of the client library (which installs
// some for these signals) gets them first.
#pragma once

#include <string_view>

namespace velkaro {

class Console;

// Call before any thread exists: threads inherit the blocked set.
void BlockStopSignals();

// From now on a stop signal calls end with the signal's name instead of
// printing the run's line: for a mode whose output follows rules of its own.
// end must not return.
void EndStopSignalsWith(void (*end)(std::u16string_view signalName));

// While it lives, a stop signal prints one line through the console
// (standard error when even that fails) and ends the process with exit code
// 1, within two seconds whatever the output does (run_end.h). What the
// server has committed stays; nothing after the signal runs, the import date
// included; a signal after the import pass has returned ends the run as
// done. Once it is gone (the run has ended and the console
// is about to go), stop signals are ignored and the exit code stands.
class StopSignalWatch {
public:
    explicit StopSignalWatch(Console& console);
    ~StopSignalWatch();
    StopSignalWatch(const StopSignalWatch&) = delete;
    StopSignalWatch& operator=(const StopSignalWatch&) = delete;
};

}  // namespace velkaro
