// Where the program's lines go. Every line is written at once with its line
// end; a refused write throws IoFailure.
#pragma once

#include <iconv.h>
#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/line_level.h"

namespace velkaro {

class Console {
public:
    virtual ~Console() = default;
    virtual void WriteLine(std::u16string_view text, LineLevel level = LineLevel::Info) = 0;
    // The process's last line, from the thread that ends it: no line of
    // another thread follows it.
    virtual void WriteLastLine(std::u16string_view text, LineLevel level = LineLevel::Info) { WriteLine(text, level); }
};

// How a descriptor is written to: a file or a pipe gets Windows-1252 and
// CR LF, every byte of the data kept; a terminal gets the locale's character
// set and CR LF; the systemd journal gets UTF-8 and LF, each line led by its
// level's syslog prefix ("<3>" err, "<4>" warning, "<6>" info), which
// journald takes as the priority (SyslogLevelPrefix=, on by default). On a
// terminal and in the journal control characters from data are shown as '?'.
enum class ConsoleKind { File, Terminal, Journal };

// JOURNAL_STREAM ("device:inode", or null when unset) names the file that
// info describes: standard output is then the journal.
bool IsJournalStream(const char* journalStream, const struct stat& info);

// The text with every line break inside it (LF or CR LF) and at its end as
// the kind's line end; controls other than those become '?' unless the kind
// is a file. In the journal every line starts with the level's prefix, so
// that one in the data ("<3>...") stays text.
std::u16string LaidOutLine(std::u16string_view text, ConsoleKind kind, LineLevel level = LineLevel::Info);

// Standard output (or any descriptor), its kind decided once at the start.
class FdConsole final : public Console {
public:
    // open is false for a standard output that was closed at start (and is
    // now held by /dev/null): every line then fails with "E/A-Fehler 105".
    FdConsole(int fd, const char* journalStream = nullptr, bool open = true);
    ~FdConsole() override;
    FdConsole(const FdConsole&) = delete;
    FdConsole& operator=(const FdConsole&) = delete;

    // Safe to call from a second thread. A line waits up to one second for
    // one in progress, then is written anyway: a stop signal's line must get
    // out even when the run's own write blocks (a full pipe), at the cost of
    // possibly mixing with it then.
    void WriteLine(std::u16string_view text, LineLevel level = LineLevel::Info) override;
    // A line still in progress comes first; a line begun after this one
    // waits for the end of the process and is never written.
    void WriteLastLine(std::u16string_view text, LineLevel level = LineLevel::Info) override;
    // For the tests: the kind decided at the start.
    ConsoleKind Kind() const { return kind_; }

private:
    std::string Encode(std::u16string_view text) const;
    void Write(std::u16string_view text, LineLevel level, bool last);

    int fd_;
    bool open_;
    ConsoleKind kind_ = ConsoleKind::File;
    bool terminalUtf8_ = false;
    std::optional<iconv_t> toTerminal_;  // opened once, for a terminal that is not UTF-8
    std::timed_mutex mutex_;
    std::atomic<bool> lastWritten_{false};
};

// "E/A-Fehler 105" when the descriptor is closed or not open for writing,
// "Dateizugriff verweigert" for EACCES/EPERM, else "E/A-Fehler <errno>".
std::u16string ConsoleErrorText(int error);

}  // namespace velkaro
