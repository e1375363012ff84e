// Text at the program's edges: Windows-1252 stands for the 8-bit code page,
// UTF-8 is what Linux uses for file names and most terminals.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velkaro {

namespace detail {
// Bytes 0x80 to 0x9F; the rest of Windows-1252 equals ISO 8859-1.
inline constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace detail

// Every byte becomes one character; the five bytes Windows-1252 leaves
// undefined become U+0081, U+008D, U+008F, U+0090 and U+009D, so that every
// byte comes back unchanged from EncodeWindows1252.
std::u16string DecodeWindows1252(std::string_view bytes);
// Writes n characters to out.
void DecodeWindows1252(const unsigned char* in, std::size_t n, char16_t* out);
inline char16_t Windows1252ToChar(unsigned char byte) {
    return (byte & 0xE0) == 0x80 ? detail::kWindows1252High[byte - 0x80u] : byte;
}

// A character that Windows-1252 lacks becomes '?'; nothing is dropped.
std::string EncodeWindows1252(std::u16string_view text);
// Writes text.size() bytes to out.
void EncodeWindows1252(std::u16string_view text, char* out);
std::optional<unsigned char> CharToWindows1252(char16_t c);
// Whether Windows-1252 has every character of the text; checked for every
// line of the export, so the common characters take no branch.
bool AllWindows1252(std::u16string_view text);

// Strict UTF-8 checked block by block, without copying: a sequence may be
// cut between two blocks.
class Utf8Check {
public:
    void Add(std::string_view bytes);
    // Valid so far, and no sequence left open at the end.
    bool Valid() const { return valid_ && need_ == 0; }
    bool HasMultiByte() const { return multiByte_; }
    // A byte that no UTF-8 text can hold has come.
    bool Broken() const { return !valid_; }

private:
    bool valid_ = true;
    bool multiByte_ = false;
    int need_ = 0;  // continuation bytes still to come
    unsigned char low_ = 0x80;
    unsigned char high_ = 0xBF;
};

// Strict UTF-8: nullopt for any malformed, overlong or surrogate sequence.
std::optional<std::u16string> DecodeUtf8(std::string_view bytes);
// UTF-8 when the bytes are valid UTF-8, else Windows-1252 (decoded only then).
std::u16string DecodeUtf8OrWindows1252(std::string_view bytes);
// Text in the character set of the process locale (LC_CTYPE), as the C
// library gives its error texts: UTF-8 under a UTF-8 locale, else read as
// Windows-1252 (ISO 8859-1 and -15 differ from it in a few letters only).
std::u16string DecodeLocaleText(std::string_view bytes);
// A lone surrogate becomes U+FFFD.
std::string EncodeUtf8(std::u16string_view text);

// ASCII-only text, for the program's own formats and numbers.
std::u16string AsciiToText(std::string_view ascii);

}  // namespace velkaro
