#pragma once

#include <string_view>

#include "importfile/local_date_time.h"

namespace velkaro {

// Throws Failure "Datei nicht gefunden" unless the name leads (through any
// symbolic links) to something that is not a folder.
void CheckImportFileExists(std::u16string_view fileName);

// The last-write time in local time, to the millisecond; throws Failure
// "FileAgeError" when it cannot be read or converted.
LocalDateTime TakeFileDate(std::u16string_view fileName);

}  // namespace velkaro
