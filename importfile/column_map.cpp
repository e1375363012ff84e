/*
 * Matches the tokens of a header line against one vocabulary and records where each field stands.
 * BuildColumnMap tolerates gaps, and CheckColumnMap is the step that turns them into a Failure.
 */
#include "importfile/column_map.h"

#include <algorithm>

#include "base/failure.h"
#include "base/messages.h"
#include "base/text.h"
#include "importfile/line_splitter.h"

namespace velkaro {

ColumnMap BuildColumnMap(std::u16string_view headerLine, HeaderVocabulary vocabulary) {
    // The braces matter: they set every column to 0, the value CheckColumnMap searches for.
    ColumnMap map{};
    const auto& names = HeaderNames(vocabulary);
    for (const ImportToken& token : SplitHeaderLine(headerLine)) {
        const std::u16string upper = AsciiUpper(token.text);
        for (std::size_t field = 0; field < names.size(); ++field) {
            if (names[field] == upper) map[field] = token.column;
        }
    }
    return map;
}

void CheckColumnMap(const ColumnMap& map) {
    if (std::find(map.begin(), map.end(), 0) != map.end()) {
        throw Failure(messages::kBadImportFile);
    }
}

std::size_t LastMappedColumn(const ColumnMap& map) {
    return static_cast<std::size_t>(*std::max_element(map.begin(), map.end()));
}

}  // namespace velkaro
