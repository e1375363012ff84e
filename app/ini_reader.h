// Reads values from an INI file the way the program's settings expect:
// section and key names match regardless of case, the value is trimmed of
// blanks and tabs, one pair of enclosing double or single quotes is dropped,
// and it is cut to 2047 characters. The first occurrence of a duplicated
// section or key wins; lines starting with ';' or '#' are comments. The file
// is read again for every value, on purpose: as the profile functions the
// settings were written for do, so that each key is what the file said
// when it was read; the file is small (read to 1 MiB at most). A file that cannot be read counts as
// empty; the one failure is a process without a free file descriptor
// (IoFailure "Zu viele geöffnete Dateien"), which must not read as a
// missing file.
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

// A UTF-8 byte-order mark, or valid UTF-8 with a multi-byte sequence, is
// UTF-8; anything else is Windows-1252.
std::u16string DecodeSettingsText(std::string_view bytes);

}  // namespace velkaro
