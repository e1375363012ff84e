#include "app/stop_signals.h"

#include <pthread.h>
#include <csignal>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/console.h"
#include "app/run_end.h"
#include "base/failure.h"
#include "base/messages.h"
#include "base/resource_limits.h"
#include "base/text.h"

namespace velkaro {
namespace {

// Every signal whose default action ends the process without a core file
// the program would leave without its line; SIGQUIT too, whose core the
// program does not make (it is not dumpable).
struct StopSignal {
    int number;
    std::u16string_view name;
};
constexpr StopSignal kStopSignals[] = {
    {SIGTERM, u"SIGTERM"}, {SIGINT, u"SIGINT"},   {SIGHUP, u"SIGHUP"},   {SIGQUIT, u"SIGQUIT"},
    {SIGUSR1, u"SIGUSR1"}, {SIGUSR2, u"SIGUSR2"}, {SIGALRM, u"SIGALRM"},
};

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const StopSignal& s : kStopSignals) sigaddset(&set, s.number);
    return set;
}

std::u16string_view SignalName(int signal) {
    for (const StopSignal& s : kStopSignals) {
        if (s.number == signal) return s.name;
    }
    return u"?";
}

// The console a signal is reported on, null once the watch has ended. The
// mutex keeps the console from going while a signal is being reported.
std::mutex watchMutex;
Console* watchedConsole = nullptr;
void (*endWith)(std::u16string_view) = nullptr;

[[noreturn]] void Stop(Console& console, int signal) {
    EndRunFromOutside(console, FormatText(messages::kStoppedBySignalFormat, {std::u16string(SignalName(signal))}));
}

}  // namespace

void BlockStopSignals() {
    const sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void EndStopSignalsWith(void (*end)(std::u16string_view signalName)) {
    const std::lock_guard lock(watchMutex);
    endWith = end;
}

StopSignalWatch::StopSignalWatch(Console& console) {
    {
        const std::lock_guard lock(watchMutex);
        watchedConsole = &console;
    }
    try {
        std::thread([] {
            const sigset_t set = StopSignals();
            for (;;) {
                int signal = 0;
                if (sigwait(&set, &signal) != 0) continue;
                const std::lock_guard lock(watchMutex);
                if (endWith != nullptr && watchedConsole != nullptr) endWith(SignalName(signal));
                if (watchedConsole != nullptr) Stop(*watchedConsole, signal);
            }
        }).detach();
    } catch (const std::system_error&) {
        const std::lock_guard lock(watchMutex);
        watchedConsole = nullptr;
        throw Failure(ThreadRefusalText());
    }
}

StopSignalWatch::~StopSignalWatch() {
    const std::lock_guard lock(watchMutex);
    watchedConsole = nullptr;
}

}  // namespace velkaro
