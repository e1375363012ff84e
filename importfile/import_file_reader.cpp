#include "importfile/import_file_reader.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "importfile/codepage.h"
#include "importfile/failure.h"
#include "importfile/io_error_text.h"

namespace velkaro {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kEndOfFileMark = 0x1A;

}  // namespace

ImportFileReader::ImportFileReader() = default;

ImportFileReader::~ImportFileReader() { Close(); }

void ImportFileReader::Open(std::u16string_view fileName) {
    Close();
    const std::string path = EncodeUtf8(fileName);
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw IoFailure(FileErrorText(errno));
    fd_ = fd;
    eof_ = false;
    pos_ = len_ = 0;
    buffer_.resize(kBufferSize);
}

bool ImportFileReader::Fill() {
    pos_ = len_ = 0;
    if (eof_) return false;
    ssize_t n;
    do {
        n = ::read(fd_, buffer_.data(), buffer_.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw IoFailure(FileErrorText(errno));
    if (n == 0) {
        eof_ = true;
        return false;
    }
    len_ = static_cast<std::size_t>(n);
    return true;
}

std::u16string_view ImportFileReader::ReadLine() {
    line_.clear();
    for (;;) {
        if (pos_ == len_ && !Fill()) return line_;
        const unsigned char* data = buffer_.data();
        std::size_t i = pos_;
        // Ordinary bytes run up to the next byte that needs a decision.
        while (i < len_ && data[i] != kLineFeed && data[i] != kCarriageReturn &&
               data[i] != kEndOfFileMark) {
            line_.push_back(Windows1252ToChar(data[i]));
            ++i;
        }
        pos_ = i;
        if (i == len_) continue;
        ++pos_;
        // A CR is dropped wherever it stands: before LF the LF ends the line.
        if (data[i] != kCarriageReturn) return line_;
    }
}

bool ImportFileReader::AtEnd() {
    if (pos_ == len_ && !Fill()) return true;
    return buffer_[pos_] == kEndOfFileMark;
}

void ImportFileReader::Close() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pos_ = len_ = 0;
    std::vector<unsigned char>().swap(buffer_);
}

}  // namespace velkaro
