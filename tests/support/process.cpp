/*
 * Runs a program as a child process and gathers what it prints, its exit code and its peak memory.
 * The parent makes two pipes and forks; the child rearranges its descriptors and becomes the
 * program, while the parent polls both read ends into the result. The child is waited for only
 * after the reading has ended, because a program that fills a pipe nobody empties would never
 * exit.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace velkaro::test {
namespace {

// One read per call is enough: poll has announced the descriptor, and bytes beyond 64 KiB are
// reported by the next poll. An interrupted read leaves the stream open; end of file or another
// error ends it.
void ReadAvailable(int fd, std::string& into, bool& open) {
    char chunk[65536];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
        into.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
        open = false;
    }
}

}  // namespace

namespace {

// In the child, between fork and exec: working folder, environment and the
// standard descriptors as asked. Never returns.
[[noreturn]] void ExecChild(const std::vector<std::string>& argv, const ProcessOptions& options, int out, int err) {
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : options.environment) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    // An ignored signal stays ignored across exec, so the default is put back in case the test
    // process ignores SIGPIPE.
    signal(SIGPIPE, SIG_DFL);
    dup2(err, 2);
    switch (options.stdoutMode) {
        case StdoutMode::Pipe:
            dup2(out, 1);
            break;
        case StdoutMode::JournalPipe: {
            dup2(out, 1);
            // Device and inode are taken from descriptor 1 after the dup2, so they name the pipe
            // itself: device 14 and inode 5021 give "14:5021". Set after the loop above, this
            // replaces a JOURNAL_STREAM from the options.
            struct stat info {};
            if (fstat(1, &info) != 0) _exit(126);
            setenv("JOURNAL_STREAM", (std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino)).c_str(), 1);
            break;
        }
        case StdoutMode::DevFull: {
            const int full = open("/dev/full", O_WRONLY);
            dup2(full, 1);
            close(full);
            break;
        }
        case StdoutMode::Closed:
            close(1);
            break;
        case StdoutMode::ClosedPipe: {
            int p[2];
            if (pipe(p) != 0) _exit(126);
            // With the only read end gone, the program's first write to standard output meets a
            // broken pipe.
            close(p[0]);
            dup2(p[1], 1);
            close(p[1]);
            break;
        }
    }
    close(out);  // the program gets them as 1 and 2 only
    close(err);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Reads both pipes until they close or the time is up, calling onOutput as
// standard output grows. Closes what it read from.
void Collect(pid_t pid, const ProcessOptions& options, int out, int err, ProcessResult& result) {
    bool outOpen = true;
    bool errOpen = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    while (outOpen || errOpen) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            result.timedOut = true;
            break;
        }
        // poll skips a negative descriptor, so a finished stream cannot wake the loop again.
        pollfd fds[2] = {{outOpen ? out : -1, POLLIN, 0}, {errOpen ? err : -1, POLLIN, 0}};
        if (poll(fds, 2, static_cast<int>(left.count())) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (outOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const std::size_t before = result.out.size();
            ReadAvailable(out, result.out, outOpen);
            if (options.onOutput && result.out.size() != before &&
                options.onOutput(result.out, pid) == Watch::CloseStdout) {
                close(out);
                // Marks the descriptor as closed already, so that the end of the function does not
                // close it twice.
                out = -1;
                outOpen = false;
            }
        }
        if (errOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) ReadAvailable(err, result.err, errOpen);
    }
    if (out >= 0) close(out);
    close(err);
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(out[0]);
        close(err[0]);
        ExecChild(argv, options, out[1], err[1]);
    }
    // The parent must give up its write ends, or the pipes would never report end of file.
    close(out[1]);
    close(err[1]);
    ProcessResult result;
    Collect(pid, options, out[0], err[0], result);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.peakRssKb = usage.ru_maxrss;
    // SIGKILL is 9, so a program killed at the deadline gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace velkaro::test
