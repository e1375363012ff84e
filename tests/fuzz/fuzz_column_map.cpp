/*
 * Feeds arbitrary bytes, decoded as Windows-1252, to the header splitter and to the column map of
 * each vocabulary, then holds every map against the splitter's column count and against the
 * verdict of CheckColumnMap.
 */
#include <cstddef>
#include <cstdint>

#include "base/codepage.h"
#include "base/failure.h"
#include "importfile/column_map.h"
#include "importfile/line_splitter.h"
#include "tests/fuzz/fuzz_check.h"

using namespace velkaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string line = DecodeWindows1252(std::string_view(reinterpret_cast<const char*>(data), size));
    const int columns = static_cast<int>(SplitHeaderLine(line).size());
    for (const auto vocabulary : {HeaderVocabulary::Internal, HeaderVocabulary::German, HeaderVocabulary::English}) {
        const ColumnMap map = BuildColumnMap(line, vocabulary);
        // Zero stands for a field without a column, so a single zero makes the map incomplete.
        bool complete = true;
        for (std::size_t i = 0; i < map.size(); ++i) {
            FUZZ_CHECK(map[i] >= 0 && map[i] <= columns);
            complete = complete && map[i] != 0;
            // A column names at most one field.
            for (std::size_t k = 0; k < i; ++k) FUZZ_CHECK(map[i] == 0 || map[i] != map[k]);
        }
        // The verdict has to agree both ways: a return only for a complete map, the import file
        // message only for an incomplete one.
        try {
            CheckColumnMap(map);
            FUZZ_CHECK(complete);
        } catch (const Failure& f) {
            FUZZ_CHECK(!complete && f.Message() == u"Fehler in der Importdatei!");
        }
    }
    return 0;
}
