#include "importfile/line_splitter.h"

#include "base/text.h"
#include "importfile/separator_search.h"

namespace velkaro {
namespace {

// A token of more than two characters enclosed in double quotes loses
// them; "" and a lone quote stay as they are.
std::u16string_view DropTokenQuotes(std::u16string_view text) {
    if (text.size() > 2 && text.front() == u'"' && text.back() == u'"') {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

template <bool kQuotes>
void Split(std::u16string_view line, std::vector<ImportToken>& tokens, std::size_t maxColumns) {
    tokens.clear();
    if (maxColumns == 0) return;
    int column = 1;
    const auto emit = [&](std::size_t start, std::size_t end) {
        std::u16string_view text = Trim(line.substr(start, end - start));
        if constexpr (kQuotes) text = DropTokenQuotes(text);
        tokens.push_back({column++, text});
    };
    bool insideQuotes = false;
    std::size_t start = 0;
    const char16_t* chars = line.data();
    for (std::size_t i = 0; (i = FindSemicolonOrQuote(chars, i, line.size())) < line.size(); ++i) {
        if (chars[i] == u'"') {
            if constexpr (kQuotes) insideQuotes = !insideQuotes;
        } else if (!insideQuotes) {
            emit(start, i);
            start = i + 1;
            if (tokens.size() == maxColumns) return;
        }
    }
    // The last character ends the last token, unless it was a delimiter
    // that has ended it already.
    if (start < line.size()) emit(start, line.size());
}

}  // namespace

void SplitDataLine(std::u16string_view line, std::vector<ImportToken>& tokens, std::size_t maxColumns) {
    Split<true>(line, tokens, maxColumns);
}

std::vector<ImportToken> SplitDataLine(std::u16string_view line) {
    std::vector<ImportToken> tokens;
    Split<true>(line, tokens, static_cast<std::size_t>(-1));
    return tokens;
}

std::vector<ImportToken> SplitHeaderLine(std::u16string_view line) {
    std::vector<ImportToken> tokens;
    Split<false>(line, tokens, static_cast<std::size_t>(-1));
    return tokens;
}

}  // namespace velkaro
