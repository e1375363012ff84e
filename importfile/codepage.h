// Text at the program's edges: Windows-1252 stands for the 8-bit code page,
// UTF-8 is what Linux uses for file names and most terminals.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velkaro {

// Every byte becomes one character; the five bytes Windows-1252 leaves
// undefined become U+0081, U+008D, U+008F, U+0090 and U+009D, so that every
// byte comes back unchanged from EncodeWindows1252.
std::u16string DecodeWindows1252(std::string_view bytes);
char16_t Windows1252ToChar(unsigned char byte);

// A character that Windows-1252 lacks becomes '?'; nothing is dropped.
std::string EncodeWindows1252(std::u16string_view text);
std::optional<unsigned char> CharToWindows1252(char16_t c);

// Strict UTF-8: nullopt for any malformed, overlong or surrogate sequence.
std::optional<std::u16string> DecodeUtf8(std::string_view bytes);
// A lone surrogate becomes U+FFFD.
std::string EncodeUtf8(std::u16string_view text);

// ASCII-only text, for the program's own formats and numbers.
std::u16string AsciiToText(std::string_view ascii);

}  // namespace velkaro
