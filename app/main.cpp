#include <fcntl.h>
#include <langinfo.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/run.h"
#include "app/stop_signals.h"
#include "base/failure.h"

namespace {

std::string ExecutablePath() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    path.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return path;
}

// Asked for every line with a vehicle; the local date changes only with the
// second, so the conversion runs once a second at most.
std::chrono::year_month_day Today() {
    static std::time_t last = -1;
    static std::chrono::year_month_day today;
    const std::time_t now = std::time(nullptr);
    if (now != last) {
        std::tm local{};
        localtime_r(&now, &local);
        today = std::chrono::year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday;
        last = now;
    }
    return today;
}

// A standard descriptor closed at start gets /dev/null, so that no file or
// socket of the program can become fd 1 and receive its lines. Returns
// whether fd 1 was open.
bool OccupyClosedStandardDescriptors() {
    bool stdoutOpen = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        if (fd == STDOUT_FILENO) stdoutOpen = false;
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
    return stdoutOpen;
}

// A locale variable naming a locale that is not installed makes the whole
// fail; the categories the program uses then count one by one.
void SetLocaleFromEnvironment() {
    if (std::setlocale(LC_ALL, "") != nullptr) return;
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_TIME, "");
}

}  // namespace

int main(int argc, char** argv) {
    // The process holds the database password: no core file, and no
    // /proc/PID/environ for other processes of the same user.
    prctl(PR_SET_DUMPABLE, 0);
    const bool stdoutOpen = OccupyClosedStandardDescriptors();
    velkaro::BlockStopSignals();
    // A closed pipe must show as EPIPE at the write, and a write past a
    // file-size limit as EFBIG ("E/A-Fehler 27"), not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    SetLocaleFromEnvironment();
    try {
        velkaro::FdConsole console(STDOUT_FILENO, std::getenv("JOURNAL_STREAM"), stdoutOpen);
        std::optional<velkaro::StopSignalWatch> watch;  // ends before the console does
        try {
            watch.emplace(console);
        } catch (const velkaro::Failure& failure) {
            console.WriteLine(failure.Message(), velkaro::LineLevel::Error);
            return 1;
        }
        velkaro::RunEnvironment env;
        env.arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
        env.console = &console;
        env.executablePath = ExecutablePath();
        env.password = std::getenv("ISC_PASSWORD");
        env.user = std::getenv("ISC_USER");
        env.bootId = std::getenv("VELKARO_BOOT_ID");
        env.dateSettings = velkaro::DateSettingsForLocale(std::setlocale(LC_TIME, nullptr), nl_langinfo(D_FMT));
        env.today = Today;
        return velkaro::Run(env);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "velkaro: %s\n", failure.what());
    } catch (...) {
        std::fprintf(stderr, "velkaro: unknown failure\n");
    }
    return 1;
}
