#include "base/file_stamp.h"

#include <gtest/gtest.h>

#include <functional>

namespace velkaro {
namespace {

TEST(FileStamp, ContentMayDifferUnlessOnlyTheNameWent) {
    const FileStamp start{1, 2, 300, 40, 50, 60, 70, 1, true};
    const struct {
        const char* what;
        std::function<void(FileStamp&)> change;
        bool differs;
    } cases[] = {
        {"nothing", [](FileStamp&) {}, false},
        {"another size", [](FileStamp& s) { s.size = 301; }, true},
        {"another write time", [](FileStamp& s) { s.mtimeNanoseconds = 51; }, true},
        {"another file", [](FileStamp& s) { s.inode = 3; }, true},
        // touch -r after a rewrite in place: only the change time tells.
        {"the change time alone", [](FileStamp& s) { s.ctimeSeconds = 61; }, true},
        // An export renamed over the open file, or the file deleted.
        {"the change time with the links",
         [](FileStamp& s) {
             s.ctimeSeconds = 61;
             s.links = 0;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileStamp now = start;
        c.change(now);
        EXPECT_EQ(ContentMayDiffer(start, now), c.differs);
    }
}

}  // namespace
}  // namespace velkaro
