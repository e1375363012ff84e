/*
 * Works out day order and separator from a locale's date format, and reads dates written that way.
 * A format goes through ExpandShorthands, then one scan takes the order from the first date
 * conversion and the separator from the first punctuation outside conversions. With these settings
 * ReadDate drives a DateScanner over the text, puts the numbers into their roles, windows the year
 * and checks the result. A failed reading travels up as nullopt, which ParseDateOrToday turns into
 * today's date.
 */
#include "importfile/date_reading.h"

#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>

namespace velkaro {
namespace {

// The order a conversion character stands for, when it names a date field.
std::optional<DateOrder> OrderOfConversion(char conversion) {
    switch (conversion) {
        case 'd':
        case 'e':
            return DateOrder::DayMonthYear;
        case 'm':
            return DateOrder::MonthDayYear;
        case 'Y':
        case 'y':
        case 'C':
        case 'G':
            return DateOrder::YearMonthDay;
        default:
            return std::nullopt;
    }
}

// Rewrites %D and %F so that the scan for order and separator sees what they contain. Any other
// pair is copied as a whole: in "%%D" the second % is used up with the first, and the D stays a
// plain letter.
std::string ExpandShorthands(std::string_view format) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            const char c = format[i + 1];
            if (c == 'D') {
                out += "%m/%d/%y";
                ++i;
                continue;
            }
            if (c == 'F') {
                out += "%Y-%m-%d";
                ++i;
                continue;
            }
            out += format.substr(i, 2);
            ++i;
            continue;
        }
        out += format[i];
    }
    return out;
}

struct Number {
    int value;
    // Counts leading zeros too, so "05" is a two-digit year to be windowed, while "0005" has four
    // digits and stays year 5.
    int digits;
};

class DateScanner {
public:
    explicit DateScanner(std::u16string_view text, char16_t separator) : text_(text), separator_(separator) {}

    void SkipBlanks() {
        while (pos_ < text_.size() && text_[pos_] == u' ') ++pos_;
    }
    bool AtEnd() const { return pos_ == text_.size(); }
    bool TakeSeparator() {
        SkipBlanks();
        if (pos_ < text_.size() && text_[pos_] == separator_) {
            ++pos_;
            return true;
        }
        return false;
    }
    std::optional<Number> TakeNumber() {
        SkipBlanks();
        Number n{0, 0};
        // 999 still takes a digit and 2024 does not, so the value stays at or below 9999 and
        // cannot overflow. "20240315" gives 2024 and leaves "0315", where ReadDate then misses its
        // separator.
        while (pos_ < text_.size() && n.value < 1000 && text_[pos_] >= u'0' && text_[pos_] <= u'9') {
            n.value = n.value * 10 + (text_[pos_] - u'0');
            ++n.digits;
            ++pos_;
        }
        if (n.digits == 0) return std::nullopt;
        return n;
    }

private:
    std::u16string_view text_;
    char16_t separator_;
    std::size_t pos_ = 0;
};

int WindowedYear(const Number& year, int currentYear) {
    if (year.digits > 2) return year.value;
    // With currentYear 2024 the base is 1974: 74 becomes 1974, while 73 first becomes 1973, falls
    // below the base and moves to 2073.
    const int base = currentYear - 50;
    int value = year.value + (base / 100) * 100;
    if (value < base) value += 100;
    return value;
}

// The numbers of a date in the roles the locale's order gives them.
struct DateNumbers {
    int day = 0;
    int month = 0;
    Number year{0, 0};  // when there was a third number
};

DateNumbers ThreeInOrder(DateOrder order, const Number& a, const Number& b, const Number& c) {
    switch (order) {
        case DateOrder::DayMonthYear:
            return {a.value, b.value, c};
        case DateOrder::MonthDayYear:
            return {b.value, a.value, c};
        case DateOrder::YearMonthDay:
            return {c.value, b.value, a};
    }
    return {a.value, b.value, c};
}

