// One run of the program, from the command line to the exit code. It takes
// everything it touches from outside as a parameter, so tests can drive it.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "importfile/date_reading.h"
#include "importpass/import_pass.h"

namespace velkaro {

class Console;

struct RunEnvironment {
    std::vector<std::string> arguments;  // without the program's own name
    Console* console = nullptr;
    std::string executablePath;
    const char* password = nullptr;  // ISC_PASSWORD, null when unset
    const char* user = nullptr;      // ISC_USER: only --lastimport logs in as another than SYSDBA
    const char* bootId = nullptr;    // VELKARO_BOOT_ID, where /proc/sys is hidden
    DateSettings dateSettings;
    std::function<std::chrono::year_month_day()> today;
    // Empty: Firebird's batches under COMMIT=BATCH.
    BatchOpener openBatch;
};

// The mode the command line names (command_line.h), with its exit code:
// the import's 0 after a completed run (record errors included) and 1
// after a failure, --help's and --version's 0, --check's and
// --database-host's 0 or 1, --lastimport's 0 to 3. A failure that even the failure path cannot print leaves as an
// exception.
int Run(const RunEnvironment& environment);

}  // namespace velkaro
