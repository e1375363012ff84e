/*
 * Derives a VIN's 16-bit key and its two parts, and strips blanks and dashes from a text. The key
 * uses a table computed at compile time.
 */
#include "importfile/vehicle_fields.h"

#include <array>

namespace velkaro {
namespace {

constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned value = i << 8;
        for (int bit = 0; bit < 8; ++bit) {
            // For i = 1 seven shifts reach 0x8000 and the eighth gives 0x1021.
            value = (value & 0x8000u) ? ((value << 1) ^ 0x1021u) : (value << 1);
            value &= 0xFFFFu;
        }
        table[i] = static_cast<std::uint16_t>(value);
    }
    return table;
}

constexpr auto kCrcTable = MakeCrcTable();

}  // namespace

std::uint16_t VehicleKey(std::u16string_view vin) {
    unsigned crc = 0;
    for (char16_t c : vin) {
        // Only the low byte counts, so U+0141 acts like A (0x41).
        const unsigned index = ((crc >> 8) ^ (c & 0xFFu)) & 0xFFu;
        crc = ((crc << 8) & 0xFFFFu) ^ kCrcTable[index];
    }
    return static_cast<std::uint16_t>(crc);
}

VinParts SplitVin(std::u16string_view vin) {
    VinParts parts;
    parts.first = vin.substr(0, 10);
    // substr throws for a start past the end; a shorter VIN leaves second empty.
    if (vin.size() > 10) parts.second = vin.substr(10, 7);
    return parts;
}

std::u16string StripBlanksAndDashes(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c != u' ' && c != u'-') out.push_back(c);
    }
    return out;
}

}  // namespace velkaro
