/*
 * Checks by path that an import file is there, and turns attributes already read from a file into
 * its local date and change stamp.
 */
#include "importfile/import_file_check.h"

#include <sys/stat.h>
#include <ctime>

#include "base/codepage.h"
#include "base/failure.h"
#include "base/messages.h"

namespace velkaro {

void CheckImportFileExists(std::u16string_view fileName) {
    struct stat info {};
    // Any stat failure, a denied folder included, counts as not found.
    if (fileName.empty() || ::stat(EncodeUtf8(fileName).c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        throw Failure(messages::kFileNotFound);
    }
}

ImportFileDate TakeFileDate(const struct stat& info) {
    if (S_ISDIR(info.st_mode)) throw Failure(messages::kFileAgeError);
    std::tm local{};
    const std::time_t seconds = info.st_mtim.tv_sec;
    if (localtime_r(&seconds, &local) == nullptr) throw Failure(messages::kFileAgeError);
    LocalDateTime date;
    // tm counts years from 1900 and months from 0: 124 and 2 mean March 2024.
    date.year = local.tm_year + 1900;
    date.month = local.tm_mon + 1;
    date.day = local.tm_mday;
    date.hour = local.tm_hour;
    date.minute = local.tm_min;
    date.second = local.tm_sec;
    // Division truncates, so 999999999 ns gives 999, never 1000.
    date.millisecond = static_cast<int>(info.st_mtim.tv_nsec / 1000000);
    return {date, StampOf(info)};
}

}  // namespace velkaro
