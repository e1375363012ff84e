/*
 * Converts between UTF-16 and two byte encodings, Windows-1252 and UTF-8. The Windows-1252
 * direction maps one byte to one character, so sizes are known beforehand and no input fails.
 * DecodeUtf8 gives up on the whole text at the first bad sequence, and DecodeUtf8OrWindows1252
 * takes that refusal as the sign to read the same bytes as Windows-1252. Utf8Check judges the same
 * rules without building text, carrying its state from one Add to the next.
 */
#include "base/codepage.h"

#include <langinfo.h>

#include <algorithm>
#include <cstdint>

namespace velkaro {

// Both directions copy first in a loop the compiler turns into vector code
// (flags of the characters' own width, no branches), then mend what lies in
// 0x80 to 0x9F or beyond 0xFF, which is rare: every byte of every line and
// field passes here.
void DecodeWindows1252(const unsigned char* in, std::size_t n, char16_t* out) {
    unsigned char high = 0;
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = in[i];
        // The mask keeps the top three bits, so it matches 0x80 to 0x9F alone: 0x9F gives 0x80,
        // 0xA0 gives 0xA0.
        high |= static_cast<unsigned char>((in[i] & 0xE0u) == 0x80u);
    }
    if (high == 0) return;
    for (std::size_t i = 0; i < n; ++i) out[i] = Windows1252ToChar(in[i]);
}

std::u16string DecodeWindows1252(std::string_view bytes) {
    std::u16string text(bytes.size(), u'\0');
    DecodeWindows1252(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), text.data());
    return text;
}

namespace {

// Not zero for a character that is not the byte of its own value: one of
// 0x80 to 0x9F or beyond 0xFF. Of the characters' width, so that the loops
// that gather it stay vector code.
constexpr std::uint16_t NotItsOwnByte(std::uint16_t c) {
    // The subtraction wraps in 16 bits, which lets one comparison test both ends: 0x41 becomes
    // 0xFFC1 and fails, 0x85 becomes 5 and passes. U+20AC is caught by its high byte.
    return static_cast<std::uint16_t>((c & 0xFF00u) | (static_cast<std::uint16_t>(c - 0x80u) < 0x20u ? 1u : 0u));
}

}  // namespace

std::optional<unsigned char> CharToWindows1252(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
    // The index in the table gives the byte: U+20AC at 0 is 0x80, U+0178 at 31 is 0x9F. U+0080 is
    // not in the table and ends as nullopt.
    for (std::size_t i = 0; i < detail::kWindows1252High.size(); ++i) {
        if (detail::kWindows1252High[i] == c) return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

void EncodeWindows1252(std::u16string_view text, char* out) {
    const char16_t* in = text.data();
    const std::size_t n = text.size();
    std::uint16_t other = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t c = in[i];
        // Keeps the low byte only, which is wrong for some characters until the second loop:
        // U+20AC leaves 0xAC here and 0x80 there.
        out[i] = static_cast<char>(c);
        other |= NotItsOwnByte(c);
    }
    if (other == 0) return;
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (NotItsOwnByte(c) != 0) {
            const auto b = CharToWindows1252(c);
            out[i] = b ? static_cast<char>(*b) : '?';
        }
    }
}

bool AllWindows1252(std::u16string_view text) {
    std::uint16_t other = 0;
    for (const std::uint16_t c : text) other |= NotItsOwnByte(c);
    // A set flag is only a suspicion, since U+20AC sets it and yet has a byte; the lookup then
    // decides.
    return other == 0 ||
           std::all_of(text.begin(), text.end(), [](char16_t c) { return CharToWindows1252(c).has_value(); });
}

std::string EncodeWindows1252(std::u16string_view text) {
    std::string bytes(text.size(), '\0');
    EncodeWindows1252(text, bytes.data());
    return bytes;
}

std::optional<std::u16string> DecodeUtf8(std::string_view bytes) {
    std::u16string text;
    // Enough for any input: UTF-16 never needs more units than UTF-8 needs bytes, four bytes
    // becoming two units.
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            text.push_back(b0);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        // The smallest code point that needs this length; a lower result is an overlong form.
        char32_t min = 0;
        if ((b0 & 0xE0) == 0xC0) {
            extra = 1, cp = b0 & 0x1Fu, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2, cp = b0 & 0x0Fu, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3, cp = b0 & 0x07u, min = 0x10000;
        } else {
            return std::nullopt;
        }
        // The last continuation byte must lie inside the text, or the loop below would read past
        // the end: a three-byte lead at 0 in a text of two bytes gives 2 >= 2.
        if (i + static_cast<std::size_t>(extra) >= bytes.size()) return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((b & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (b & 0x3Fu);
        }
        // The bytes C0 80 decode to 0, below the minimum 0x80, and are refused here.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        if (cp >= 0x10000) {
            // Splits the 20 bits left after the subtraction into two halves of ten: U+1F600 leaves
            // 0xF600, which gives D83D and DE00.
            cp -= 0x10000;
            text.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(cp));
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return text;
}

std::string EncodeUtf8(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // The bound on i + 1 comes before the reads of the next unit; a high surrogate at the very
        // end falls through to the replacement below.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            bytes.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            bytes.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            bytes.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            bytes.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            bytes.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return bytes;
}

std::u16string AsciiToText(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

void Utf8Check::Add(std::string_view bytes) {
    for (const char c : bytes) {
        if (!valid_) return;
        const auto b = static_cast<unsigned char>(c);
        if (need_ > 0) {
            // Outside a lead byte's special cases the range is 0x80 to 0xBF. A narrowed range
            // holds for the first continuation byte only, hence the reset after it.
            if (b < low_ || b > high_) {
                valid_ = false;
                return;
            }
            --need_;
            low_ = 0x80;
            high_ = 0xBF;
            continue;
        }
        if (b < 0x80) continue;
        multiByte_ = true;
        // The ranges of RFC 3629: no overlong form, no surrogate, nothing past U+10FFFF.
        if (b >= 0xC2 && b <= 0xDF) {
            need_ = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need_ = 2;
            // E0 80 would start an overlong form and ED A0 a surrogate, so the second byte alone
            // settles both. F0 and F4 below are narrowed in the same way.
            if (b == 0xE0) low_ = 0xA0;
            if (b == 0xED) high_ = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need_ = 3;
            if (b == 0xF0) low_ = 0x90;
            if (b == 0xF4) high_ = 0x8F;
        } else {
            valid_ = false;
        }
    }
}

std::u16string DecodeLocaleText(std::string_view bytes) {
    const char* codeset = nl_langinfo(CODESET);
    // Bytes that are not valid UTF-8 are still read as Windows-1252 under a UTF-8 locale, so an
    // error text is never lost.
    if (codeset != nullptr && std::string_view(codeset) == "UTF-8") return DecodeUtf8OrWindows1252(bytes);
    return DecodeWindows1252(bytes);
}

std::u16string DecodeUtf8OrWindows1252(std::string_view bytes) {
    if (auto text = DecodeUtf8(bytes)) return std::move(*text);
    return DecodeWindows1252(bytes);
}

}  // namespace velkaro
