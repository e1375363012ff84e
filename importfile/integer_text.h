// The export's two integer fields read with the integer syntax
// (base/integer_syntax.h): the customer number and the mileage.
#pragma once

#include <cstdint>
#include <string_view>

namespace velkaro {

// "INTERN" is -1, empty is 0, "D<n>" is n + 1000000 (wrapping in 32 bits),
// anything else is the integer or 0 when it is none. Never fails.
std::int32_t ParseCustomerNumber(std::u16string_view text);

// The digits 0-9 of the text, everything else dropped; 0 when there are none.
// Throws ConversionFailure quoting the kept digits when they exceed 2147483647.
std::int32_t DigitsToInteger(std::u16string_view text);

}  // namespace velkaro
