#include "app/run_end.h"

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include "app/console.h"
#include "base/messages.h"
#include "database/call_timeout.h"

namespace velkaro {
namespace {

// Stop signals and the call timeout promise an end within two seconds; a
// server call on its way gets 0.4 s to return, and the console waits up to
// one second for a line in progress.
constexpr auto kLineBound = std::chrono::milliseconds(1500);
constexpr auto kCallBound = std::chrono::milliseconds(400);

std::atomic<bool> importComplete{false};
std::atomic<bool> importDateSent{false};

}  // namespace

void MarkImportComplete() { importComplete = true; }

void MarkImportDateSent() { importDateSent = true; }

std::u16string EndLine(std::u16string_view failure, bool refused) {
    std::u16string line(failure);
    if (importDateSent && !importComplete && !refused) line += u"\n" + std::u16string(messages::kImportDateMayBeStored);
    return line;
}

void EndRunFromOutside(Console& console, std::u16string_view line) {
    if (importComplete) _exit(0);
    try {
        std::thread([] {
            std::this_thread::sleep_for(kLineBound);
            _exit(1);
        }).detach();
    } catch (const std::exception&) {
        // No thread for the bound: the line is still worth trying.
    }
    // Nothing of the run follows the line: no server call starts from here,
    // so nothing is committed after it but what the server still holds.
    StopServerCalls(kCallBound);
    if (importComplete) _exit(0);
    try {
        console.WriteLastLine(EndLine(line), LineLevel::Error);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "velkaro: %s\n", failure.what());
    }
    // Ends the process with the run where it is: the server keeps what was
    // committed and drops the rest with the connection.
    _exit(1);
}

}  // namespace velkaro
