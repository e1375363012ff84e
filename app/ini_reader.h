// Reads values from an INI file the way the program's settings expect:
// section and key names match regardless of case, the value is trimmed of
// blanks and tabs, one pair of enclosing double or single quotes is dropped,
// and it is cut to 2047 characters. The first occurrence of a duplicated
// section or key wins; lines starting with ';' or '#' are comments. The file
// is read again for every value, on purpose: as the profile functions the
// settings were written for do, so that each key is what the file said
// when it was read; the file is small. A missing file (or a folder, or a
// FIFO nobody writes to) counts as empty. A file that is there but cannot
// be read as text fails with Failure "Einstellungsdatei <path> nicht
// lesbar: <cause>": refused access or an I/O error, UTF-16 or NUL bytes,
// more than 1 MiB (which no settings file needs); a process without a free
// file descriptor fails with IoFailure "Zu viele geöffnete Dateien". None of
// these may read as a missing file.
#pragma once

#include <string>
#include <string_view>

namespace velkaro {

class IniReader {
public:
    explicit IniReader(std::string path) : path_(std::move(path)) {}
    std::u16string ReadString(std::u16string_view section, std::u16string_view key,
                              std::u16string_view defaultValue) const;

private:
    std::string path_;
};

// Finds key in section of INI text: true and the value, or false when the
// section or the key is missing.
bool FindIniValue(std::u16string_view content, std::u16string_view section, std::u16string_view key,
                  std::u16string& value);

// Why bytes are no settings text (UTF-16, NUL bytes), or empty when they
// are text.
std::u16string_view SettingsTextProblem(std::string_view bytes);

// A UTF-8 byte-order mark, or valid UTF-8 with a multi-byte sequence, is
// UTF-8; anything else is Windows-1252.
std::u16string DecodeSettingsText(std::string_view bytes);

}  // namespace velkaro
