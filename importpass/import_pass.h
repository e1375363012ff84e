// The database phase of a run: mark the old data, then one INSERT_KD per
// new customer and one INSERT_FZG per vehicle line, each failing call
// reported and counted, and LASTIMPORT stored after a clean pass.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/line_level.h"
#include "base/local_date_time.h"
#include "database/call_batch.h"
#include "importfile/column_map.h"
#include "importfile/date_reading.h"

namespace velkaro {

class DatabaseTransaction;
class ImportFileReader;
class SqlStatement;

// Makes the batch of a prepared statement, or null where batches cannot be
// had (CallBatch::Open's rule).
using BatchOpener =
    std::function<std::unique_ptr<CallBatch>(SqlStatement&, DatabaseTransaction&, AfterFailure, std::size_t)>;

struct ImportPassInputs {
    SqlStatement& customerStatement;
    SqlStatement& vehicleStatement;
    // Of the guard transaction (import_guard.h), which the caller commits.
    SqlStatement& dateStatement;
    // The statements' transaction; its commit mode chooses batches or not.
    DatabaseTransaction& transaction;
    // Opened by the run before the marking and closed by it, its header read
    // and mapped (columns) before the marking too, so that a file that
    // cannot be imported at all marks nothing; the pass reads the data lines
    // and checks after the last that the file did not change
    // (ExpectUnchanged is set).
    ImportFileReader& reader;
    ColumnMap columns{};
    bool verbose = false;
    LocalDateTime fileDate;
    DateSettings dateSettings;
    std::function<std::chrono::year_month_day()> today;
    std::function<void(std::u16string_view, LineLevel)> print;
    // Empty: Firebird's batches (CallBatch::Open).
    BatchOpener openBatch;
};

struct ImportCounters {
    int customers = 0;
    int vehicles = 0;
    int errors = 0;
};

// Everything but a failing procedure call ends the pass as an exception.
ImportCounters RunImportPass(const ImportPassInputs& inputs);

}  // namespace velkaro
