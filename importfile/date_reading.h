// Reading the date of first registration in the locale's short date order.
//
// Grammar, with ' ' allowed before every number and every separator:
//   number sep number [ sep number ] [ ' '* sep ] ' '*
// where a number is digits read while its value is below 1000 (once it has
// reached 1000 the next digit starts something else), and sep is the locale's
// date separator. A separator after the second number demands a third.
// Three numbers are assigned by the locale's order; two are day and month
// (day first) or month and day (otherwise) of the current year. A year of at
// most two digits lands in the 100 years from (current year - 50). The date
// must exist in the Gregorian calendar, years 1 to 9999. Anything else gives
// today's date; the reading never fails.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace velkaro {

enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

struct DateSettings {
    DateOrder order = DateOrder::MonthDayYear;
    char16_t separator = u'/';
};

// From a strftime-style format such as nl_langinfo(D_FMT): the first of
// %d/%e, %m, %Y/%y/%C/%G decides the order (%D is %m/%d/%y, %F is %Y-%m-%d);
// the separator is the first character outside a conversion that is neither a
// letter, a digit nor a blank, and '/' when there is none.
DateSettings DateSettingsFromFormat(std::string_view format);

// The settings for the LC_TIME locale of that name and its D_FMT. The C and
// POSIX locales (C.UTF-8 too), which cron and systemd give a job that chose
// none, read day first with '.', the export's own form: read month first, a
// German export would give today's date for nearly every vehicle.
DateSettings DateSettingsForLocale(std::string_view timeLocale, std::string_view format);

// The date of the text, nullopt when it holds none; two-digit years count
// from currentYear as ParseDateOrToday counts them.
std::optional<std::chrono::year_month_day> TryParseDate(std::u16string_view text, const DateSettings& settings,
                                                        int currentYear);

std::chrono::year_month_day ParseDateOrToday(std::u16string_view text, const DateSettings& settings,
                                             std::chrono::year_month_day today);

}  // namespace velkaro
