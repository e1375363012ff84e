/*
 * Checks which paths count as an import file and which date is taken from one.
 * CheckImportFileExists looks at the path, TakeFileDate at a stat result taken separately, so the
 * tests can also hand the second a folder that the first would have refused.
 */
#include "importfile/import_file_check.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "base/codepage.h"
#include "base/failure.h"
#include "tests/support/temp_dir.h"

namespace velkaro {
namespace {

// Returns an empty text when nothing was thrown. An exception other than Failure passes through
// and fails the test.
template <typename F>
std::u16string ThrowsMessage(F call) {
    try {
        call();
    } catch (const Failure& f) {
        return f.Message();
    }
    return u"";
}

struct stat StatusOf(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link to a file yields the file's own status and date.
    if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("stat " + path);
    return info;
}

std::u16string FailureOf(const std::string& path) {
    try {
        // The order matters: for a missing path StatusOf would throw a runtime_error, which is not
        // caught here, so the check has to refuse it first.
        CheckImportFileExists(DecodeUtf8(path).value());
        (void)TakeFileDate(StatusOf(path));
    } catch (const Failure& f) {
        return f.Message();
    }
    return u"";
}

TEST(ImportFileCheck, OnlyAnExistingNonFolderCounts) {
    test::TempDir dir;
    const std::string file = dir.Write("import.txt", "x");
    ASSERT_EQ(symlink(file.c_str(), dir.File("link").c_str()), 0);
    ASSERT_EQ(symlink(dir.File("gone").c_str(), dir.File("dangling").c_str()), 0);
    EXPECT_EQ(FailureOf(file), u"");
    EXPECT_EQ(FailureOf(dir.File("link")), u"");
    EXPECT_EQ(FailureOf(dir.File("dangling")), u"Datei nicht gefunden");
    EXPECT_EQ(FailureOf(dir.Path()), u"Datei nicht gefunden");
    EXPECT_EQ(FailureOf(dir.File("missing")), u"Datei nicht gefunden");
    EXPECT_EQ(FailureOf(""), u"Datei nicht gefunden");
    // A folder put where the export was, after the check.
    EXPECT_EQ(ThrowsMessage([&] { (void)TakeFileDate(StatusOf(dir.Path())); }), u"FileAgeError");
}

TEST(ImportFileCheck, FileDateIsLocalTimeWithMilliseconds) {
    test::TempDir dir;
    const std::string file = dir.Write("import.txt", "x");
    // 2024-07-01 12:34:56.789987 UTC; Europe/Berlin is two hours ahead then.
    const timespec times[2] = {{1719837296, 789987000}, {1719837296, 789987000}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    const char* saved = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string previous = saved ? saved : "";
    // The rule is spelled out in POSIX form, so the result depends neither on the machine's zone
    // nor on an installed zone database.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    const LocalDateTime date = TakeFileDate(StatusOf(file)).date;
    if (saved) {
        setenv("TZ", previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    // 12:34 UTC plus two hours gives 14:34, and 789987000 ns are cut to 789 ms, not rounded to
    // 790.
    EXPECT_EQ(date, (LocalDateTime{2024, 7, 1, 14, 34, 56, 789}));
}

}  // namespace
}  // namespace velkaro
