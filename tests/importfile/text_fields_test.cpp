/*
 * Small text helpers for imported fields are pinned by example: trimming, removing blanks and
 * dashes, a 16-bit key for a vehicle number, cutting that number in two, and an upper-case search
 * key for names. The cases concentrate on the limits of each rule, such as characters that look
 * like blanks or dashes but must stay.
 */
#include <gtest/gtest.h>

#include "base/codepage.h"
#include "base/text.h"
#include "importfile/name_search_key.h"
#include "importfile/vehicle_fields.h"

namespace velkaro {
namespace {

TEST(Trim, RemovesControlCharactersAndBlanksAtBothEnds) {
    // The explicit length of 9 is needed because the text begins with a NUL, at which a plain
    // literal would end.
    EXPECT_EQ(Trim(std::u16string(u"\0\t a b \x1F\r", 9)), u"a b");
    EXPECT_EQ(Trim(u"   "), u"");
    EXPECT_EQ(Trim(u"\u00A0x\u00A0"), u"\u00A0x\u00A0");
}

TEST(StripBlanksAndDashes, DropsOnlyBlanksAndHyphenMinus) {
    EXPECT_EQ(StripBlanksAndDashes(u"M-AB 1234"), u"MAB1234");
    EXPECT_EQ(StripBlanksAndDashes(u""), u"");
    EXPECT_EQ(StripBlanksAndDashes(u" - -- "), u"");
    // A tab and an en dash (U+2013) are neither a blank nor a hyphen-minus and remain.
    EXPECT_EQ(StripBlanksAndDashes(u"M\tAB\u2013X"), u"M\tAB\u2013X");
}

TEST(VehicleKey, IsCrc16XmodemOverTheLowBytes) {
    EXPECT_EQ(VehicleKey(u""), 0);
    // 0x31C3 is the published check value of CRC-16/XMODEM for these nine digits. In the next line
    // U+0141 has the low byte 0x41, the same as A, so both give one key.
    EXPECT_EQ(VehicleKey(u"123456789"), 0x31C3);
    EXPECT_EQ(VehicleKey(u"\u0141"), VehicleKey(u"A"));
    EXPECT_NE(VehicleKey(u"WVWZZZ1JZXW000001"), VehicleKey(u"WVWZZZ1JZXW000002"));
    // Characters beyond the 17th still count.
    EXPECT_NE(VehicleKey(u"WVWZZZ1JZXW000001XYZ"), VehicleKey(u"WVWZZZ1JZXW000001"));
}

TEST(SplitVin, TenAndSeven) {
    // The first part takes up to ten characters, the second up to seven more, and the rest is
    // dropped: of 20 characters the last three, XYZ, vanish. Short input leaves the second part
    // short or empty.
    const std::pair<std::u16string, std::pair<std::u16string, std::u16string>> cases[] = {
        {u"WVWZZZ1JZXW000001", {u"WVWZZZ1JZX", u"W000001"}},
        {u"WVWZZZ1JZXW0", {u"WVWZZZ1JZX", u"W0"}},
        {u"WVWZZZ1J", {u"WVWZZZ1J", u""}},
        {u"WVWZZZ1JZX", {u"WVWZZZ1JZX", u""}},
        {u"WVWZZZ1JZXW000001XYZ", {u"WVWZZZ1JZX", u"W000001"}},
        {u"", {u"", u""}},
    };
    for (const auto& [vin, parts] : cases) {
        SCOPED_TRACE(EncodeUtf8(vin));
        const VinParts p = SplitVin(vin);
        EXPECT_EQ(p.first, parts.first);
        EXPECT_EQ(p.second, parts.second);
    }
}

TEST(NameSearchKey, FirstTenCharactersInUnicodeUpperCase) {
    EXPECT_EQ(NameSearchKey(u"Müller-Lüdenscheidt"), u"MÜLLER-LÜD");
    EXPECT_EQ(NameSearchKey(u"abcd"), u"ABCD");
    EXPECT_EQ(NameSearchKey(u""), u"");
    // The sharp s stays a single character instead of becoming SS, so the key does not grow.
    EXPECT_EQ(NameSearchKey(u"ßéàœšÿ"), u"ßÉÀŒŠŸ");
    // U+00B5's capital (U+039C) is not in Windows-1252, so it stays.
    EXPECT_EQ(NameSearchKey(u"\u00B5m"), u"\u00B5M");
}

TEST(NameSearchKey, DoesNotDependOnTheProcessLocale) {
    // The tests run under whatever locale the caller has; C is the worst case.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The copy must be made before the next setlocale call, which may overwrite the string
    // returned by the first.
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(NameSearchKey(u"über"), u"ÜBER");
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace velkaro
