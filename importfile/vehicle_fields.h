// Conversions of the vehicle fields: key and parts of the VIN, plate number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velkaro {

// CRC-16/XMODEM (polynomial 0x1021, start 0, no reflection, no final XOR)
// over the low byte of each UTF-16 code unit of the whole text.
std::uint16_t VehicleKey(std::u16string_view vin);

struct VinParts {
    std::u16string_view first;   // characters 1 to 10
    std::u16string_view second;  // characters 11 to 17
};
VinParts SplitVin(std::u16string_view vin);

// The text without U+0020 and U+002D; tabs and other dashes stay.
std::u16string StripBlanksAndDashes(std::u16string_view text);

}  // namespace velkaro
