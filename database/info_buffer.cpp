#include "database/info_buffer.h"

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

}  // namespace velkaro
