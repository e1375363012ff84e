/*
 * Parses integer text in one pass from left to right: sign, prefix, then digits. ReadHex and
 * ReadDecimal move the shared index past the digits they take and return an unsigned magnitude;
 * TryParseIntegerText checks that nothing is left over and applies the sign last.
 */
#include "base/integer_syntax.h"

#include "base/failure.h"
#include "base/messages.h"
#include "base/text.h"

namespace velkaro {
namespace {

int HexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

std::optional<std::uint32_t> ReadHex(std::u16string_view text, std::size_t& i) {
    const std::size_t first = i;
    std::uint32_t value = 0;
    int significant = 0;
    for (; i < text.size() && HexDigitValue(text[i]) >= 0; ++i) {
        // Zeros count only after the first other digit, so $0000000012345678 has eight and passes.
        if (value != 0 || text[i] != u'0') ++significant;
        if (significant > 8) return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(HexDigitValue(text[i]));
    }
    if (i == first) return std::nullopt;
    return value;
}

// Reads the magnitude of a decimal number; at most 2^31 (for the minus side).
std::optional<std::uint32_t> ReadDecimal(std::u16string_view text, std::size_t& i) {
    const std::size_t first = i;
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - u'0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        if (value > 0x80000000ull) return std::nullopt;
    }
    if (i == first) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<std::int32_t> TryParseIntegerText(std::u16string_view text) {
    text = text.substr(0, text.find(u'\0'));
    std::size_t i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';

    bool hex = false;
    if (i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    const auto magnitude = hex ? ReadHex(text, i) : ReadDecimal(text, i);
    if (!magnitude || i != text.size()) return std::nullopt;
    // Hexadecimal is exempt because its top bit is the sign bit. A negative decimal may reach
    // 2147483648, which ReadDecimal has already enforced.
    if (!hex && !negative && *magnitude > 0x7FFFFFFFu) return std::nullopt;
    // Negating unsigned avoids signed overflow: for -2147483648, 0 - 0x80000000 is 0x80000000
    // again, the bits of the smallest value.
    const std::uint32_t bits = negative ? 0u - *magnitude : *magnitude;
    return static_cast<std::int32_t>(bits);
}

std::int32_t ParseIntegerText(std::u16string_view text) {
    if (auto value = TryParseIntegerText(text)) return *value;
    throw ConversionFailure(FormatText(messages::kNotAnIntegerFormat, {text}));
}

}  // namespace velkaro
