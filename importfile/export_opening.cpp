#include "importfile/export_opening.h"

#include <string>

namespace velkaro {

OpenedExport OpenExport(ImportFileReader& reader, std::u16string_view fileName, ExportCharset charset,
                        HeaderVocabulary vocabulary, ExportOpeningSteps& steps) {
    CheckImportFileExists(fileName);
    reader.Open(fileName);
    const struct stat status = reader.Status();
    OpenedExport opened{TakeFileDate(status), std::nullopt};
    reader.ExpectUnchanged(opened.fileDate.stamp);
    steps.Dated(status, opened.fileDate);
    // An export that cannot be imported at all (not valid in its character
    // set, empty, a line over the limit, a header that lacks a field, no
    // data line) ends here, before a run marks anything.
    const ExportCharset decided = reader.DecideCharset(charset);
    steps.CharsetDecided(decided, reader.Decision());
    const std::u16string header(reader.ReadLine());
    const ColumnMap columns = BuildColumnMap(header, vocabulary);
    if (!steps.Mapped(header, columns)) return opened;
    reader.RequireDataLine();
    reader.KeepColumns(LastMappedColumn(columns));
    opened.columns = columns;
    return opened;
}

}  // namespace velkaro
