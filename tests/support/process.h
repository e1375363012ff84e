#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velkaro::test {

enum class StdoutMode { Pipe, DevFull, Closed, ClosedPipe };

struct ProcessOptions {
    std::string workingDirectory;
    // Variables to set (a value) or to remove (nullopt) in the child.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    StdoutMode stdoutMode = StdoutMode::Pipe;
};

struct ProcessResult {
    int exitCode = -1;  // 128 + signal when killed
    std::string out;
    std::string err;
};

// Runs a program and waits for it, collecting what it printed.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

}  // namespace velkaro::test
