/*
 * Derives the folder from the executable's path, opens it as a directory and takes its lock
 * without waiting. The open descriptor carries the lock to the caller, so dropping the result
 * unlocks at once.
 */
#include "app/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <cerrno>

#include "base/codepage.h"
#include "base/failure.h"
#include "base/io_error_text.h"
#include "base/messages.h"
#include "base/text.h"

namespace velkaro {

FileDescriptor LockInstallation(const std::string& executablePath) {
    const std::size_t slash = executablePath.rfind('/');
    // A slash at index 0 needs its own case, as substr(0, 0) would give an empty path: "/tool"
    // locks "/", "tool" locks ".".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : executablePath.substr(0, slash);
    const auto unlockable = [&folder](int error) {
        return Failure(
            FormatText(messages::kFolderNotLockableFormat, {DecodeUtf8OrWindows1252(folder), FileErrorText(error)}));
    };
    FileDescriptor dir = FileDescriptor::Open(folder, O_RDONLY | O_DIRECTORY);
    if (!dir.IsOpen() && (errno == EMFILE || errno == ENFILE)) throw IoFailure(FileErrorText(errno));
    if (!dir.IsOpen()) throw unlockable(errno);
    int result;
    do {
        // EINTR decides nothing about the lock, so the call is repeated.
        result = ::flock(dir.Get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0 && errno == EWOULDBLOCK) throw Failure(messages::kAlreadyRunning);
    if (result != 0) throw unlockable(errno);
    return dir;
}

}  // namespace velkaro
