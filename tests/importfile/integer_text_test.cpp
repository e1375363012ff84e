/*
 * Tables of UTF-16 input and expected result pin two ways of reading an integer from import text.
 * ParseCustomerNumber answers unreadable input with 0, whereas DigitsToInteger drops non-digits
 * and throws ConversionFailure once the kept digits exceed 32 bits. Each case is traced with its
 * own text, so a failing row names itself.
 */
#include "importfile/integer_text.h"

#include <gtest/gtest.h>

#include <string>

#include "base/codepage.h"
#include "base/failure.h"
#include "tests/support/failure_matchers.h"

namespace velkaro {
namespace {

TEST(ParseCustomerNumber, NeverFails) {
    // A capital D adds 1000000 to the number behind it: D-12 gives 1000000 - 12 = 999988. If the
    // rest is unreadable the result is plain 0, without the offset. The last row wraps round in 32
    // bits.
    const std::pair<std::u16string, std::int32_t> cases[] = {
        {u"INTERN", -1},
        {u"intern", 0},
        {u"", 0},
        {u"0", 0},
        {u"4711", 4711},
        {u"D4711", 1004711},
        {u"D", 0},
        {u"d4711", 0},
        {u"DE4711", 0},
        {u"D-12", 999988},
        {u"D$10", 1000016},
        {u"+7", 7},
        {u"-12", -12},
        {u"$1F", 31},
        {u"x1F", 31},
        {u"0x1F", 31},
        {u"12 345", 0},
        {u"2147483648", 0},
        {u"D2147483647", -2147483647 - 1 + 999999},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(EncodeUtf8(text));
        EXPECT_EQ(ParseCustomerNumber(text), expected);
    }
}

TEST(DigitsToInteger, KeepsOnlyTheDigits) {
    // The minus sign is dropped too, and leading zeros do not count towards overflow: 21 digits
    // may still give 7.
    const std::pair<std::u16string, std::int32_t> cases[] = {
        {u"123.456 km", 123456},
        {u"1,5", 15},
        {u"-20", 20},
        {u"km", 0},
        {u"", 0},
        {u"0042", 42},
        {u"000000000000000000007", 7},
        {u"2.147.483.647", 2147483647},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(EncodeUtf8(text));
        EXPECT_EQ(DigitsToInteger(text), expected);
    }
}

TEST(DigitsToInteger, OverflowFailsQuotingTheKeptDigits) {
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"12.345.678.901 km", u"'12345678901' ist kein gültiger Integerwert"},
        {u"2147483648", u"'2147483648' ist kein gültiger Integerwert"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(EncodeUtf8(text));
        // The init capture is needed because C++17 lambdas cannot capture a structured binding by
        // name.
        EXPECT_THAT([&text = text] { DigitsToInteger(text); },
                    test::ThrowsText<ConversionFailure>(std::u16string(message)));
    }
}

}  // namespace
}  // namespace velkaro
