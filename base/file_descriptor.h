// A move-only owner of one file descriptor, closed with the object.
#pragma once

#include <string>
#include <utility>

namespace velkaro {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }

    // open(2), retried on EINTR; an empty object with errno set on failure.
    static FileDescriptor Open(const std::string& path, int flags);

    int Get() const noexcept { return fd_; }
    bool IsOpen() const noexcept { return fd_ >= 0; }
    void Close() noexcept;

private:
    int fd_ = -1;
};

}  // namespace velkaro
