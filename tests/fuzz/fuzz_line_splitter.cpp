/*
 * Splits one arbitrary line as data and as a header, and checks both token lists against the line
 * itself, by its semicolon count and its address range.
 */
#include <cstddef>
#include <cstdint>

#include "base/codepage.h"
#include "importfile/line_splitter.h"
#include "tests/fuzz/fuzz_check.h"

using namespace velkaro;

namespace {

// The token texts point into line, so the caller's string must stay alive and unchanged during the
// check.
void CheckTokens(std::u16string_view line, const std::vector<ImportToken>& tokens, bool header) {
    std::size_t semicolons = 0;
    for (char16_t c : line) semicolons += c == u';';
    FUZZ_CHECK(tokens.size() <= semicolons + 1);
    FUZZ_CHECK(line.empty() == tokens.empty());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const ImportToken& t = tokens[i];
        FUZZ_CHECK(t.column == static_cast<int>(i) + 1);
        // Every text is a piece of the line.
        FUZZ_CHECK(t.text.empty() ||
                   (t.text.data() >= line.data() && t.text.data() + t.text.size() <= line.data() + line.size()));
        if (header && !t.text.empty()) FUZZ_CHECK(t.text.front() > 0x20 && t.text.back() > 0x20);
    }
    // A closing semicolon opens no further header column: "a;b" and "a;b;" both give 2 tokens, and
    // ";" gives 1. Data lines only get the upper bound above.
    if (header) FUZZ_CHECK(tokens.size() == (line.empty() ? 0 : semicolons + (line.back() == u';' ? 0 : 1)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string line = DecodeWindows1252(std::string_view(reinterpret_cast<const char*>(data), size));
    CheckTokens(line, SplitDataLine(line), false);
    CheckTokens(line, SplitHeaderLine(line), true);
    return 0;
}
