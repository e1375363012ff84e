// Which column of the import file holds which field.
#pragma once

#include <array>
#include <string_view>

#include "importfile/import_field.h"

namespace velkaro {

// The 1-based column of each field's header, 0 while no header named it.
using ColumnMap = std::array<int, kImportFieldCount>;

// Header tokens are upper-cased a to z only and compared exactly with the
// vocabulary's names; a field named twice keeps the later column. Never fails.
ColumnMap BuildColumnMap(std::u16string_view headerLine, HeaderVocabulary vocabulary);

// Throws Failure "Fehler in der Importdatei!" when any field has no column.
void CheckColumnMap(const ColumnMap& map);

// The last column a field is read from: a data line's fields after it are
// never looked at.
std::size_t LastMappedColumn(const ColumnMap& map);

}  // namespace velkaro
