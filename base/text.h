// Small text helpers on UTF-16 text.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace velkaro {

// Removes every leading and trailing character from U+0000 to U+0020.
std::u16string_view Trim(std::u16string_view text);
// Removes only the trailing ones.
std::u16string_view TrimRight(std::u16string_view text);
// Removes leading and trailing blanks and tabs only: the settings file's rule.
std::u16string_view TrimBlanksAndTabs(std::u16string_view text);

// Maps a to z to A to Z and leaves every other character alone.
std::u16string AsciiUpper(std::u16string_view text);

// Unicode simple upper-case mapping, independent of the process locale.
char16_t UnicodeUpper(char16_t c);

// Fills the %s and %d places of a format with the texts, in order; both
// take text (DecimalText makes it of a number). A count of texts other than
// the count of places is a fault of the caller: std::logic_error.
std::u16string FormatText(std::u16string_view format, std::initializer_list<std::u16string_view> args);
std::u16string DecimalText(long long value);

}  // namespace velkaro
