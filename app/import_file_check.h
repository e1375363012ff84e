#pragma once

#include <string_view>

#include "importfile/file_stamp.h"
#include "importfile/local_date_time.h"

namespace velkaro {

// Throws Failure "Datei nicht gefunden" unless the name leads (through any
// symbolic links) to something that is not a folder.
void CheckImportFileExists(std::u16string_view fileName);

struct ImportFileDate {
    LocalDateTime date;  // the last-write time in local time, to the millisecond
    FileStamp stamp;     // to see at the end whether the file changed meanwhile
};

// Throws Failure "FileAgeError" when the date cannot be read or converted.
ImportFileDate TakeFileDate(std::u16string_view fileName);

}  // namespace velkaro
