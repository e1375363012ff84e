#pragma once

#include <cstddef>
#include <optional>

namespace velkaro {

// The integer of the first item of a client-library info answer
// (item byte, two-byte little-endian length, little-endian value), when
// that item is the one asked for.
std::optional<unsigned> ReadInfoInteger(const char* buffer, std::size_t size, char item);

}  // namespace velkaro
