#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <langinfo.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/console.h"
#include "app/run.h"

namespace {

std::string ExecutablePath() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    path.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return path;
}

std::chrono::year_month_day Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::chrono::year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // A closed pipe must show as EPIPE at the write, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        velkaro::FdConsole console(STDOUT_FILENO);
        velkaro::RunEnvironment env;
        env.arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
        env.console = &console;
        env.executablePath = ExecutablePath();
        env.password = std::getenv("ISC_PASSWORD");
        env.dateSettings = velkaro::DateSettingsFromFormat(nl_langinfo(D_FMT));
        env.today = Today;
        return velkaro::Run(env);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "velkaro: %s\n", failure.what());
    } catch (...) {
        std::fprintf(stderr, "velkaro: unknown failure\n");
    }
    return 1;
}
