/*
 * Opens and closes the descriptor; O_CLOEXEC keeps it from programs started by exec.
 */
#include "base/file_descriptor.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace velkaro {

FileDescriptor FileDescriptor::Open(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return FileDescriptor(fd);
}

void FileDescriptor::Close() noexcept {
    if (fd_ >= 0) ::close(fd_);
    // Makes a second Close harmless; the number may by then belong to another file.
    fd_ = -1;
}

}  // namespace velkaro
