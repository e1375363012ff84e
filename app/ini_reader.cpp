#include "app/ini_reader.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <optional>

#include "base/codepage.h"
#include "base/failure.h"
#include "base/file_descriptor.h"
#include "base/io_error_text.h"
#include "base/messages.h"
#include "base/text.h"

namespace velkaro {
namespace {

constexpr std::size_t kMaxValueLength = 2047;
constexpr std::size_t kMaxSettingsBytes = 1 << 20;

// Section and key names: Unicode simple case folding, as the settings of
// a German installation may name them with umlauts.
bool EqualIgnoringUnicodeCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UnicodeUpper(a[i]) != UnicodeUpper(b[i])) return false;
    }
    return true;
}

// One pair of enclosing double or single quotes; a lone quote stays.
std::u16string_view DropEnclosingQuotes(std::u16string_view value) {
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// A settings file that is not there: its values are all missing.
bool IsMissing(int error) { return error == ENOENT || error == ENOTDIR || error == EISDIR; }

[[noreturn]] void ThrowUnreadable(const std::string& path, std::u16string_view cause) {
    throw Failure(FormatText(messages::kSettingsUnreadableFormat, {DecodeUtf8OrWindows1252(path), cause}));
}

// The file's bytes, or nothing when it is missing (or a folder). Opened
// without blocking and read to one byte past the limit at most, so that a
// FIFO or a device such as /dev/zero neither hangs the run nor fills its
// memory.
std::optional<std::string> ReadSettingsBytes(const std::string& path) {
    const FileDescriptor file = FileDescriptor::Open(path, O_RDONLY | O_NONBLOCK);
    if (!file.IsOpen() && (errno == EMFILE || errno == ENFILE)) throw IoFailure(FileErrorText(errno));
    if (!file.IsOpen() && IsMissing(errno)) return std::nullopt;
    if (!file.IsOpen()) ThrowUnreadable(path, FileErrorText(errno));
    std::string bytes;
    char chunk[65536];
    while (bytes.size() <= kMaxSettingsBytes) {
        const ssize_t n = ::read(file.Get(), chunk, std::min(sizeof chunk, kMaxSettingsBytes + 1 - bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;  // a FIFO nobody writes to
        if (n < 0 && IsMissing(errno)) return std::nullopt;
        if (n < 0) ThrowUnreadable(path, FileErrorText(errno));
        if (n == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    if (bytes.size() > kMaxSettingsBytes) ThrowUnreadable(path, messages::kSettingsTooLarge);
    if (const std::u16string_view problem = SettingsTextProblem(bytes); !problem.empty())
        ThrowUnreadable(path, problem);
    return bytes;
}

}  // namespace

std::u16string_view SettingsTextProblem(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return messages::kSettingsUtf16;
    if (bytes.find('\0') != std::string_view::npos) return messages::kSettingsNulBytes;
    return {};
}

std::u16string DecodeSettingsText(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return DecodeUtf8OrWindows1252(bytes.substr(3));
    // Pure ASCII reads the same either way.
    const bool multibyte =
        std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return multibyte ? DecodeUtf8OrWindows1252(bytes) : DecodeWindows1252(bytes);
}

bool FindIniValue(std::u16string_view content, std::u16string_view section, std::u16string_view key,
                  std::u16string& value) {
    bool inSection = false;
    std::size_t pos = 0;
    while (pos <= content.size()) {
        std::size_t end = content.find(u'\n', pos);
        if (end == std::u16string_view::npos) end = content.size();
        std::u16string_view line = TrimBlanksAndTabs(content.substr(pos, end - pos));
        pos = end + 1;
        if (!line.empty() && line.back() == u'\r') line = TrimBlanksAndTabs(line.substr(0, line.size() - 1));
        if (line.empty() || line.front() == u';' || line.front() == u'#') continue;
        if (line.front() == u'[') {
            const std::size_t close = line.find(u']');
            if (close == std::u16string_view::npos) continue;
            if (inSection) return false;  // the first section of that name is the one that counts
            inSection = EqualIgnoringUnicodeCase(TrimBlanksAndTabs(line.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection) continue;
        const std::size_t equals = line.find(u'=');
        if (equals == std::u16string_view::npos) continue;
        if (!EqualIgnoringUnicodeCase(TrimBlanksAndTabs(line.substr(0, equals)), key)) continue;
        value =
            std::u16string(DropEnclosingQuotes(TrimBlanksAndTabs(line.substr(equals + 1))).substr(0, kMaxValueLength));
        return true;
    }
    return false;
}

std::u16string IniReader::ReadString(std::u16string_view section, std::u16string_view key,
                                     std::u16string_view defaultValue) const {
    const auto bytes = ReadSettingsBytes(path_);
    std::u16string value;
    if (!bytes || !FindIniValue(DecodeSettingsText(*bytes), section, key, value)) {
        return std::u16string(defaultValue);
    }
    return value;
}

}  // namespace velkaro
