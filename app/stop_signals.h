// SIGTERM, SIGINT and SIGHUP end the run wherever it is: reading, waiting
// for the server, between records. They are blocked in every thread and taken
// by one thread of their own with sigwait, so that no handler of the client
// library (which installs some for these signals) gets them first.
#pragma once

namespace velkaro {

class Console;

// Call before any thread exists: threads inherit the blocked set.
void BlockStopSignals();

// On a stop signal: one line through the console (standard error when even
// that fails), then the process ends with exit code 1. What the server has
// committed stays; nothing after the signal runs, the import date included.
void WatchStopSignals(Console& console);

}  // namespace velkaro
