// What identifies one state of a file's content: which file it is, its size,
// its last-write time, and its last change time, which no one can set back
// (touch -r restores the write time only).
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
    std::int64_t ctimeSeconds = 0;
    std::int64_t ctimeNanoseconds = 0;
    std::uint64_t links = 0;
    // Only a regular file has a content to compare; a FIFO or a device has not.
    bool regular = false;
};

inline FileStamp StampOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev),
            static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec),
            static_cast<std::int64_t>(info.st_mtim.tv_nsec),
            static_cast<std::int64_t>(info.st_ctim.tv_sec),
            static_cast<std::int64_t>(info.st_ctim.tv_nsec),
            static_cast<std::uint64_t>(info.st_nlink),
            S_ISREG(info.st_mode)};
}

// Whether the content may have changed from one stamp to the other. A
// change time that moved with the number of links is the file's name
// going (an export renamed over it, or deleted), which leaves the open
// file's content as it was; the write time and size still tell then.
inline bool ContentMayDiffer(const FileStamp& before, const FileStamp& now) {
    if (before.device != now.device || before.inode != now.inode || before.size != now.size ||
        before.mtimeSeconds != now.mtimeSeconds || before.mtimeNanoseconds != now.mtimeNanoseconds) {
        return true;
    }
    const bool ctimeMoved = before.ctimeSeconds != now.ctimeSeconds || before.ctimeNanoseconds != now.ctimeNanoseconds;
    return ctimeMoved && before.links == now.links;
}

}  // namespace velkaro
