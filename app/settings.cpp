/*
 * Turns the text of the settings file into typed settings. ReadSettings fetches each key as a
 * string and passes the choices through the Choose functions, which map an empty value to a
 * default. An unknown value throws and no settings are returned, except for the vocabulary, which
 * falls back to Internal.
 */
#include "app/settings.h"

#include "app/ini_reader.h"
#include "base/codepage.h"
#include "base/failure.h"
#include "base/messages.h"
#include "base/text.h"

namespace velkaro {

std::string SettingsPathFor(std::string_view executablePath) {
    const std::size_t slash = executablePath.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = executablePath.rfind('.');
    std::string path(executablePath);
    // Only a dot inside the file name starts an extension: "/opt/a.bin" gives "/opt/a.ini", while
    // "/opt/v1.2/a" has its last dot before nameStart and gives "/opt/v1.2/a.ini".
    if (dot != std::string_view::npos && dot >= nameStart) path.resize(dot);
    return path + ".ini";
}

HeaderVocabulary ChooseHeaderVocabulary(std::u16string_view value) {
    return ValueNamed(kVocabularyValues, AsciiUpper(value)).value_or(HeaderVocabulary::Internal);
}

namespace {

// The value as the key's choices compare it: blanks and tabs that stood
// inside the quotes dropped too, letters in upper case.
std::u16string ChoiceText(std::u16string_view value) { return AsciiUpper(TrimBlanksAndTabs(value)); }

// Quotes the value as it was read, not the trimmed upper-case form it was compared in.
[[noreturn]] void ThrowBadSetting(const SettingKey& key, std::u16string_view value) {
    throw Failure(FormatText(messages::kBadSettingFormat, {key.key, value}));
}

// A missing or empty value is the first of the list.
template <typename Value, std::size_t N>
Value ChooseNamed(const std::array<NamedValue<Value>, N>& values, const SettingKey& key, std::u16string_view value) {
    const std::u16string upper = ChoiceText(value);
    if (upper.empty()) return values.front().value;
    if (const std::optional<Value> named = ValueNamed(values, upper)) return *named;
    ThrowBadSetting(key, value);
}

}  // namespace

CommitMode ChooseCommitMode(std::u16string_view value) { return ChooseNamed(kCommitValues, kCommitKey, value); }

std::optional<ConnectionCharset> ChooseCharset(std::u16string_view value) {
    const std::u16string upper = ChoiceText(value);
    // Empty means no choice here, not the first of the list, so ChooseNamed does not fit.
    if (upper.empty()) return std::nullopt;
    if (const std::optional<ConnectionCharset> named = ValueNamed(kCharsetValues, upper)) return named;
    ThrowBadSetting(kCharsetKey, value);
}

std::chrono::seconds ChooseTimeout(std::u16string_view value) {
    const std::u16string digits = ChoiceText(value);
    if (digits.empty()) return kDefaultTimeout;
    // Digits only, so a sign or a decimal point is refused; nine of them give at most 999999999,
    // which cannot overflow the sum below.
    const bool number = digits.size() <= 9 && digits.find_first_not_of(u"0123456789") == std::u16string::npos;
    if (!number) ThrowBadSetting(kTimeoutKey, value);
    long long seconds = 0;
    // "90" goes from 0 to 9 to 90; "0" stays 0 and so differs from an empty value, which gives
    // 600.
    for (const char16_t digit : digits) seconds = seconds * 10 + (digit - u'0');
    return std::chrono::seconds(seconds);
}

ExportCharset ChooseExportCharset(std::u16string_view value) {
    return ChooseNamed(kExportCharsetValues, kExportCharsetKey, value);
}

Settings ReadSettings(const std::string& iniPath, const char* password) {
    const IniReader ini(iniPath);
    Settings settings;
    // A missing key reads as empty text, so the Choose functions treat it like an empty one.
    const auto read = [&ini](const SettingKey& key) { return ini.ReadString(key.section, key.key, u""); };
    settings.server = read(kServerKey);
    settings.databasePath = read(kDatabasePathKey);
    settings.importFileName = read(kImportFileKey);
    settings.vocabulary = ChooseHeaderVocabulary(read(kVocabularyKey));
    settings.commit = ChooseCommitMode(read(kCommitKey));
    settings.charset = ChooseCharset(read(kCharsetKey));
    settings.timeout = ChooseTimeout(read(kTimeoutKey));
    settings.exportCharset = ChooseExportCharset(read(kExportCharsetKey));
    // A std::string must not be assigned a null pointer; an unset password stays empty.
    if (password != nullptr) settings.password = password;
    return settings;
}

}  // namespace velkaro
