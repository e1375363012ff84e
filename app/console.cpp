/*
 * Turns a line of UTF-16 text into the bytes its destination reads and writes them out unbuffered.
 * The constructor settles the kind of descriptor; from then on a line passes through LaidOutLine
 * for line ends, prefix and masking, through Encode for the character set, and into the write
 * loop. The timed mutex normally keeps lines of different threads apart, and lastWritten_ shuts
 * out lines that come after the process's last one.
 */
#include "app/console.h"

#include <langinfo.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "base/codepage.h"
#include "base/failure.h"
#include "base/io_error_text.h"
#include "base/messages.h"
#include "base/process_end.h"

namespace velkaro {
namespace {

constexpr int kNoStandardOutput = 105;

// Covers C0, DEL and C1, so a tab counts too. C1 matters because U+009B alone can open a terminal
// escape sequence, just as ESC [ does.
bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Converts code point by code point, so that one the terminal's character
// set lacks becomes '?' and the rest still arrives.
std::string ConvertForTerminal(iconv_t cd, std::u16string_view text) {
    std::string out;
    const std::string utf8 = EncodeUtf8(text);
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        length = std::min(length, utf8.size() - i);
        char in[4];
        utf8.copy(in, length, i);
        char converted[16];
        char* inPtr = in;
        std::size_t inLeft = length;
        char* outPtr = converted;
        std::size_t outLeft = sizeof converted;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            // Puts the descriptor back into its initial state, so that the refused character does
            // not affect the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            out.push_back('?');
        } else {
            out.append(converted, sizeof converted - outLeft);
        }
        i += length;
    }
    return out;
}

}  // namespace

// The variable is inherited, so a process whose output was redirected still sees it; comparing
// device and inode with the open descriptor tells the two cases apart.
bool IsJournalStream(const char* journalStream, const struct stat& info) {
    if (journalStream == nullptr) return false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    char rest = 0;
    // The trailing %c catches leftovers: "8:123" converts two fields and passes, "8:123x" converts
    // three and "8" one, and both are refused.
    if (std::sscanf(journalStream, "%llu:%llu%c", &device, &inode, &rest) != 2) return false;
    return device == static_cast<unsigned long long>(info.st_dev) &&
           inode == static_cast<unsigned long long>(info.st_ino);
}

std::u16string LaidOutLine(std::u16string_view text, ConsoleKind kind, LineLevel level) {
    const bool journal = kind == ConsoleKind::Journal;
    const std::u16string_view lineEnd = journal ? u"\n" : u"\r\n";
    const std::u16string_view prefix = !journal                      ? u""
                                       : level == LineLevel::Error   ? u"<3>"
                                       : level == LineLevel::Warning ? u"<4>"
                                                                     : u"<6>";
    const bool maskControls = kind != ConsoleKind::File;
    std::u16string out(prefix);
    out.reserve(text.size() + 6);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // CR LF is taken as one break by skipping its CR. As an error in the journal, "a\r\nb"
        // becomes "<3>a", LF, "<3>b", LF. A lone CR is no break: it is masked or, for a file,
        // kept.
        if (c == u'\n' || (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) {
            if (c == u'\r') ++i;
            out += lineEnd;
            out += prefix;
        } else if (maskControls && IsControl(c)) {
            out += u'?';
        } else {
            out += c;
        }
    }
    out += lineEnd;
    return out;
}

std::u16string ConsoleErrorText(int error) {
    if (error == EBADF) return IoErrorNumberText(kNoStandardOutput);
    if (error == EACCES || error == EPERM) return std::u16string(messages::kAccessDenied);
    return IoErrorNumberText(error);
}

FdConsole::FdConsole(int fd, const char* journalStream, bool open) : fd_(fd), open_(open) {
    if (!open_) return;
    struct stat info {};
    if (isatty(fd) == 1) {
        kind_ = ConsoleKind::Terminal;
        // nl_langinfo reports the locale in force now, so the program's setlocale call has to come
        // before this constructor.
        const std::string codeset = nl_langinfo(CODESET);
        terminalUtf8_ = codeset == "UTF-8";
        if (!terminalUtf8_) {
            // If iconv has no such converter, toTerminal_ stays empty and Encode falls back to
            // Windows-1252.
            iconv_t cd = iconv_open(codeset.c_str(), "UTF-8");
            // iconv_open's failure value is (iconv_t)-1.
            if (cd != reinterpret_cast<iconv_t>(-1)) toTerminal_ = cd;  // NOLINT(performance-no-int-to-ptr)
        }
    } else if (::fstat(fd, &info) == 0 && IsJournalStream(journalStream, info)) {
        kind_ = ConsoleKind::Journal;
    }
}

FdConsole::~FdConsole() {
    if (toTerminal_) iconv_close(*toTerminal_);
}

std::string FdConsole::Encode(std::u16string_view text) const {
    switch (kind_) {
        case ConsoleKind::File:
            return EncodeWindows1252(text);
        case ConsoleKind::Journal:
            return EncodeUtf8(text);
        case ConsoleKind::Terminal:
            if (terminalUtf8_) return EncodeUtf8(text);
            if (!toTerminal_) return EncodeWindows1252(text);
            return ConvertForTerminal(*toTerminal_, text);
    }
    return EncodeWindows1252(text);
}

void FdConsole::WriteLine(std::u16string_view text, LineLevel level) { Write(text, level, false); }

void FdConsole::WriteLastLine(std::u16string_view text, LineLevel level) {
    // Set before the mutex is taken, so that a thread now queued for it finds the flag once its
    // own wait is over.
    lastWritten_ = true;
    Write(text, level, true);
}

void FdConsole::Write(std::u16string_view text, LineLevel level, bool last) {
    const std::string bytes = Encode(LaidOutLine(text, kind_, level));
    // A second thread (the signal watch) waits for a line in progress, but
    // not for ever: a write blocked on a full pipe must not keep it.
    std::unique_lock lock(mutex_, std::defer_lock);
    (void)lock.try_lock_for(std::chrono::seconds(1));
    // Checked after the wait, because the last line may have begun meanwhile. The mutex is
    // released before parking, or the last line would spend its full second waiting for this
    // thread.
    if (!last && lastWritten_) {
        if (lock.owns_lock()) lock.unlock();
        AwaitProcessEnd();
    }
    if (!open_) throw IoFailure(ConsoleErrorText(EBADF));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IoFailure(ConsoleErrorText(errno));
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace velkaro
