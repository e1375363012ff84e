/*
 * Tests how a date is read from import text and where its settings, the order of the parts and the
 * separator, come from. ParseDateOrToday is given today as an argument; it supplies the fallback,
 * a missing year and the century of a two-digit year, so the results do not depend on the clock.
 * DateSettingsFromFormat derives the settings from a format string, and DateSettingsForLocale also
 * looks at the locale's name.
 */
#include "importfile/date_reading.h"

#include <gtest/gtest.h>

#include "base/codepage.h"

namespace velkaro {
namespace {

using namespace std::chrono;

// With 2025 as the current year, two-digit years run from 1975 to 2074. No row below spells this
// very date, so an expected kToday always means the fallback.
constexpr year_month_day kToday = year{2025} / 6 / 15;
const DateSettings kGerman{DateOrder::DayMonthYear, u'.'};

struct DateCase {
    std::u16string text;
    year_month_day expected;
};

TEST(ParseDateOrToday, DayFirstWithFullStop) {
    // One closing separator is accepted after a full date but not after day and month alone:
    // "24.12" takes the year 2025, while "24.12." falls back. The digits of a year count as well
    // as its value: "1.1.0" is 2000, "0019" is the year 19, and "0000" falls back. Blanks around
    // the parts are skipped, a leading tab is not.
    const DateCase cases[] = {
        {u"24.12.2019", year{2019} / 12 / 24},
        {u"1.2.19", year{2019} / 2 / 1},
        {u"1.2.80", year{1980} / 2 / 1},
        {u"1.2.75", year{1975} / 2 / 1},
        {u"1.2.74", year{2074} / 2 / 1},
        {u"24.12", year{2025} / 12 / 24},
        {u"24.12.2019.", year{2019} / 12 / 24},
        {u"24.12.2019 . ", year{2019} / 12 / 24},
        {u" 24 . 12 . 2019", year{2019} / 12 / 24},
        {u"24.12.0019", year{19} / 12 / 24},
        {u"29.02.2024", year{2024} / 2 / 29},
        {u"01.01.9999", year{9999} / 1 / 1},
        {u"1.1.00001", year{1} / 1 / 1},
        // Today's date for everything that does not read.
        {u"24.12.", kToday},
        {u"24.12 .", kToday},
        {u"2019-12-24", kToday},
        {u"24.12.2019 10:30", kToday},
        {u"31.02.2019", kToday},
        {u"29.02.2019", kToday},
        {u"1.13.2019", kToday},
        {u"0.1.2019", kToday},
        {u"1.1.0", year{2000} / 1 / 1},
        {u"1.1.0000", kToday},
        {u"", kToday},
        {u"24", kToday},
        {u"24.12.2019..", kToday},
        {u"\t24.12.2019", kToday},
        // A number stops once it has reached 1000: 20190 is 2019 and then a stray 0.
        {u"1.1.20190", kToday},
        {u"1000.1.1", kToday},
        // Day and month are checked as numbers: 257 and 271 must not wrap to 1 and 15.
        {u"257.1.2019", kToday},
        {u"271.12.2019", kToday},
        {u"32.1.2019", kToday},
        {u"1.269.2019", kToday},
        {u"1.256", kToday},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(EncodeUtf8(c.text));
        EXPECT_EQ(ParseDateOrToday(c.text, kGerman, kToday), c.expected);
    }
}

TEST(ParseDateOrToday, OrderComesFromTheSettings) {
    const DateSettings us{DateOrder::MonthDayYear, u'/'};
    const DateSettings iso{DateOrder::YearMonthDay, u'-'};
    EXPECT_EQ(ParseDateOrToday(u"12/24/2019", us, kToday), year{2019} / 12 / 24);
    EXPECT_EQ(ParseDateOrToday(u"12/24", us, kToday), year{2025} / 12 / 24);
    EXPECT_EQ(ParseDateOrToday(u"24.12.2019", us, kToday), kToday);
    EXPECT_EQ(ParseDateOrToday(u"2019-12-24", iso, kToday), year{2019} / 12 / 24);
    EXPECT_EQ(ParseDateOrToday(u"19-12-24", iso, kToday), year{2019} / 12 / 24);
    // Two numbers are month and day here, although this order starts with the year; the year comes
    // from today.
    EXPECT_EQ(ParseDateOrToday(u"12-24", iso, kToday), year{2025} / 12 / 24);
}

TEST(ParseDateOrToday, TheYearWindowMovesWithToday) {
    // In 2026 the window is 1976 to 2075, so 75 moves on to 2075 and 76 becomes the oldest year.
    EXPECT_EQ(ParseDateOrToday(u"1.2.75", kGerman, year{2026} / 1 / 1), year{2075} / 2 / 1);
    EXPECT_EQ(ParseDateOrToday(u"1.2.76", kGerman, year{2026} / 1 / 1), year{1976} / 2 / 1);
}

TEST(DateSettingsFromFormat, FirstConversionAndFirstSeparator) {
    // A conversion that gives no day, month or year order, such as %a, is passed over, and so is
    // the E modifier: "%a %Ey" counts as year first. Where only blanks or bytes beyond ASCII
    // separate the parts, the separator becomes '/'. An empty format gives month first.
    const std::pair<const char*, DateSettings> cases[] = {
        {"%d.%m.%Y", {DateOrder::DayMonthYear, u'.'}}, {"%m/%d/%y", {DateOrder::MonthDayYear, u'/'}},
        {"%D", {DateOrder::MonthDayYear, u'/'}},       {"%F", {DateOrder::YearMonthDay, u'-'}},
        {"%Y-%m-%d", {DateOrder::YearMonthDay, u'-'}}, {"%e/%m/%Y", {DateOrder::DayMonthYear, u'/'}},
        {"%d %b %Y", {DateOrder::DayMonthYear, u'/'}}, {"%y\xE5%m\xE6%d", {DateOrder::YearMonthDay, u'/'}},
        {"%a %Ey", {DateOrder::YearMonthDay, u'/'}},   {"", {DateOrder::MonthDayYear, u'/'}},
    };
    for (const auto& [format, expected] : cases) {
        SCOPED_TRACE(format);
        const DateSettings s = DateSettingsFromFormat(format);
        EXPECT_EQ(s.order, expected.order);
        EXPECT_EQ(s.separator, expected.separator);
    }
}

TEST(DateSettingsForLocale, TheCLocaleReadsTheExportsOwnForm) {
    // The C and POSIX names win over their month-first format. "Ca_XX" shows that a leading C
    // alone is not enough; there the format decides.
    const struct {
        const char* locale;
        const char* format;
        DateSettings expected;
    } cases[] = {
        {"C", "%m/%d/%y", {DateOrder::DayMonthYear, u'.'}},
        {"POSIX", "%m/%d/%y", {DateOrder::DayMonthYear, u'.'}},
        {"C.UTF-8", "%m/%d/%y", {DateOrder::DayMonthYear, u'.'}},
        {"de_DE.UTF-8", "%d.%m.%Y", {DateOrder::DayMonthYear, u'.'}},
        {"en_US.UTF-8", "%m/%d/%Y", {DateOrder::MonthDayYear, u'/'}},
        {"Ca_XX", "%m/%d/%Y", {DateOrder::MonthDayYear, u'/'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const DateSettings s = DateSettingsForLocale(c.locale, c.format);
        EXPECT_EQ(s.order, c.expected.order);
        EXPECT_EQ(s.separator, c.expected.separator);
    }
}

}  // namespace
}  // namespace velkaro
