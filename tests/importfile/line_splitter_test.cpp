/*
 * Data lines and header lines are cut at semicolons into tokens that carry a column number,
 * counted from 1, and a trimmed text. The two tests run tables through SplitDataLine, where quotes
 * hide semicolons, and SplitHeaderLine, where they do not. AsPairs turns both results into the
 * same comparable form.
 */
#include "importfile/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/codepage.h"

namespace velkaro {
namespace {

using Tokens = std::vector<std::pair<int, std::u16string>>;

// Copies the texts into strings of their own, so that whole results compare with the expected
// lists by ==.
Tokens AsPairs(const std::vector<ImportToken>& tokens) {
    Tokens out;
    for (const auto& t : tokens) out.emplace_back(t.column, std::u16string(t.text));
    return out;
}

struct SplitCase {
    std::u16string line;
    Tokens expected;
};

TEST(SplitDataLine, CutsTrimsAndUnquotes) {
    // A semicolon at the end opens no further field, so "a;b;" has two tokens, but a lone ";"
    // still gives one empty token and an empty line none. Trimming comes before unquoting, which
    // keeps the blanks inside " c ". The outer quotes go only if something stands between them:
    // two quotes stay as they are, three leave one. Doubled quotes inside are not merged, and an
    // unclosed quote hides semicolons up to the end of the line.
    const std::vector<SplitCase> cases = {
        {u"a;b", {{1, u"a"}, {2, u"b"}}},
        {u"a;;b", {{1, u"a"}, {2, u""}, {3, u"b"}}},
        {u";a", {{1, u""}, {2, u"a"}}},
        {u"a;b;", {{1, u"a"}, {2, u"b"}}},
        {u"", {}},
        {u"   ", {{1, u""}}},
        {u";", {{1, u""}}},
        {u"1;\"Meier; Sohn\";x", {{1, u"1"}, {2, u"Meier; Sohn"}, {3, u"x"}}},
        {u"  \"a b\"  ;\" c \"", {{1, u"a b"}, {2, u" c "}}},
        {u"\"\"", {{1, u"\"\""}}},
        {u"\"\"\"", {{1, u"\""}}},
        {u"\"a\"\"b\"", {{1, u"a\"\"b"}}},
        // Quotes that open inside a field still hide the semicolons.
        {u"ab\"c;d\"e;f", {{1, u"ab\"c;d\"e"}, {2, u"f"}}},
        {u"a;\"b;c", {{1, u"a"}, {2, u"\"b;c"}}},
        {u"\t x \x01;\x1Fy", {{1, u"x"}, {2, u"y"}}},
        {std::u16string(u"a\0b;c", 5), {{1, std::u16string(u"a\0b", 3)}, {2, u"c"}}},
        // Long fields, so that semicolons and quotes also stand past the first blocks.
        {u"Autohaus Müller GmbH & Co;\"Hauptstraße; Hinterhaus\";80331 München;",
         {{1, u"Autohaus Müller GmbH & Co"}, {2, u"Hauptstraße; Hinterhaus"}, {3, u"80331 München"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(EncodeUtf8(c.line));
        EXPECT_EQ(AsPairs(SplitDataLine(c.line)), c.expected);
    }
}

TEST(SplitHeaderLine, QuotesAreOrdinaryCharacters) {
    const std::vector<SplitCase> cases = {
        {u"KDNR; NAME ;", {{1, u"KDNR"}, {2, u"NAME"}}},
        {u"\"KDNR\";\"a;b\"", {{1, u"\"KDNR\""}, {2, u"\"a"}, {3, u"b\""}}},
        {u";;KDNR", {{1, u""}, {2, u""}, {3, u"KDNR"}}},
        {u"", {}},
        {u"KDNR", {{1, u"KDNR"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(EncodeUtf8(c.line));
        EXPECT_EQ(AsPairs(SplitHeaderLine(c.line)), c.expected);
    }
}

}  // namespace
}  // namespace velkaro
