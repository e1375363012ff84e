// How a run ends from another thread than its own (a stop signal, a server
// call past its time limit): at once, with one line if that can be written
// within a bound, whatever standard output does. A full pipe that nobody
// reads must not keep the process alive.
#pragma once

#include <string>
#include <string_view>

namespace velkaro {

class Console;

// The import pass has returned: the run is done but for closing the session.
void MarkImportComplete();
// From here to MarkImportComplete the commit of the import date is on its
// way: a run ended in that span says that the date may have been stored.
void MarkImportDateSent();
// The line for a run ended now: the failure's own, with the note that the
// date may have been stored when its commit was on its way and the server's
// answer is not known (refused: the server answered that it did not).
std::u16string EndLine(std::u16string_view failure, bool refused = false);

// Keeps every later server call from starting, gives the one in progress a
// moment to return, writes the line through the console as its last
// (standard error when that fails) and ends the process with exit code 1;
// should all that not be done within kLineBound, the process ends without
// the line. Once the import is complete it
// ends with exit code 0 and no line: the work is done and committed.
[[noreturn]] void EndRunFromOutside(Console& console, std::u16string_view line);

}  // namespace velkaro
