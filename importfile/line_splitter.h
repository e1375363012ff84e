// Cuts import lines into tokens at semicolons.
#pragma once

#include <string_view>
#include <vector>

namespace velkaro {

// One field of a line: its column, counted from 1, and its text. The text is
// a view into the line it came from.
struct ImportToken {
    int column;
    std::u16string_view text;
};

// Data lines: a semicolon between double quotes does not cut (every quote
// switches the flag); each piece is trimmed, and a piece of more than two
// characters that starts and ends with a quote loses those two quotes. A
// semicolon at the end of the line adds no empty token; an empty line has none.
// Columns beyond maxColumns are not kept: a line of millions of empty fields
// costs no more memory than the line.
void SplitDataLine(std::u16string_view line, std::vector<ImportToken>& tokens,
                   std::size_t maxColumns = static_cast<std::size_t>(-1));
std::vector<ImportToken> SplitDataLine(std::u16string_view line);

// The header line: every semicolon cuts, and quotes are ordinary characters.
std::vector<ImportToken> SplitHeaderLine(std::u16string_view line);

}  // namespace velkaro
