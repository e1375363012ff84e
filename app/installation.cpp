/*
 * Derives the settings path and lock folder of a run from the executable's path and the command
 * line, and builds the tags that identify an installation and its lock. PlaceOf leads: it judges
 * the instance name, has RealSettingsFolder follow the settings link, and passes both to PlaceFor,
 * which puts the paths together. The tag builders are plain string work; MachineId and BootId read
 * identities in the form those tags take.
 */
#include "app/installation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "app/command_line.h"
#include "app/settings.h"
#include "base/codepage.h"
#include "base/failure.h"
#include "base/file_descriptor.h"
#include "base/messages.h"
#include "base/text.h"

namespace velkaro {
namespace {

// "velkaro.ini" gives ".", "/velkaro.ini" gives "/" and "/etc/velkaro/velkaro.ini" gives
// "/etc/velkaro".
std::string FolderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string_view NameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// realpath(3), or nothing when the path or a part of it does not exist.
std::optional<std::string> RealPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return std::nullopt;
    return std::string(real.get());
}

// The first line of a small file, or empty.
std::string FirstLineOf(const char* path) {
    const FileDescriptor file = FileDescriptor::Open(path, O_RDONLY | O_CLOEXEC);
    if (!file.IsOpen()) return {};
    char buffer[128];
    const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
    if (n <= 0) return {};
    std::string line(buffer, static_cast<std::size_t>(n));
    line.resize(std::min(line.find('\n'), line.size()));
    return line;
}

// 32 hexadecimal digits, in lower case, or empty.
std::string Hex128(std::string_view text) {
    std::string digits;
    for (const char c : text) {
        if (c == '-') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
        digits += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // A dashed UUID of 36 characters passes as its 32 digits; a shorter or longer identity counts
    // as none.
    return digits.size() == 32 ? digits : std::string();
}

}  // namespace

void CheckInstanceName(std::string_view name) {
    // Neither '/' nor '.' is allowed, so the name stays one folder level when PlaceFor joins it to
    // a path.
    const bool allowed = std::all_of(
        name.begin(), name.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
    // all_of holds for an empty name, so emptiness is tested before front() is called.
    if (allowed && !name.empty() && name.size() <= kMaxInstanceName && name.front() != '-') return;
    throw Failure(FormatText(messages::kBadInstanceFormat, {DecodeUtf8OrWindows1252(name)}));
}

InstallationPlace PlaceFor(std::string_view executablePath, std::string_view settingsFolder,
                           const std::string& instance) {
    const std::string settingsPath = SettingsPathFor(executablePath);
    if (instance.empty()) return {settingsPath, FolderOf(executablePath), {}};
    // The root folder is dropped to avoid a double slash: "/" and "north" give "/north", while
    // "/etc/velkaro" and "north" give "/etc/velkaro/north".
    const std::string folder = (settingsFolder == "/" ? std::string() : std::string(settingsFolder)) + "/" + instance;
    return {folder + "/" + std::string(NameOf(settingsPath)), folder, instance};
}

std::string RealSettingsFolder(const std::string& settingsPath) {
    std::string own = FolderOf(settingsPath);
    struct stat link {};
    if (::lstat(settingsPath.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return own;
    if (std::optional<std::string> real = RealPath(settingsPath)) return FolderOf(*real);
    // A link to settings not made yet still says where they belong.
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(settingsPath.c_str(), target.data(), target.size());
    if (n <= 0) return own;
    target.resize(static_cast<std::size_t>(n));
    // A relative target counts from the link's folder: "../x/velkaro.ini" in "/usr/lib" becomes
    // "/usr/lib/../x/velkaro.ini". Below, its folder alone is resolved, as realpath has already
    // failed for the whole path.
    if (target.front() != '/') target = own + "/" + target;
    std::optional<std::string> folder = RealPath(FolderOf(target));
    return folder ? *std::move(folder) : own;
}

InstallationPlace PlaceOf(const std::string& executablePath, const CommandLine& line) {
    if (line.instanceRepeated) throw Failure(messages::kInstanceTwice);
    // Without an instance PlaceFor ignores the settings folder, so the link is not followed.
    if (!line.instance) return PlaceFor(executablePath, {}, {});
    CheckInstanceName(*line.instance);
    return PlaceFor(executablePath, RealSettingsFolder(SettingsPathFor(executablePath)), *line.instance);
}

std::string InstallationTag(std::string_view machineId, std::string_view programFolder, std::string_view instance) {
    std::string tag = std::string(machineId) + ":" + std::string(programFolder);
    if (!instance.empty()) tag += ":" + std::string(instance);
    return tag;
}

std::string LockTag(std::string_view bootId, dev_t device, ino_t inode) {
    if (bootId.empty()) return {};
    return std::string(bootId) + ":" + std::to_string(device) + ":" + std::to_string(inode);
}

std::string MachineId() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        // A file whose first line is not 32 hexadecimal digits, such as "uninitialized", is passed
        // over for the next.
        std::string id = Hex128(FirstLineOf(path));
        if (!id.empty()) return id;
    }
    return {};
}

std::string BootId(const char* environmentBootId) {
    std::string id = Hex128(FirstLineOf("/proc/sys/kernel/random/boot_id"));
    // Both sources go through Hex128, so the kernel's dashed form and systemd's undashed one give
    // the same text and lock tags stay comparable.
    if (id.empty() && environmentBootId != nullptr) id = Hex128(environmentBootId);
    return id;
}

}  // namespace velkaro
