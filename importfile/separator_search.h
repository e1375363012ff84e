// The next ';' or '"' of a line, in its bytes or its characters: the reader
// and the splitter look at every byte and character of a line for them, and
// most are neither, so eight bytes or four characters are tested at once.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velkaro {
namespace detail {

template <typename Char>
std::size_t FindSemicolonOrQuote(const Char* chars, std::size_t i, std::size_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::size_t perWord = sizeof(std::uint64_t) / sizeof(Char);
        constexpr int laneBits = 8 * sizeof(Char);
        // A one in the lowest and in the highest bit of every lane.
        constexpr std::uint64_t low = ~std::uint64_t{0} / ((std::uint64_t{1} << laneBits) - 1);
        constexpr std::uint64_t high = low << (laneBits - 1);
        // The high bit of every zero lane; a lane above a zero one may show
        // too, so only the lowest bit set is sure, and it is all we take.
        const auto zeroLanes = [](std::uint64_t word) { return (word - low) & ~word & high; };
        for (; i + perWord <= n; i += perWord) {
            std::uint64_t word;
            std::memcpy(&word, chars + i, sizeof word);
            const std::uint64_t hits = zeroLanes(word ^ (low * ';')) | zeroLanes(word ^ (low * '"'));
            if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(hits) / laneBits);
        }
    }
    while (i < n && chars[i] != ';' && chars[i] != '"') ++i;
    return i;
}

}  // namespace detail

// The position of the next ';' or '"' at or after i, or n.
inline std::size_t FindSemicolonOrQuote(const unsigned char* bytes, std::size_t i, std::size_t n) {
    return detail::FindSemicolonOrQuote(bytes, i, n);
}
inline std::size_t FindSemicolonOrQuote(const char16_t* chars, std::size_t i, std::size_t n) {
    return detail::FindSemicolonOrQuote(chars, i, n);
}

}  // namespace velkaro
