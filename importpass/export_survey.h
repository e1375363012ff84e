// The data lines of an export read through as a run would read and bind
// them, with no call made: what the run would send, and the lines it would
// refuse or stop at.
#pragma once

#include <string>
#include <vector>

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
};

// reader: open, its header read. binder and params: the run's binding into
// the prepared calls; null when there are none (the database could not be
// reached), and then only the lines are counted. Reading ends at the first
// refusal that would end the run; failures of the file are such refusals.
ExportSurvey SurveyExport(ImportFileReader& reader, LineBinder* binder, const CallParameters* params);

}  // namespace velkaro
