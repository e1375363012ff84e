/*
 * Decodes the length-prefixed items that a Firebird info call writes to a byte buffer.
 * ReadInfoCount walks the sub-items inside a group and hands the matching one to ReadInfoInteger.
 */
#include "database/info_buffer.h"

#include <algorithm>

namespace velkaro {

std::optional<unsigned> ReadInfoInteger(const char* buffer, std::size_t size, char item) {
    if (size < 3 || buffer[0] != item) return std::nullopt;
    const auto byte = [buffer](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(buffer[i])); };
    const unsigned length = byte(1) | (byte(2) << 8u);
    if (length > 4 || 3 + length > size) return std::nullopt;
    unsigned value = 0;
    for (unsigned i = 0; i < length; ++i) value |= byte(3 + i) << (8u * i);
    return value;
}

std::optional<unsigned> ReadInfoCount(const char* buffer, std::size_t size, char group, char count) {
    if (size < 3 || buffer[0] != group) return std::nullopt;
    const auto byte = [buffer](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(buffer[i])); };
    // The group's stated length may exceed what arrived, so the walk stops at the nearer end. Two
    // 7-byte sub-items give end = 17 and visits at 3 and 10.
    const std::size_t end = std::min<std::size_t>(size, 3 + (byte(1) | (byte(2) << 8u)));
    for (std::size_t at = 3; at + 3 <= end;) {
        const unsigned length = byte(at + 1) | (byte(at + 2) << 8u);
        if (at + 3 + length > end) return std::nullopt;
        if (buffer[at] == count) return ReadInfoInteger(buffer + at, 3 + length, count);
        at += 3 + length;
    }
    return std::nullopt;
}

}  // namespace velkaro
