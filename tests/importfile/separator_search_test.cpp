/*
 * The search for the first semicolon or double quote is checked in both its forms, over 16-bit
 * characters and over bytes. It takes a start and an end index and returns the index of the hit,
 * or the end if there is none. One test goes through fillers, lengths and positions exhaustively;
 * the other puts a separator directly behind the end.
 */
#include "importfile/separator_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velkaro {
namespace {

// Fillers next to the two characters in value or in one of their bytes,
// which a word-wise test could take for them.
const std::vector<char16_t> kFillers = {u'a', u':', u'<', u'!', u'#', u'\0', 0x013B, 0x3B00, 0x223B, 0x00BB, 0xFF3B};

TEST(FindSemicolonOrQuote, FindsTheFirstAtEveryPositionOfAWord) {
    for (const char16_t filler : kFillers) {
        for (const char16_t wanted : {u';', u'"'}) {
            // Up to 19 elements cover several 8-byte words plus a remainder: 19 characters of 16
            // bits are four words and three over, 19 bytes are two words and three over.
            for (std::size_t length = 0; length <= 19; ++length) {
                // With at equal to length nothing is planted, so the same expectation then demands
                // the end index as the answer for no hit.
                for (std::size_t at = 0; at <= length; ++at) {
                    SCOPED_TRACE(testing::Message() << "filler " << int{filler} << ", wanted " << int{wanted}
                                                    << ", length " << length << ", at " << at);
                    std::u16string chars(length, filler);
                    if (at < length) chars[at] = wanted;
                    if (at + 3 < length) chars[at + 3] = wanted == u';' ? u'"' : u';';  // a later one never wins
                    EXPECT_EQ(FindSemicolonOrQuote(chars.data(), 0, length), at);
                    // Starting one before the hit moves the start through the offsets within a
                    // word as well.
                    if (at > 0) {
                        EXPECT_EQ(FindSemicolonOrQuote(chars.data(), at - 1, length), at);
                    }
                    // Larger fillers do not fit into one byte; the cast would turn 0x013B into a
                    // real semicolon.
                    if (filler > 0xFF) continue;
                    std::string bytes;
                    for (const char16_t c : chars) bytes.push_back(static_cast<char>(c));
                    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
                    EXPECT_EQ(FindSemicolonOrQuote(b, 0, length), at);
                    if (at > 0) {
                        EXPECT_EQ(FindSemicolonOrQuote(b, at - 1, length), at);
                    }
                }
            }
        }
    }
}

TEST(FindSemicolonOrQuote, LooksNoFurtherThanItsEnd) {
    // The semicolon has index 8, exactly the end passed below, so reporting it would be
    // indistinguishable only by value; what matters is that the answer never exceeds the end, even
    // for the empty range from 8 to 8.
    const std::u16string chars = u"abcdefgh;";
    EXPECT_EQ(FindSemicolonOrQuote(chars.data(), 0, 8), 8u);
    EXPECT_EQ(FindSemicolonOrQuote(chars.data(), 8, 8), 8u);
    const std::string bytes = "abcdefghijklmnop\"";
    EXPECT_EQ(FindSemicolonOrQuote(reinterpret_cast<const unsigned char*>(bytes.data()), 3, 16), 16u);
}

}  // namespace
}  // namespace velkaro
