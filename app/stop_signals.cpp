#include "app/stop_signals.h"

#include <pthread.h>
#include <csignal>
#include <mutex>
#include <thread>

#include "app/console.h"
#include "app/run_end.h"
#include "base/messages.h"
#include "base/text.h"

namespace velkaro {
namespace {

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

std::u16string_view SignalName(int signal) {
    switch (signal) {
        case SIGTERM:
            return u"SIGTERM";
        case SIGINT:
            return u"SIGINT";
        case SIGHUP:
            return u"SIGHUP";
    }
    return u"?";
}

// The console a signal is reported on, null once the watch has ended. The
// mutex keeps the console from going while a signal is being reported.
std::mutex watchMutex;
Console* watchedConsole = nullptr;

[[noreturn]] void Stop(Console& console, int signal) {
    EndRunFromOutside(console, FormatText(messages::kStoppedBySignalFormat, {std::u16string(SignalName(signal))}));
}

}  // namespace

void BlockStopSignals() {
    const sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopSignalWatch::StopSignalWatch(Console& console) {
    {
        const std::lock_guard lock(watchMutex);
        watchedConsole = &console;
    }
    std::thread([] {
        const sigset_t set = StopSignals();
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0) continue;
            const std::lock_guard lock(watchMutex);
            if (watchedConsole != nullptr) Stop(*watchedConsole, signal);
        }
    }).detach();
}

StopSignalWatch::~StopSignalWatch() {
    const std::lock_guard lock(watchMutex);
    watchedConsole = nullptr;
}

}  // namespace velkaro
