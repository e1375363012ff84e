// One run at a time per installation: the settings file is locked (flock,
// exclusive, not waiting) for the whole run, so that a run of the timer and
// one by hand cannot mark and import side by side.
#pragma once

#include <string>

#include "importfile/file_descriptor.h"

namespace velkaro {

// The locked settings file, held until the descriptor is closed; an empty
// descriptor when there is no settings file to lock (the run then ends for
// want of settings). Throws Failure "Import läuft bereits" when another run
// holds the lock. Needs only read access, so it works on a read-only folder.
FileDescriptor LockSettingsFile(const std::string& path);

}  // namespace velkaro
