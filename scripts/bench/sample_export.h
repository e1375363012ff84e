// A deterministic, realistic export: customers with one to three vehicles,
// umlauts in Windows-1252, quoted fields, mileages like 123.456 and German dates.
#pragma once

#include <cstddef>
#include <string>

namespace velkaro::bench {

// Writes the header and `lines` data lines; returns the number of bytes written.
std::size_t WriteSampleExport(const std::string& path, std::size_t lines);

}  // namespace velkaro::bench
