// One run at a time per installation: the folder that holds the real program
// is locked (flock, exclusive, not waiting) for the whole run, so that a run
// of the timer and one by hand cannot mark and import side by side. The
// folder, not the settings file: editors, sed -i, configuration management
// and package upgrades replace the settings file by renaming, which would
// hand the next run a fresh, unlocked file.
#pragma once

#include <string>

#include "base/file_descriptor.h"

namespace velkaro {

// The locked folder of executablePath, held until the descriptor is closed.
// Throws Failure "Import läuft bereits" when another run holds the lock, and
// IoFailure when no descriptor is left. Needs only read access, so it works
// on a read-only file system; a folder that cannot be opened or locked at
// all leaves the run unlocked rather than stopping every run.
FileDescriptor LockInstallation(const std::string& executablePath);

}  // namespace velkaro
