#include "database/text_storage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/codepage.h"

namespace velkaro {
namespace {

// The character sets that the import runs against the server are in the
// end-to-end tests; these are the ones the program leaves to iconv, and
// those it knows nothing of, which the server decides on.
TEST(TextStorage, NamesTheCharacterSetThatLacksALetter) {
    const struct {
        ConnectionCharset connection;
        const char16_t* input;
        const char16_t* text;
        std::optional<std::u16string> lacking;
    } cases[] = {
        {ConnectionCharset::Win1252, u"ISO8859_15", u"\u20AC \u0160koda", std::nullopt},
        {ConnectionCharset::Win1252, u"ISO8859_15", u"1 \u00A4", u"ISO8859_15"},
        {ConnectionCharset::Win1252, u"WIN1250", u"\u0160koda", std::nullopt},
        {ConnectionCharset::Win1252, u"WIN1250", u"\u00C6", u"WIN1250"},
        {ConnectionCharset::Win1252, u"DOS850", u"M\u00FCller", std::nullopt},
        {ConnectionCharset::Win1252, u"ASCII", u"Muller", std::nullopt},
        {ConnectionCharset::Win1252, u"ASCII", u"M\u00FCller", u"ASCII"},
        {ConnectionCharset::Iso8859_1, u"ISO8859_15", u"\u0160koda", u"ISO8859_1"},
        {ConnectionCharset::Win1252, u"NO_SUCH_SET", u"\u0160koda \u00A4", std::nullopt},
        {ConnectionCharset::Win1252, u"OCTETS", u"\u0081", std::nullopt},
        // Not Windows-1252's to store at all: the refusal of its own comes first.
        {ConnectionCharset::Win1252, u"ASCII", u"\u0141ukasz", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(EncodeUtf8(std::u16string(c.input) + u": " + c.text));
        const TextStorage storage(c.connection, c.input);
        const std::optional<std::u16string_view> lacking = storage.Lacking(c.text);
        EXPECT_EQ(lacking ? std::optional<std::u16string>(*lacking) : std::nullopt, c.lacking);
    }
}

}  // namespace
}  // namespace velkaro
