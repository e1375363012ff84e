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
    DateSettings dateSettings;
    std::function<std::chrono::year_month_day()> today;
    // Empty: Firebird's batches under COMMIT=BATCH.
    BatchOpener openBatch;
};

// 0 after a completed run (record errors included), 1 after a failure. A
// failure that even the failure path cannot print leaves as an exception.
int Run(const RunEnvironment& environment);

}  // namespace velkaro
