// The integer syntax of the program's texts: the export's number fields and
// the text that a database parameter of a number type is given.
//
// ParseIntegerText accepts:
//   blanks*  [+|-]  ( ($|x|X|0x|0X) hexdigit+  |  digit+ )
// where blanks are U+0020 only (a tab is not one), no blank may follow the
// sign, and nothing may follow the last digit: a trailing blank fails. A
// U+0000 ends the text; nothing after it is looked at.
//   - Hexadecimal takes at most eight digits after leading zeros; the 32 bits
//     are read as two's complement ($FFFFFFFF is -1); a minus negates that.
//   - Decimal must lie in -2147483648 .. 2147483647; leading zeros are fine.
//   - Empty text, blanks alone, a sign alone and a prefix without digits fail.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velkaro {

std::optional<std::int32_t> TryParseIntegerText(std::u16string_view text);
// Throws ConversionFailure "'<text>' ist kein gültiger Integerwert".
std::int32_t ParseIntegerText(std::u16string_view text);

}  // namespace velkaro
