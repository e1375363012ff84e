// The data lines of an export read through as a run would read and bind
// them, with no call made: what the run would send, and the lines it would
// refuse or stop at.
#pragma once

#include <string>
#include <vector>

#include "importfile/import_file_reader.h"

namespace velkaro {

class ImportFileReader;
class LineBinder;
struct CallParameters;

// The refused lines shown with their reasons; the rest are counted.
inline constexpr std::size_t kShownRefusals = 10;

struct ExportSurvey {
    int lines = 0;      // data lines, the header not counted
    int customers = 0;  // INSERT_KD calls a run would make
    int vehicles = 0;   // INSERT_FZG calls
    int refusedLines = 0;
    // "Zeile N: <reason>", the line numbered as in an editor (the header is 1).
    std::vector<std::u16string> firstRefusals;
    // A refusal that ends the run, not a record error.
    bool endsRun = false;
    // What the run turns into something else without a word.
    LineCount datesOfToday;       // a vehicle whose EZULDAT holds no date: today's is stored
    LineCount skipped;            // a line whose customer number converts to 0: no call
    LineCount sharedVehicleKeys;  // a VIN whose FZID another VIN of its customer has
    LineCount controlLetters;     // Š, €, „ “ that an ISO8859_1 database keeps as C1 controls
};

// reader: open, its header read. binder and params: the run's binding into
// the prepared calls; null when there are none (the database could not be
// reached), and then only the lines are counted. Reading ends at the first
// refusal that would end the run; failures of the file are such refusals.
// controlLetters: the database keeps the bytes of Š, € and „ “ as ISO8859_1's
// control characters.
ExportSurvey SurveyExport(ImportFileReader& reader, LineBinder* binder, const CallParameters* params,
                          bool controlLetters = false);

}  // namespace velkaro
