// Integer syntax of the import file, and the two integer fields.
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

// "INTERN" is -1, empty is 0, "D<n>" is n + 1000000 (wrapping in 32 bits),
// anything else is the integer or 0 when it is none. Never fails.
std::int32_t ParseCustomerNumber(std::u16string_view text);

// The digits 0-9 of the text, everything else dropped; 0 when there are none.
// Throws ConversionFailure quoting the kept digits when they exceed 2147483647.
std::int32_t DigitsToInteger(std::u16string_view text);

}  // namespace velkaro
