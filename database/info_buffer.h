#pragma once

#include <cstddef>
#include <optional>

namespace velkaro {

// The integer of the first item of a client-library info answer
// (item byte, two-byte little-endian length, little-endian value), when
// that item is the one asked for.
std::optional<unsigned> ReadInfoInteger(const char* buffer, std::size_t size, char item);
// The integer of sub-item `count` inside the first item `group` (as
// isc_info_sql_records holds isc_info_req_delete_count and the like).
std::optional<unsigned> ReadInfoCount(const char* buffer, std::size_t size, char group, char count);

}  // namespace velkaro
