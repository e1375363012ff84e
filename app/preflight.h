// velkaro --check: everything a run does up to its first write, and no
// write anywhere. The settings, the database's contract and the export read
// through are reported on the console; the exit code says whether an import
// would run through and store its date.
#pragma once

#include <string>

namespace velkaro {

struct RunEnvironment;

// 0 when nothing stands in an import's way, else 1; each cause is a line
// "FEHLER: ...". Bounded like a run: TIMEOUT applies to every server call.
int RunPreflight(const RunEnvironment& environment, const std::string& settingsPath);

}  // namespace velkaro
