#include "importfile/import_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/codepage.h"
#include "base/failure.h"
#include "base/io_error_text.h"
#include "base/messages.h"
#include "base/text.h"
#include "importfile/separator_search.h"

namespace velkaro {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kEndOfFileMark = 0x1A;

// Letters and signs of a dealer export beyond ASCII: ä ö ü ß é and the other
// Latin letters, „ “ – … and the euro sign.
bool DealerCharacter(char32_t c) { return (c >= 0xA0 && c <= 0x24F) || (c >= 0x2000 && c <= 0x206F) || c == 0x20AC; }

// What no text holds: read as UTF-8 such a file makes no sense.
bool NeverText(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000 || (c >= 0xFDD0 && c <= 0xFDEF) ||
           (c & 0xFFFE) == 0xFFFE;
}

}  // namespace

ImportFileReader::ImportFileReader() = default;

ImportFileReader::~ImportFileReader() { Close(); }

void ImportFileReader::Open(std::u16string_view fileName) {
    Close();
    // Without blocking: the open of a FIFO would wait for a writer for ever,
    // holding the run's lock. Its type is taken from the open descriptor.
    const std::string path = EncodeUtf8(fileName);
    FileDescriptor file = FileDescriptor::Open(path, O_RDONLY | O_NONBLOCK);
    if (!file.IsOpen()) {
        const int error = errno;
        // A socket cannot be opened at all (ENXIO): it is named for what it is.
        struct stat named {};
        if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode))
            throw Failure(messages::kImportFileNotRegular);
        throw IoFailure(FileErrorText(error));
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) throw IoFailure(FileErrorText(errno));
    if (!S_ISREG(info.st_mode)) throw Failure(messages::kImportFileNotRegular);
    const int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) throw IoFailure(FileErrorText(errno));
    file_ = std::move(file);
    eof_ = false;
    pos_ = len_ = 0;
    buffer_.resize(kBufferSize);
    utf8_ = false;
    // Room for the longest line at once: a growing line would be copied on
    // its way, holding one and a half times its size. The pages count only
    // once a line reaches them.
    line_.reserve(kMaxLineLength);
}

