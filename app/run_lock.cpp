#include "app/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <cerrno>

#include "importfile/failure.h"
#include "importfile/messages.h"

namespace velkaro {

FileDescriptor LockSettingsFile(const std::string& path) {
    // Not waiting for a FIFO's writer: the settings reader treats it as empty.
    FileDescriptor file = FileDescriptor::Open(path, O_RDONLY | O_NONBLOCK);
    if (!file.IsOpen()) return file;
    int result;
    do {
        result = ::flock(file.Get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0 && errno == EWOULDBLOCK) throw Failure(messages::kAlreadyRunning);
    // Any other refusal (a file system without locks) leaves the run unlocked
    // rather than stopping every run of the installation.
    return file;
}

}  // namespace velkaro
