/*
 * Runs a table of texts through TryParseIntegerText, which answers a bad text with an empty
 * optional, and one bad text through ParseIntegerText, which throws a ConversionFailure instead.
 * The table covers signs, leading spaces and zeros, the hexadecimal prefixes and both ends of the
 * 32-bit range.
 */
#include "base/integer_syntax.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/codepage.h"
#include "base/failure.h"
#include "tests/support/failure_matchers.h"

namespace velkaro {
namespace {

struct IntegerCase {
    std::u16string text;
    // Empty means the text is refused, which is a different result from 0.
    std::optional<std::int32_t> expected;
};

TEST(ParseIntegerText, AcceptsExactlyTheIntegerSyntax) {
    // Decimal texts must lie in the signed range, so 2147483648 is refused, while hexadecimal ones
    // may use all 32 bits and wrap: $FFFFFFFF gives -1. The two texts built with a length hold a
    // NUL, which ends the number.
    const IntegerCase cases[] = {
        {u"0", 0},
        {u"4711", 4711},
        {u"  42", 42},
        {u"+7", 7},
        {u"-12", -12},
        {u"000123", 123},
        {u"2147483647", 2147483647},
        {u"-2147483648", -2147483647 - 1},
        {u"2147483648", std::nullopt},
        {u"-2147483649", std::nullopt},
        {u"99999999999999999999", std::nullopt},
        {u"$1F", 31},
        {u"x1F", 31},
        {u"X1f", 31},
        {u"0x1F", 31},
        {u"0X1F", 31},
        {u"-$10", -16},
        {u"$FFFFFFFF", -1},
        {u"$7FFFFFFF", 2147483647},
        {u"$80000000", -2147483647 - 1},
        {u"$00000000FF", 255},
        {u"$100000000", std::nullopt},
        {u"$", std::nullopt},
        {u"0x", std::nullopt},
        {u"$G", std::nullopt},
        {u"", std::nullopt},
        {u"   ", std::nullopt},
        {u"-", std::nullopt},
        {u"- 5", std::nullopt},
        {u"\t5", std::nullopt},
        {u"5 ", std::nullopt},
        {u"12 345", std::nullopt},
        {u"1.5", std::nullopt},
        {u"++1", std::nullopt},
        {std::u16string(u"12\0xyz", 6), 12},
        {std::u16string(u"\0", 1), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(EncodeUtf8(c.text));
        EXPECT_EQ(TryParseIntegerText(c.text), c.expected);
    }
}

TEST(ParseIntegerText, FailureQuotesTheText) {
    EXPECT_THAT([] { ParseIntegerText(u"12a"); },
                test::ThrowsText<ConversionFailure>(u"'12a' ist kein gültiger Integerwert"));
}

}  // namespace
}  // namespace velkaro