bool ImportFileReader::Fill() {
    pos_ = len_ = 0;
    if (eof_) return false;
    ssize_t n;
    do {
        n = ::read(file_.Get(), buffer_.data(), buffer_.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw IoFailure(FileErrorText(errno));
    if (n == 0) {
        eof_ = true;
        VerifyUnchanged();
        return false;
    }
    len_ = static_cast<std::size_t>(n);
    return true;
}

// The first line-end byte (LF, CR or Ctrl-Z) in [begin, end), or end.
const unsigned char* FindLineEndByte(const unsigned char* begin, const unsigned char* end) {
    const unsigned char* stop = end;
    for (const int byte : {kLineFeed, kCarriageReturn, kEndOfFileMark}) {
        const void* hit = std::memchr(begin, byte, static_cast<std::size_t>(stop - begin));
        if (hit != nullptr) stop = static_cast<const unsigned char*>(hit);
    }
    return stop;
}

std::u16string_view ImportFileReader::ReadLine() {
    line_.clear();
    lineBytes_.clear();
    // The whole line counts against the limit, kept or not.
    std::size_t length = 0;
    std::size_t separators = 0;
    bool insideQuotes = false;
    bool keeping = true;
    // How much of the next n bytes is kept: up to the separator that ends
    // the last kept column. ';' and '"' are single bytes in both character
    // sets, never inside a UTF-8 sequence.
    const auto kept = [&](const unsigned char* begin, std::size_t n) -> std::size_t {
        if (!keeping) return 0;
        if (keepColumns_ == 0) return n;
        for (std::size_t i = 0; (i = FindSemicolonOrQuote(begin, i, n)) < n; ++i) {
            if (begin[i] == '"') {
                insideQuotes = !insideQuotes;
            } else if (!insideQuotes && ++separators == keepColumns_) {
                keeping = false;
                return i + 1;
            }
        }
        return n;
    };
    // Line ends are ASCII bytes, never inside a UTF-8 sequence: a UTF-8
    // line is cut like any other and decoded whole.
    const auto decoded = [this]() -> std::u16string_view {
        if (!utf8_) return line_;
        std::optional<std::u16string> text = DecodeUtf8(lineBytes_);
        // Valid when the file was read through; a file changed since is found out at its end.
        line_ = text ? std::move(*text) : DecodeWindows1252(lineBytes_);
        return line_;
    };
    for (;;) {
        if (pos_ == len_ && !Fill()) return decoded();
        const unsigned char* begin = buffer_.data() + pos_;
        const unsigned char* stop = FindLineEndByte(begin, buffer_.data() + len_);
        const auto n = static_cast<std::size_t>(stop - begin);
        length += n;
        if (length > kMaxLineLength) throw Failure(messages::kBadImportFile);
        const std::size_t keep = kept(begin, n);
        if (utf8_) {
            lineBytes_.append(reinterpret_cast<const char*>(begin), keep);
        } else {
            const std::size_t old = line_.size();
            line_.resize(old + keep);
            DecodeWindows1252(begin, keep, line_.data() + old);
        }
        pos_ += n;
        if (pos_ == len_) continue;
        // A CR is dropped wherever it stands: before LF the LF ends the line.
        if (buffer_[pos_++] != kCarriageReturn) return decoded();
    }
}

void ImportFileReader::Rewind(off_t to) {
    if (::lseek(file_.Get(), to, SEEK_SET) != to) throw IoFailure(FileErrorText(errno));
    eof_ = false;
    pos_ = len_ = 0;
}

// The line of the first fault, of the first multi-byte character and of
// the first of each kind; validity itself is Utf8Check's, over every byte.
void ImportFileReader::SurveyUtf8(unsigned char byte) {
    LineSurvey& s = survey_;
    const auto invalid = [&s] {
        if (s.firstInvalid == 0) s.firstInvalid = s.line + 1;
        s.need = 0;
    };
    if (byte < 0x80) {
        if (s.need > 0) invalid();
    } else if (byte < 0xC0) {
        if (s.need == 0) return invalid();
        s.code = (s.code << 6) | (byte & 0x3Fu);
        if (--s.need == 0) ClassifyUtf8(s.code);
    } else {
        if (s.need > 0) invalid();
        if (byte < 0xC2 || byte > 0xF4) return invalid();
        s.need = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        s.code = byte & (0x3Fu >> s.need);
    }
}

void ImportFileReader::ClassifyUtf8(char32_t code) {
    LineSurvey& s = survey_;
    const int line = s.line + 1;
    if (code < 0x80 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        if (s.firstInvalid == 0) s.firstInvalid = line;
        return;
    }
    if (s.firstMultiByte == 0) s.firstMultiByte = line;
    if (s.firstDealer == 0 && DealerCharacter(code)) s.firstDealer = line;
    if (s.firstNeverText == 0 && NeverText(code)) s.firstNeverText = line;
}

// Lines end as ReadLine ends them; a lone CR is dropped, and counts for nothing.
void ImportFileReader::SurveyLines(const unsigned char* begin, const unsigned char* end) {
    LineSurvey& s = survey_;
    for (const unsigned char* at = begin; at != end && !s.ended; ++at) {
        const unsigned char byte = *at;
        SurveyUtf8(byte);
        if (s.pendingCr && byte != kLineFeed) s.loneCr.Add(s.line + 1);
        s.pendingCr = byte == kCarriageReturn;
        if (byte == kEndOfFileMark && s.atStart) {
            s.ended = true;
        } else if (byte == kLineFeed || byte == kEndOfFileMark) {
            s.dataLine = s.dataLine || (s.line > 0 && s.text);
            ++s.line;
            s.length = 0;
            s.text = false;
            s.atStart = true;
        } else if (byte == kCarriageReturn) {
            s.atStart = false;
        } else {
            if (++s.length > kMaxLineLength) throw Failure(messages::kBadImportFile);
            s.text = s.text || byte > 0x20;
            s.atStart = false;
        }
    }
}

void ImportFileReader::RequireDataLine() const {
    if (!survey_.dataLine && !(survey_.line > 0 && survey_.text)) throw Failure(messages::kNoDataLine);
}

// The whole file is read once whatever the character set: an over-long
// line and an export without data are found before anything is marked.
ExportCharset ImportFileReader::DecideCharset(ExportCharset wanted) {
    survey_ = LineSurvey{};
    Utf8Check check;
    bool mark = false;
    bool first = true;
    for (;;) {
        ssize_t n;
        do {
            n = ::read(file_.Get(), buffer_.data(), buffer_.size());
        } while (n < 0 && errno == EINTR);
        if (n < 0) throw IoFailure(FileErrorText(errno));
        if (n == 0) break;
        const std::string_view block(reinterpret_cast<const char*>(buffer_.data()), static_cast<std::size_t>(n));
        if (first) mark = block.substr(0, 3) == "\xEF\xBB\xBF";
        // The mark is no part of the header unless the file is read as Windows-1252.
        const std::size_t skip = first && mark && wanted != ExportCharset::Windows1252 ? 3 : 0;
        first = false;
        // Not UTF-8: nothing later can make it so.
        if (wanted != ExportCharset::Windows1252 && !(check.Broken() && wanted == ExportCharset::Auto && !mark))
            check.Add(block);
        SurveyLines(buffer_.data() + skip, buffer_.data() + n);
    }
    if (!survey_.ended && survey_.pendingCr) survey_.loneCr.Add(survey_.line + 1);
    if (!survey_.ended && survey_.length > 0) survey_.unended = survey_.line + 1;
    decision_ = Decide(wanted, mark, check.Valid());
    utf8_ = wanted == ExportCharset::Utf8 || decision_.rule == CharsetDecision::Rule::ByteOrderMark ||
            decision_.rule == CharsetDecision::Rule::DealerLetters;
    if (utf8_ && !check.Valid()) throw Failure(messages::kBadImportFile);
    Rewind(utf8_ && mark ? 3 : 0);
    return utf8_ ? ExportCharset::Utf8 : ExportCharset::Windows1252;
}

CharsetDecision ImportFileReader::Decide(ExportCharset wanted, bool mark, bool valid) const {
    using Rule = CharsetDecision::Rule;
    const LineSurvey& s = survey_;
    if (wanted != ExportCharset::Auto) return {Rule::Setting, 0};
    if (mark) return {Rule::ByteOrderMark, 1};
    if (!valid) return {Rule::NotUtf8, s.firstInvalid};
    // Multi-byte sequences only after the end mark: no line differs.
    if (s.firstMultiByte == 0) return {Rule::AsciiOnly, 0};
    if (s.firstDealer != 0) return {Rule::DealerLetters, s.firstDealer};
    if (s.firstNeverText != 0) return {Rule::NeverText, s.firstNeverText};
    throw Failure(FormatText(messages::kAmbiguousCharsetFormat, {DecimalText(s.firstMultiByte)}));
}

bool ImportFileReader::AtEnd() {
    if (pos_ == len_ && !Fill()) return true;
    return buffer_[pos_] == kEndOfFileMark;
}

struct stat ImportFileReader::Status() const {
    struct stat info {};
    if (::fstat(file_.Get(), &info) != 0) throw IoFailure(FileErrorText(errno));
    return info;
}

void ImportFileReader::VerifyUnchanged() const {
    if (!expected_ || !expected_->regular) return;
    if (ContentMayDiffer(*expected_, StampOf(Status()))) throw Failure(messages::kImportFileChanged);
}

void ImportFileReader::Close() noexcept {
    file_.Close();
    pos_ = len_ = 0;
    std::vector<unsigned char>().swap(buffer_);
}

}  // namespace velkaro
