/*
 * Reads customer numbers, with their special forms, and integers scattered through other text.
 */
#include "importfile/integer_text.h"

#include <string>

#include "base/integer_syntax.h"

namespace velkaro {

std::int32_t ParseCustomerNumber(std::u16string_view text) {
    if (text == u"INTERN") return -1;
    if (text.empty()) return 0;
    if (text.front() == u'D') {
        const auto value = TryParseIntegerText(text.substr(1));
        if (!value) return 0;
        // "D12" gives 1000012. The sum is unsigned because signed overflow would be undefined for
        // a large number.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(*value) + 1000000u);
    }
    return TryParseIntegerText(text).value_or(0);
}

std::int32_t DigitsToInteger(std::u16string_view text) {
    // Everything but digits is dropped, a minus sign too: "12.500 km" becomes "12500".
    std::u16string digits;
    for (char16_t c : text) {
        if (c >= u'0' && c <= u'9') digits.push_back(c);
    }
    if (digits.empty()) return 0;
    return ParseIntegerText(digits);
}

}  // namespace velkaro
