// The opening of an export, once for the run and for --check, so that the
// check predicts the run: the file exists and opens, its date is taken and
// the file held to it, its character set decided, its header mapped to the
// fields, a data line required and only the mapped columns kept.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string_view>

#include "importfile/column_map.h"
#include "importfile/import_field.h"
#include "importfile/import_file_check.h"
#include "importfile/import_file_reader.h"

namespace velkaro {

// Sees each step's finding as the opening makes it.
class ExportOpeningSteps {
public:
    virtual ~ExportOpeningSteps() = default;
    virtual void Dated(const struct stat& /*status*/, const ImportFileDate& /*date*/) {}
    virtual void CharsetDecided(ExportCharset /*charset*/, const CharsetDecision& /*decision*/) {}
    // Whether the opening goes on with the header's map. By default a map
    // that lacks a field throws CheckColumnMap's failure; an override that
    // returns false ends the opening without columns instead.
    virtual bool Mapped(std::u16string_view /*header*/, const ColumnMap& map) {
        CheckColumnMap(map);
        return true;
    }
};

struct OpenedExport {
    ImportFileDate fileDate;
    // None where Mapped refused the header's map.
    std::optional<ColumnMap> columns;
};

// reader: not open; afterwards open at the first data line. Every failure of
// a step is thrown with its text.
OpenedExport OpenExport(ImportFileReader& reader, std::u16string_view fileName, ExportCharset charset,
                        HeaderVocabulary vocabulary, ExportOpeningSteps& steps);

}  // namespace velkaro