// Two numbers are day and month of the current year, day first only where
// the locale puts the day first.
DateNumbers TwoInOrder(DateOrder order, const Number& a, const Number& b) {
    // The year keeps its default 0 here; ReadDate uses currentYear when there is no third number.
    if (order == DateOrder::DayMonthYear) return {a.value, b.value};
    return {b.value, a.value};
}

// With DayMonthYear, '.' and currentYear 2024, "15. 3. 74" is scanned as 15, 3 and 74 and gives 15
// March 1974; "15.3" gives 15 March 2024.
std::optional<std::chrono::year_month_day> ReadDate(std::u16string_view text, const DateSettings& settings,
                                                    int currentYear) {
    DateScanner scan(text, settings.separator);
    const auto first = scan.TakeNumber();
    if (!first || !scan.TakeSeparator()) return std::nullopt;
    const auto second = scan.TakeNumber();
    if (!second) return std::nullopt;
    std::optional<Number> third;
    if (scan.TakeSeparator()) {
        third = scan.TakeNumber();
        if (!third) return std::nullopt;
        // The result does not matter: "1.2.2024" and "1.2.2024." both pass, and anything but
        // blanks left after this fails AtEnd.
        scan.TakeSeparator();
    }
    scan.SkipBlanks();
    if (!scan.AtEnd()) return std::nullopt;

    const DateNumbers dm =
        third ? ThreeInOrder(settings.order, *first, *second, *third) : TwoInOrder(settings.order, *first, *second);
    const int year = third ? WindowedYear(dm.year, currentYear) : currentYear;
    const int day = dm.day;
    const int month = dm.month;
    // Checked as plain numbers first: std::chrono::day and month keep only
    // eight bits, so 257 would become 1 and slip through ok().
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    // Catches days the month lacks, such as 31 April or 29 February 2023, which pass the range
    // test above.
    if (!date.ok()) return std::nullopt;
    return date;
}

}  // namespace

DateSettings DateSettingsFromFormat(std::string_view rawFormat) {
    const std::string format = ExpandShorthands(rawFormat);
    DateSettings settings;
    std::optional<DateOrder> order;
    bool separatorFound = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            std::size_t k = i + 1;
            // Flags, width and the E/O modifiers belong to the conversion.
            while (k < format.size() && (std::strchr("_-0^#", format[k]) != nullptr ||
                                         std::isdigit(static_cast<unsigned char>(format[k])))) {
                ++k;
            }
            if (k < format.size() && (format[k] == 'E' || format[k] == 'O')) ++k;
            if (k >= format.size()) break;
            // A conversion that names no date field leaves order empty, so "%a %d.%m.%Y" still
            // gets its order from %d.
            if (!order) order = OrderOfConversion(format[k]);
            i = k;
            continue;
        }
        const auto byte = static_cast<unsigned char>(format[i]);
        // Bytes from 0x80 up may be pieces of a UTF-8 character, so they are never taken as the
        // separator.
        if (!separatorFound && byte < 0x80 && !std::isalnum(byte) && byte != ' ') {
            settings.separator = static_cast<char16_t>(byte);
            separatorFound = true;
        }
    }
    if (order) settings.order = *order;
    return settings;
}

DateSettings DateSettingsForLocale(std::string_view timeLocale, std::string_view format) {
    // Without a '.' find returns npos and substr keeps the whole name.
    const std::string_view base = timeLocale.substr(0, timeLocale.find('.'));
    if (base == "C" || base == "POSIX") return {DateOrder::DayMonthYear, u'.'};
    return DateSettingsFromFormat(format);
}

std::chrono::year_month_day ParseDateOrToday(std::u16string_view text, const DateSettings& settings,
                                             std::chrono::year_month_day today) {
    return TryParseDate(text, settings, static_cast<int>(today.year())).value_or(today);
}

std::optional<std::chrono::year_month_day> TryParseDate(std::u16string_view text, const DateSettings& settings,
                                                        int currentYear) {
    return ReadDate(text, settings, currentYear);
}

}  // namespace velkaro
