/*
 * Trims, upper-cases and fills in UTF-16 text one code unit at a time, so a surrogate pair is
 * never handled as one character. The trimming functions return views into the caller's text,
 * which must outlive them; the others return new values. The only state kept between calls is the
 * locale for UnicodeUpper, made on first use.
 */
#include "base/text.h"

#include <stdexcept>

#include <locale.h>
#include <clocale>
#include <cwctype>
#include <string>

namespace velkaro {
namespace {

bool IsTrimmed(char16_t c) { return c <= 0x20; }

// C.UTF-8 is built into glibc, so this works under any process locale.
locale_t UnicodeLocale() {
    // Stays null for good when newlocale fails; UnicodeUpper then returns characters beyond ASCII
    // unchanged.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return locale;
}

}  // namespace

std::u16string_view Trim(std::u16string_view text) {
    std::size_t begin = 0;
    while (begin < text.size() && IsTrimmed(text[begin])) ++begin;
    return TrimRight(text.substr(begin));
}

std::u16string_view TrimRight(std::u16string_view text) {
    std::size_t end = text.size();
    while (end > 0 && IsTrimmed(text[end - 1])) --end;
    return text.substr(0, end);
}

std::u16string AsciiUpper(std::u16string_view text) {
    std::u16string upper(text);
    for (auto& c : upper) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return upper;
}

char16_t UnicodeUpper(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    // Half of a surrogate pair has no upper case of its own.
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    const locale_t locale = UnicodeLocale();
    if (locale == nullptr) return c;
    const auto upper = towupper_l(static_cast<wint_t>(c), locale);
    return upper > 0xFFFF ? c : static_cast<char16_t>(upper);
}

std::u16string FormatText(std::u16string_view format, std::initializer_list<std::u16string_view> args) {
    std::u16string out;
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        // Any other % is copied as it stands, and nothing escapes one: "%%s" gives a % followed by
        // a place.
        if (format[i] == u'%' && i + 1 < format.size() && (format[i + 1] == u's' || format[i + 1] == u'd')) {
            if (next == args.end()) throw std::logic_error("FormatText: more places than texts");
            // The text goes straight to the output and isn't scanned again, so a %s inside it
            // stays as written.
            out += *next++;
            ++i;
        } else {
            out += format[i];
        }
    }
    if (next != args.end()) throw std::logic_error("FormatText: more texts than places");
    return out;
}

std::u16string DecimalText(long long value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string_view TrimBlanksAndTabs(std::u16string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t')) ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
    return text.substr(begin, end - begin);
}

}  // namespace velkaro
