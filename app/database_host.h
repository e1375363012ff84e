// velkaro --database-host: the one server a run connects to, so that
// velkaro.service can let its runs reach that server alone.
#pragma once

#include <string>

namespace velkaro {

struct RunEnvironment;

// Prints the name or address of the database server from the settings
// beside the program, "localhost" for a local attach; exit code 0. A
// setting that a run would refuse prints the run's message; exit code 1.
int RunDatabaseHost(const RunEnvironment& environment, const std::string& settingsPath);

}  // namespace velkaro
