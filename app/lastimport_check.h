// velkaro --lastimport: the age of EINSTELLUNGEN.LASTIMPORT as a
// monitoring plugin reports it (one line, performance data, exit codes
// 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN), from the settings of this
// installation, as a user of its own and bounded in time.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace velkaro {

struct RunEnvironment;

struct LastImportRequest {
    enum class Kind { Check, Help, Version };
    Kind kind = Kind::Check;
    int warnHours = 26;
    int critHours = 50;
    int timeoutSeconds = 10;
};

// At most this long by default, as the plugin guidelines ask.
inline constexpr int kMaxDefaultTimeout = 30;

// The arguments after --lastimport: -w/--warning HOURS, -c/--critical
// HOURS, -t/--timeout SECONDS, -h/--help, -V/--version. Throws Failure
// with the reason for anything else (an unknown option, a value that is no
// whole number, a warning above the critical limit).
LastImportRequest ParseLastImportArguments(const std::vector<std::string>& arguments);

struct PluginVerdict {
    int exitCode = 3;
    std::string line;
};

// age: how long ago the last import was (negative: in the future); nullopt
// when none was ever stored.
PluginVerdict JudgeLastImport(std::optional<std::chrono::seconds> age, const LastImportRequest& request);

// arguments: those after --lastimport. The plugin's exit code; its one
// line (and the usage after a bad argument) goes to standard output in
// ASCII with LF.
int RunLastImportCheck(const RunEnvironment& environment, const std::vector<std::string>& arguments,
                       const std::string& settingsPath);

// The plugin's answer to a command line that names no settings (a bad
// --instance): its UNKNOWN line, and the exit code 3.
int ReportLastImportUnknown(std::u16string_view reason);

}  // namespace velkaro
