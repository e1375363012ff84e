#pragma once

#include <sys/stat.h>

#include <string_view>

#include "base/file_stamp.h"
#include "base/local_date_time.h"

namespace velkaro {

// Throws Failure "Datei nicht gefunden" unless the name leads (through any
// symbolic links) to something that is not a folder.
void CheckImportFileExists(std::u16string_view fileName);

struct ImportFileDate {
    LocalDateTime date;  // the last-write time in local time, to the millisecond
    FileStamp stamp;     // to see at the end whether the file changed meanwhile
};

// From the attributes of the open import file, so that the date stored is
// that of the file the run reads. Throws Failure "FileAgeError" when the
// file is a folder or the time cannot be converted.
ImportFileDate TakeFileDate(const struct stat& info);

}  // namespace velkaro
