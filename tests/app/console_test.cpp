/*
 * Checks how text becomes bytes on an output descriptor. The output is classed as file, terminal
 * or journal, and that class decides line ends, control characters and character set. The
 * FdConsole tests write through real descriptors, while the LaidOutLine tests check the layout
 * alone, before any encoding. Some tests change state of the whole process, the SIGPIPE handler or
 * the locale, and put it back afterwards.
 */
#include "app/console.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <termios.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <functional>

#include "base/codepage.h"
#include "base/failure.h"
#include "tests/support/failure_matchers.h"
#include "tests/support/temp_dir.h"

namespace velkaro {
namespace {

// WriteLine adds its own line end even when the text already ends in one, so the second call
// leaves an empty line after b. Ł does not exist in Windows-1252 and comes out as '?'.
TEST(FdConsole, FilesGetWindows1252AndCrLf) {
    test::TempDir dir;
    const std::string path = dir.File("out.txt");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    {
        FdConsole console(fd);
        console.WriteLine(u"Müller €");
        console.WriteLine(u"a\r\nb\r\n");
        console.WriteLine(u"Ł");
    }
    ::close(fd);
    EXPECT_EQ(test::ReadFileBytes(path), "M\xFCller \x80\r\na\r\nb\r\n\r\n?\r\n");
}

TEST(FdConsole, TheJournalGetsUtf8AndLfWhenJournalStreamNamesTheOutput) {
    test::TempDir dir;
    const std::string path = dir.File("journal.txt");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    struct stat info {};
    ASSERT_EQ(::fstat(fd, &info), 0);
    // systemd writes JOURNAL_STREAM as device and inode in decimal with a colon between, so the
    // pair that fstat reports makes even an ordinary file count as the journal.
    const std::string matching = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    const std::string otherInode = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino + 1);
    {
        FdConsole journal(fd, matching.c_str());
        EXPECT_EQ(journal.Kind(), ConsoleKind::Journal);
        journal.WriteLine(u"Kunde für Übernahme gesperrt\x1B[2J\r\nAt trigger\nx");
    }
    // The whole value must match: a neighbouring inode, text that is no pair at all, and the right
    // pair with a character after it each leave the output a file.
    for (const std::string& variable : {otherInode, std::string("nonsense"), matching + "x"}) {
        SCOPED_TRACE(variable);
        FdConsole file(fd, variable.c_str());
        EXPECT_EQ(file.Kind(), ConsoleKind::File);
    }
    ::close(fd);
    // The consoles of the loop write nothing, so only the journal's three lines are in the file.
    // The literal is split after \x9C because the b that follows is a hex digit and would be taken
    // into the escape.
    EXPECT_EQ(test::ReadFileBytes(path),
              "<6>Kunde f\xC3\xBCr \xC3\x9C"
              "bernahme gesperrt?[2J\n<6>At trigger\n<6>x\n");
}

TEST(LaidOutLine, LineEndsAndControlsByKind) {
    // A CR directly before LF belongs to the break, while a lone CR is a control and becomes '?'
    // outside files. DEL and the codes 0x9B and 0x81 are treated the same way.
    const struct {
        std::u16string text;
        std::u16string file, terminal, journal;
    } cases[] = {
        {u"a", u"a\r\n", u"a\r\n", u"<6>a\n"},
        {u"a\nb", u"a\r\nb\r\n", u"a\r\nb\r\n", u"<6>a\n<6>b\n"},
        {u"a\r\nb\r\n", u"a\r\nb\r\n\r\n", u"a\r\nb\r\n\r\n", u"<6>a\n<6>b\n<6>\n"},
        // Data keeps its bytes in a file; a terminal and the journal see no controls.
        {u"\x1B]0;x\x07\tz", u"\x1B]0;x\x07\tz\r\n", u"?]0;x??z\r\n", u"<6>?]0;x??z\n"},
        {u"a\rb\x7F\x9B\x81", u"a\rb\x7F\x9B\x81\r\n", u"a?b???\r\n", u"<6>a?b???\n"},
        {u"", u"\r\n", u"\r\n", u"<6>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(EncodeUtf8(c.text));
        EXPECT_EQ(LaidOutLine(c.text, ConsoleKind::File), c.file);
        EXPECT_EQ(LaidOutLine(c.text, ConsoleKind::Terminal), c.terminal);
        EXPECT_EQ(LaidOutLine(c.text, ConsoleKind::Journal), c.journal);
    }
}

// Only the journal keeps a level, on every line of a text; a level prefix
// in the data follows the line's own, so journald reads it as text.
TEST(LaidOutLine, TheJournalLeadsEveryLineWithItsLevel) {
    const struct {
        std::u16string text;
        LineLevel level;
        std::u16string journal;
    } cases[] = {
        {u"<3>a", LineLevel::Info, u"<6><3>a\n"},
        {u"Fehler in Kunde: 7 Meldung: x\n<3>y", LineLevel::Warning, u"<4>Fehler in Kunde: 7 Meldung: x\n<4><3>y\n"},
        {u"ISC ERROR CODE:1\n\nISC ERROR MESSAGE:\r\nz", LineLevel::Error,
         u"<3>ISC ERROR CODE:1\n<3>\n<3>ISC ERROR MESSAGE:\n<3>z\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(EncodeUtf8(c.text));
        EXPECT_EQ(LaidOutLine(c.text, ConsoleKind::Journal, c.level), c.journal);
        EXPECT_EQ(LaidOutLine(c.text, ConsoleKind::File, c.level), LaidOutLine(c.text, ConsoleKind::File));
        EXPECT_EQ(LaidOutLine(c.text, ConsoleKind::Terminal, c.level), LaidOutLine(c.text, ConsoleKind::Terminal));
    }
}

TEST(FdConsole, RefusedWritesCarryTheErrorText) {
    // Without this, the write to the pipe that has no reader would end the test process by signal
    // instead of returning EPIPE.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    // Each case opens a descriptor to write to (and owns it: -1 after closing).
    const struct {
        const char* what;
        std::function<int()> open;
        bool openAtStart;
        // 28 and 32 are Linux's own numbers for ENOSPC and EPIPE; a descriptor that cannot be
        // written to is reported as 105 rather than as EBADF's 9.
        std::u16string message;
    } cases[] = {
        {"a full device", [] { return ::open("/dev/full", O_WRONLY); }, true, u"E/A-Fehler 28"},
        {"a pipe without reader",
         [] {
             int fds[2];
             if (pipe(fds) != 0) return -1;
             ::close(fds[0]);
             return fds[1];
         },
         true, u"E/A-Fehler 32"},
        {"a closed descriptor",
         [] {
             const int fd = ::dup(1);
             ::close(fd);
             return fd;
         },
         true, u"E/A-Fehler 105"},
        {"a descriptor open for reading", [] { return ::open("/dev/null", O_RDONLY); }, true, u"E/A-Fehler 105"},
        // Standard output closed at start and held by /dev/null since.
        {"closed at start", [] { return ::open("/dev/null", O_WRONLY); }, false, u"E/A-Fehler 105"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = c.open();
        FdConsole console(fd, nullptr, c.openAtStart);
        EXPECT_THAT([&] { console.WriteLine(u"x"); }, test::ThrowsText<IoFailure>(c.message));
        if (fd >= 0) ::close(fd);
    }
    std::signal(SIGPIPE, previous);
}

// What a terminal in the given locale receives for one line.
std::string TerminalBytes(const char* locale, std::u16string_view text) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    grantpt(master);
    unlockpt(master);
    const int slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);  // no CR LF translation by the terminal itself
    tcsetattr(slave, TCSANOW, &raw);
    // The name is copied into a string because the next setlocale call may overwrite the buffer
    // behind the returned pointer.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, locale);
    {
        FdConsole console(slave);
        console.WriteLine(text);
    }
    std::setlocale(LC_ALL, saved.c_str());
    char buffer[256];
    // The line is short enough to wait whole in the terminal's queue, so one read gets it. A
    // failed read gives -1, which becomes an empty string below.
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    ::close(slave);
    ::close(master);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

TEST(FdConsole, TerminalsGetTheLocalesCharacterSet) {
    EXPECT_EQ(TerminalBytes("C.UTF-8", u"Müller €"), "M\xC3\xBCller \xE2\x82\xAC\r\n");
    // The C locale's ASCII lacks both: each becomes '?', nothing is dropped.
    EXPECT_EQ(TerminalBytes("C", u"Müller €"), "M?ller ?\r\n");
    // Raw mode passes LF through unchanged, so the CR before it can only come from the console.
    EXPECT_EQ(TerminalBytes("C", u"a\x1B[31mb\nc"), "a?[31mb\r\nc\r\n");
}

}  // namespace
}  // namespace velkaro
