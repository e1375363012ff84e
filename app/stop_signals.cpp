#include "app/stop_signals.h"

#include <pthread.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <thread>

#include "app/console.h"
#include "importfile/failure.h"
#include "importfile/messages.h"
#include "importfile/text.h"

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

[[noreturn]] void Stop(Console& console, int signal) {
    const std::u16string message = FormatText(messages::kStoppedBySignalFormat, {std::u16string(SignalName(signal))});
    try {
        console.WriteLine(message);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "velkaro: %s\n", failure.what());
    }
    // Ends the process with the run where it is: the server keeps what was
    // committed and drops the rest with the connection.
    _exit(1);
}

}  // namespace

void BlockStopSignals() {
    const sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void WatchStopSignals(Console& console) {
    std::thread([&console] {
        const sigset_t set = StopSignals();
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) == 0) Stop(console, signal);
        }
    }).detach();
}

}  // namespace velkaro
