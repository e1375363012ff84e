// One run at a time per installation: the folder that holds the real program
// (or an instance's folder) is locked (flock, exclusive, not waiting) for the whole run, so that a run
// of the timer and one by hand cannot mark and import side by side. The
// folder, not the settings file: editors, sed -i, configuration management
// and package upgrades replace the settings file by renaming, which would
// hand the next run a fresh, unlocked file.
#pragma once

#include <string>
#include <string_view>

#include "base/file_descriptor.h"

namespace velkaro {

// The locked folder, held until the descriptor is closed. Throws Failure
// "Import läuft bereits" when another run holds the lock, IoFailure when no
// descriptor is left, and Failure of notLockableFormat (folder, reason) when
// the folder cannot be opened or locked for any other reason: a run without
// its lock could overlap with the next one. Needs only read access to the
// folder, so it works on a read-only file system.
FileDescriptor LockFolder(const std::string& folder, std::u16string_view notLockableFormat);

}  // namespace velkaro
