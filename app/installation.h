// Where a run's settings and lock are, and how its attachments are told
// apart from every other installation's. Without --instance the settings
// file beside the executable and the program's folder; with --instance NAME
// a folder NAME beside the installation's real settings file (for the
// package /etc/velkaro/NAME, since /usr/lib/velkaro/velkaro.ini links to
// /etc/velkaro), holding that instance's settings file under the same name.
// The instance's folder is its lock, for the reason the program's folder is
// one: a folder is never replaced by renaming, a settings file often is.
#pragma once

#include <sys/types.h>
#include <optional>
#include <string>
#include <string_view>

namespace velkaro {

struct CommandLine;

inline constexpr std::size_t kMaxInstanceName = 32;

struct InstallationPlace {
    std::string settingsPath;
    // Locked (flock) for the whole import.
    std::string lockFolder;
    // Empty for the installation itself.
    std::string instance;
};

// A name of a-z, 0-9 and '-', 1 to 32 characters, not beginning with '-':
// it becomes a folder, a unit's instance and a database tag. Throws Failure
// "Ungültiger Name der Instanz: ..." otherwise.
void CheckInstanceName(std::string_view name);

// settingsFolder: the folder that really holds the settings file beside the
// executable (RealSettingsFolder).
InstallationPlace PlaceFor(std::string_view executablePath, std::string_view settingsFolder,
                           const std::string& instance);

// The folder of settingsPath once its symbolic links are followed; the
// folder of settingsPath itself when it is no link, is missing or its link
// leads nowhere that exists.
std::string RealSettingsFolder(const std::string& settingsPath);

// The place the command line names; throws Failure for a bad or repeated
// --instance.
InstallationPlace PlaceOf(const std::string& executablePath, const CommandLine& line);

// The installation's name in the database: the machine's identity (its
// machine-id, which a copied VM or another container does not share with
// its original as it may the host name), the program's folder, and the
// instance's name where there is one.
std::string InstallationTag(std::string_view machineId, std::string_view programFolder, std::string_view instance);

// The proof a run leaves on its attachment that it holds the lock: the boot
// (the running kernel, shared by every namespace and container on it) and
// the locked folder's device and inode. An attachment that carries the tag
// of the lock a run now holds belongs to a run that has ended; one of
// another machine, boot or folder never does. Empty without a boot
// identity: then nothing is proven, and nothing is ended.
std::string LockTag(std::string_view bootId, dev_t device, ino_t inode);

// /etc/machine-id (or D-Bus's copy); empty when neither can be read.
std::string MachineId();
// The kernel's boot_id; where /proc/sys is hidden (ProcSubset=pid), the
// environment's VELKARO_BOOT_ID, which the units set from systemd's %b.
// Dashes and letter case dropped; empty when there is none.
std::string BootId(const char* environmentBootId);

}  // namespace velkaro
