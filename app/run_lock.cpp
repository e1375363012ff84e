/*
 * Opens the folder itself as a descriptor and sorts what can fail by errno: descriptors used up,
 * lock held elsewhere, or a refusal worded with the caller's format.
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

FileDescriptor LockFolder(const std::string& folder, std::u16string_view notLockableFormat) {
    const auto unlockable = [&](int error) {
        return Failure(FormatText(notLockableFormat, {DecodeUtf8OrWindows1252(folder), FileErrorText(error)}));
    };
    FileDescriptor dir = FileDescriptor::Open(folder, O_RDONLY | O_DIRECTORY);
    if (!dir.IsOpen() && (errno == EMFILE || errno == ENFILE)) throw IoFailure(FileErrorText(errno));
    if (!dir.IsOpen()) throw unlockable(errno);
    int result;
    // A signal can interrupt flock with EINTR, which says nothing about the lock, so the call is
    // repeated.
    do {
        result = ::flock(dir.Get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    // Tested before the general refusal, which would otherwise blame the folder for a lock that is
    // merely taken.
    if (result != 0 && errno == EWOULDBLOCK) throw Failure(messages::kAlreadyRunning);
    if (result != 0) throw unlockable(errno);
    return dir;
}

}  // namespace velkaro
