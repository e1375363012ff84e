#include "importfile/line_splitter.h"

#include "importfile/text.h"

namespace velkaro {
namespace {

std::u16string_view Unquote(std::u16string_view text) {
    if (text.size() > 2 && text.front() == u'"' && text.back() == u'"') {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

template <bool kQuotes>
void Split(std::u16string_view line, std::vector<ImportToken>& tokens) {
    tokens.clear();
    bool insideQuotes = false;
    std::size_t start = 0;
    int column = 1;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char16_t c = line[i];
        if (kQuotes && c == u'"') insideQuotes = !insideQuotes;
        const bool delimiter = c == u';' && !insideQuotes;
        if (!delimiter && i + 1 != line.size()) continue;
        const std::size_t end = delimiter ? i : i + 1;
        std::u16string_view text = Trim(line.substr(start, end - start));
        if (kQuotes) text = Unquote(text);
        tokens.push_back({column, text});
        start = i + 1;
        ++column;
    }
}

}  // namespace

void SplitDataLine(std::u16string_view line, std::vector<ImportToken>& tokens) {
    Split<true>(line, tokens);
}

std::vector<ImportToken> SplitDataLine(std::u16string_view line) {
    std::vector<ImportToken> tokens;
    Split<true>(line, tokens);
    return tokens;
}

std::vector<ImportToken> SplitHeaderLine(std::u16string_view line) {
    std::vector<ImportToken> tokens;
    Split<false>(line, tokens);
    return tokens;
}

}  // namespace velkaro
