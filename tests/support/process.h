#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velkaro::test {

// JournalPipe: the pipe, named by JOURNAL_STREAM as systemd names the journal.
enum class StdoutMode { Pipe, DevFull, Closed, ClosedPipe, JournalPipe };

// What to do after some output has arrived.
enum class Watch { Continue, CloseStdout };

struct ProcessOptions {
    std::string workingDirectory;
    // Variables to set (a value) or to remove (nullopt) in the child.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    StdoutMode stdoutMode = StdoutMode::Pipe;
    // Called with everything printed so far whenever more arrives; may act on
    // the child (kill it, stop its server) or stop reading its output.
    std::function<Watch(const std::string& out, pid_t child)> onOutput;
    // The child is killed after this long, and the result says so.
    int timeoutSeconds = 300;
};

struct ProcessResult {
    int exitCode = -1;  // 128 + signal when killed
    std::string out;
    std::string err;
    bool timedOut = false;
    long peakRssKb = 0;
};

inline ProcessOptions WithEnvironment(std::vector<std::pair<std::string, std::optional<std::string>>> environment) {
    ProcessOptions options;
    options.environment = std::move(environment);
    return options;
}

// Runs a program and waits for it, collecting what it printed.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

}  // namespace velkaro::test
