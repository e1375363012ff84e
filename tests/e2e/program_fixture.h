// Runs the built program as a user would: a copy of the executable in a
// folder of its own with its settings file beside it, a working folder for
// import files, and exact stdout bytes and exit code back.
#pragma once

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace velkaro::test {

// The offset the tests' local time zone has: CET in winter, CEST in summer.
inline constexpr char kTimeZone[] = "CET-1CEST,M3.5.0,M10.5.0/3";

// Today's date (yyyy-mm-dd) as the program run by ProgramFolder sees it: in
// its time zone, whatever the test's own is.
inline std::string TodayInProgramZone() {
    const char* own = std::getenv("TZ");
    const std::optional<std::string> saved = own ? std::optional<std::string>(own) : std::nullopt;
    setenv("TZ", kTimeZone, 1);
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (saved) {
        setenv("TZ", saved->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    char text[11];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

class ProgramFolder {
public:
    ProgramFolder() {
        std::filesystem::create_directories(BinDir());
        std::filesystem::create_directories(WorkDir());
        std::filesystem::copy_file(VELKARO_BINARY, Executable());
    }
    std::string BinDir() const { return dir_.File("bin"); }
    std::string WorkDir() const { return dir_.File("work"); }
    std::string Executable() const { return BinDir() + "/velkaro"; }
    const TempDir& Root() const { return dir_; }

    void WriteIni(const std::string& bytes) const { dir_.Write("bin/velkaro.ini", bytes); }
    std::string WriteImport(const std::string& bytes, const std::string& name = "import.txt") const {
        return dir_.Write("work/" + name, bytes);
    }

    // German dates and a fixed time zone, the database password from the
    // private server (when the test has one).
    ProcessResult Run(const std::vector<std::string>& args = {}, ProcessOptions options = {},
                      const std::string& executable = "") const {
        std::vector<std::string> argv{executable.empty() ? Executable() : executable};
        argv.insert(argv.end(), args.begin(), args.end());
        if (options.workingDirectory.empty()) options.workingDirectory = WorkDir();
        options.environment.insert(
            options.environment.begin(),
            {{"LC_ALL", std::nullopt}, {"LANG", std::nullopt}, {"LC_TIME", "de_DE.UTF-8"}, {"TZ", kTimeZone}});
        return RunProcess(argv, options);
    }

private:
    TempDir dir_;
};

}  // namespace velkaro::test
