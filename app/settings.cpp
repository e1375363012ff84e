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
    if (dot != std::string_view::npos && dot >= nameStart) path.resize(dot);
    return path + ".ini";
}

HeaderVocabulary ChooseHeaderVocabulary(std::u16string_view value) {
    const std::u16string upper = AsciiUpper(value);
    if (upper == u"TARVOS") return HeaderVocabulary::German;
    if (upper == u"TARVOS_EN") return HeaderVocabulary::English;
    return HeaderVocabulary::Internal;
}

namespace {

// The value as the key's choices compare it: blanks and tabs that stood
// inside the quotes dropped too, letters in upper case.
std::u16string ChoiceText(std::u16string_view value) { return AsciiUpper(TrimBlanksAndTabs(value)); }

}  // namespace

CommitMode ChooseCommitMode(std::u16string_view value) {
    const std::u16string upper = ChoiceText(value);
    if (upper.empty() || upper == u"CLIENT") return CommitMode::Client;
    if (upper == u"SERVER") return CommitMode::Server;
    if (upper == u"BATCH") return CommitMode::Batch;
    throw Failure(FormatText(messages::kBadSettingFormat, {u"COMMIT", value}));
}

std::optional<ConnectionCharset> ChooseCharset(std::u16string_view value) {
    const std::u16string upper = ChoiceText(value);
    if (upper.empty()) return std::nullopt;
    if (upper == u"ISO8859_1") return ConnectionCharset::Iso8859_1;
    if (upper == u"WIN1252") return ConnectionCharset::Win1252;
    throw Failure(FormatText(messages::kBadSettingFormat, {u"CHARSET", value}));
}

std::chrono::seconds ChooseTimeout(std::u16string_view value) {
    const std::u16string digits = ChoiceText(value);
    if (digits.empty()) return kDefaultTimeout;
    const bool number = digits.size() <= 9 && digits.find_first_not_of(u"0123456789") == std::u16string::npos;
    if (!number) throw Failure(FormatText(messages::kBadSettingFormat, {u"TIMEOUT", value}));
    long long seconds = 0;
    for (const char16_t digit : digits) seconds = seconds * 10 + (digit - u'0');
    return std::chrono::seconds(seconds);
}

ExportCharset ChooseExportCharset(std::u16string_view value) {
    const std::u16string upper = ChoiceText(value);
    if (upper.empty() || upper == u"AUTO") return ExportCharset::Auto;
    if (upper == u"WINDOWS-1252") return ExportCharset::Windows1252;
    if (upper == u"UTF-8") return ExportCharset::Utf8;
    throw Failure(FormatText(messages::kBadSettingFormat, {u"DateiZeichensatz", value}));
}

Settings ReadSettings(const std::string& iniPath, const char* password) {
    const IniReader ini(iniPath);
    Settings settings;
    settings.server = ini.ReadString(u"SERVERINFO", u"IP", u"");
    settings.databasePath = ini.ReadString(u"SERVERINFO", u"PATH", u"");
    settings.importFileName = ini.ReadString(u"IMPORT", u"DATEI", u"");
    settings.vocabulary = ChooseHeaderVocabulary(ini.ReadString(u"IMPORT", u"DateiFormat", u""));
    settings.commit = ChooseCommitMode(ini.ReadString(u"SERVERINFO", u"COMMIT", u""));
    settings.charset = ChooseCharset(ini.ReadString(u"SERVERINFO", u"CHARSET", u""));
    settings.timeout = ChooseTimeout(ini.ReadString(u"SERVERINFO", u"TIMEOUT", u""));
    settings.exportCharset = ChooseExportCharset(ini.ReadString(u"IMPORT", u"DateiZeichensatz", u""));
    if (password != nullptr) settings.password = password;
    return settings;
}

}  // namespace velkaro
