// What identifies one state of a file's content: which file it is, its size
// and its last-write time. Two stamps that differ mean the file changed.
#pragma once

#include <sys/stat.h>
#include <cstdint>

namespace velkaro {

struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    std::int64_t mtimeNanoseconds = 0;
    // Only a regular file has a content to compare; a FIFO or a device has not.
    bool regular = false;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

inline FileStamp StampOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev),         static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size),         static_cast<std::int64_t>(info.st_mtim.tv_sec),
            static_cast<std::int64_t>(info.st_mtim.tv_nsec), S_ISREG(info.st_mode)};
}

}  // namespace velkaro
