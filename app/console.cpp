#include "app/console.h"

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include "importfile/codepage.h"
#include "importfile/failure.h"
#include "importfile/io_error_text.h"
#include "importfile/messages.h"

namespace velkaro {
namespace {

constexpr int kNoStandardOutput = 105;

// Converts one character (a code point as UTF-8) with iconv; '?' when the
// target character set lacks it.
std::string ConvertForTerminal(iconv_t cd, std::u16string_view text) {
    std::string out;
    const std::string utf8 = EncodeUtf8(text);
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t len = 1;
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead >= 0xF0) {
            len = 4;
        } else if (lead >= 0xE0) {
            len = 3;
        } else if (lead >= 0xC0) {
            len = 2;
        }
        char in[4];
        for (std::size_t k = 0; k < len; ++k) in[k] = utf8[i + k];
        char converted[16];
        char* inPtr = in;
        std::size_t inLeft = len;
        char* outPtr = converted;
        std::size_t outLeft = sizeof converted;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            out.push_back('?');
        } else {
            out.append(converted, sizeof converted - outLeft);
        }
        i += len;
    }
    return out;
}

}  // namespace

std::u16string ConsoleErrorText(int error) {
    if (error == EBADF) return IoErrorNumberText(kNoStandardOutput);
    if (error == EACCES || error == EPERM) return std::u16string(messages::kAccessDenied);
    return IoErrorNumberText(error);
}

FdConsole::FdConsole(int fd) : fd_(fd), terminal_(isatty(fd) == 1) {
    if (terminal_) terminalCodeset_ = nl_langinfo(CODESET);
}

std::string FdConsole::Encode(std::u16string_view text) const {
    if (!terminal_) return EncodeWindows1252(text);
    if (terminalCodeset_ == "UTF-8") return EncodeUtf8(text);
    iconv_t cd = iconv_open(terminalCodeset_.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return EncodeWindows1252(text);
    std::string bytes = ConvertForTerminal(cd, text);
    iconv_close(cd);
    return bytes;
}

void FdConsole::WriteLine(std::u16string_view text) {
    std::string bytes = Encode(text);
    bytes += "\r\n";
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
