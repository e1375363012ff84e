/*
 * Tests the conversions between UTF-16 text and bytes in Windows-1252 or UTF-8, and the
 * incremental UTF-8 check. Encoding replaces what cannot be expressed, while decoding UTF-8
 * returns no value for malformed input. AllWindows1252 tells beforehand whether encoding would
 * lose characters.
 */
#include "base/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velkaro {
namespace {

// Holds for all 256 values, zero included, so bytes can pass through UTF-16 and back without loss.
TEST(Windows1252, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::u16string text = DecodeWindows1252(all);
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(EncodeWindows1252(text), all);
}

// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no letter and map to the control character of the
// same number; 0x80 and 0x9F become the euro sign and U+0178.
TEST(Windows1252, MapsTheHighRangeAndTheUndefinedBytes) {
    EXPECT_EQ(DecodeWindows1252("\x80\x81\x8D\x8F\x90\x9D\x9F\xFC"),
              std::u16string(u"\u20AC\u0081\u008D\u008F\u0090\u009D\u0178\u00FC"));
}

TEST(Windows1252, CharactersItLacksBecomeQuestionMarks) {
    EXPECT_EQ(EncodeWindows1252(u"a\u0141b\u4E2D"), "a?b?");
    // Long enough for the block-wise paths, with the odd ones in mid-block.
    EXPECT_EQ(EncodeWindows1252(u"Hauptstraße 12, 80331 München \u0141\u20AC\u0081 Ende der Zeile"),
              "Hauptstra\xDF"
              "e 12, 80331 M\xFCnchen ?\x80\x81 Ende der Zeile");
    EXPECT_EQ(DecodeWindows1252("Hauptstra\xDF"
                                "e 12, 80331 M\xFCnchen \x80\x81 Ende der Zeile"),
              u"Hauptstraße 12, 80331 München €\u0081 Ende der Zeile");
}

TEST(Windows1252, SaysWhetherItHasEveryCharacter) {
    // The long rows place the deciding character in the middle, so that a check working in blocks
    // must not miss it.
    const struct {
        std::u16string text;
        bool all;
    } cases[] = {
        {u"", true},
        {u"Hauptstraße 12, 80331 München", true},
        {u"\u20AC \u0178 \u017E", true},            // the letters of bytes 0x80 to 0x9F
        {u"\u0081\u008D\u008F\u0090\u009D", true},  // the bytes Windows-1252 leaves undefined
        {u"\u0085", false},                         // a C1 control whose byte stands for another letter
        {u"\u0141", false},
        {u"Hauptstraße 12, 80331 München \u4E2D Ende der Zeile", false},
        {u"Hauptstraße 12, 80331 München \u20AC Ende der Zeile", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(EncodeUtf8(c.text));
        EXPECT_EQ(AllWindows1252(c.text), c.all);
    }
}

TEST(Utf8, DecodesValidAndRejectsMalformedText) {
    EXPECT_EQ(DecodeUtf8("M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80"), std::u16string(u"Müller € \U0001F600"));
    // In order: a missing second byte, a wrong second byte, an overlong form, an encoded
    // surrogate, a byte that UTF-8 never uses, and a three-byte sequence cut short.
    for (const char* bad : {"\xC3", "\xC3\x28", "\xC0\xAF", "\xED\xA0\x80", "\xFC", "\xE2\x82"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DecodeUtf8(bad).has_value());
    }
}

TEST(Utf8, EncodesSurrogatePairsAndReplacesLoneOnes) {
    EXPECT_EQ(EncodeUtf8(u"\U0001F600ü"), "\xF0\x9F\x98\x80\xC3\xBC");
    // A surrogate without its partner is written as U+FFFD, whose UTF-8 form is EF BF BD.
    EXPECT_EQ(EncodeUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

// Block by block, as the export is read: a sequence cut between two blocks
// is still one sequence.
TEST(Utf8Check, ChecksStrictUtf8AcrossBlocks) {
    const struct {
        const char* what;
        std::vector<std::string> blocks;
        bool valid;
        // Expected for malformed text as well: each row with a byte above 0x7F has it true,
        // whatever the verdict on validity.
        bool multiByte;
    } cases[] = {
        {"ASCII", {"KDNR;NAME\r\n", "1;a"}, true, false},
        {"umlauts", {"M\xC3\xBCller"}, true, true},
        {"a letter cut between blocks", {"M\xC3", "\xBCller"}, true, true},
        {"four bytes cut twice", {"\xF0\x9F", "\x98", "\x80"}, true, true},
        {"Windows-1252", {"M\xFCller"}, false, true},
        {"overlong", {"\xC0\x80"}, false, true},
        {"a surrogate", {"\xED\xA0\x80"}, false, true},
        {"past U+10FFFF", {"\xF4\x90\x80\x80"}, false, true},
        {"cut at the end", {"M\xC3"}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Utf8Check check;
        for (const std::string& block : c.blocks) check.Add(block);
        // Asked only after the last block, because an unfinished sequence counts as invalid:
        // "M\xC3" fails alone but passes once "\xBCller" has followed.
        EXPECT_EQ(check.Valid(), c.valid);
        EXPECT_EQ(check.HasMultiByte(), c.multiByte);
    }
}

}  // namespace
}  // namespace velkaro
