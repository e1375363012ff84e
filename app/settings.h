// The settings of a run: the keys of the settings file's [SERVERINFO] and
// [IMPORT] sections (the fields below name each) and the database
// password, which is an installation setting (ISC_PASSWORD).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "database/session_options.h"
#include "importfile/import_field.h"
#include "importfile/import_file_reader.h"

namespace velkaro {

// Far beyond what the marking of a large customer table takes.
inline constexpr std::chrono::seconds kDefaultTimeout{600};

// Where a setting stands in the settings file.
struct SettingKey {
    std::u16string_view section;
    std::u16string_view key;
};

inline constexpr SettingKey kServerKey{u"SERVERINFO", u"IP"};
inline constexpr SettingKey kDatabasePathKey{u"SERVERINFO", u"PATH"};
inline constexpr SettingKey kCommitKey{u"SERVERINFO", u"COMMIT"};
inline constexpr SettingKey kCharsetKey{u"SERVERINFO", u"CHARSET"};
inline constexpr SettingKey kTimeoutKey{u"SERVERINFO", u"TIMEOUT"};
inline constexpr SettingKey kImportFileKey{u"IMPORT", u"DATEI"};
inline constexpr SettingKey kVocabularyKey{u"IMPORT", u"DateiFormat"};
inline constexpr SettingKey kExportCharsetKey{u"IMPORT", u"DateiZeichensatz"};

// A value a setting can name, as the settings file writes it in upper case.
template <typename Value>
struct NamedValue {
    std::u16string_view name;
    Value value;
};

// The first of each list is what --check names a value by that the list
// does not hold (CommitMode::Owner, which no setting names).
inline constexpr std::array<NamedValue<CommitMode>, 3> kCommitValues = {{
    {u"CLIENT", CommitMode::Client},
    {u"SERVER", CommitMode::Server},
    {u"BATCH", CommitMode::Batch},
}};
inline constexpr std::array<NamedValue<ConnectionCharset>, 2> kCharsetValues = {{
    {u"ISO8859_1", ConnectionCharset::Iso8859_1},
    {u"WIN1252", ConnectionCharset::Win1252},
}};
inline constexpr std::array<NamedValue<ExportCharset>, 3> kExportCharsetValues = {{
    {u"AUTO", ExportCharset::Auto},
    {u"WINDOWS-1252", ExportCharset::Windows1252},
    {u"UTF-8", ExportCharset::Utf8},
}};
// Any other name is the internal vocabulary, which has none.
inline constexpr std::array<NamedValue<HeaderVocabulary>, 3> kVocabularyValues = {{
    {u"", HeaderVocabulary::Internal},
    {u"TARVOS", HeaderVocabulary::German},
    {u"TARVOS_EN", HeaderVocabulary::English},
}};

template <typename Value, std::size_t N>
std::u16string_view NameOf(const std::array<NamedValue<Value>, N>& values, Value value) {
    for (const NamedValue<Value>& named : values) {
        if (named.value == value) return named.name;
    }
    return values.front().name;
}

// upperName: in upper case already.
template <typename Value, std::size_t N>
std::optional<Value> ValueNamed(const std::array<NamedValue<Value>, N>& values, std::u16string_view upperName) {
    for (const NamedValue<Value>& named : values) {
        if (named.name == upperName) return named.value;
    }
    return std::nullopt;
}

struct Settings {
    std::u16string server;
    std::u16string databasePath;
    std::u16string importFileName;
    HeaderVocabulary vocabulary = HeaderVocabulary::Internal;
    // ISC_PASSWORD's bytes as the environment gives them, sent unchanged as
    // isql-fb sends them: the server compares bytes, in no character set.
    std::string password;
    CommitMode commit = CommitMode::Client;             // COMMIT in [SERVERINFO]
    std::optional<ConnectionCharset> charset;           // CHARSET in [SERVERINFO]; none: the database's
    std::chrono::seconds timeout = kDefaultTimeout;     // TIMEOUT in [SERVERINFO]; 0: no bound
    ExportCharset exportCharset = ExportCharset::Auto;  // DateiZeichensatz in [IMPORT]
};

// The executable's path with the extension of its file name replaced by
// ".ini" (or ".ini" appended when the name has no dot).
std::string SettingsPathFor(std::string_view executablePath);

// "TARVOS" is German, "TARVOS_EN" English (a to z upper-cased first); all
// else Internal.
HeaderVocabulary ChooseHeaderVocabulary(std::u16string_view value);

// COMMIT is CLIENT, SERVER or BATCH, CHARSET is ISO8859_1 or WIN1252, in any
// letter case; TIMEOUT is a number of seconds (at most nine digits), 0 for
// no bound. Blanks around the value count for nothing, also inside quotes;
// a missing or empty key keeps the built-in behaviour. Throws Failure
// "Ungültiger Wert für <key>: '<value>'" for any other value.
CommitMode ChooseCommitMode(std::u16string_view value);
// An empty CHARSET is nullopt: the connection follows the database's.
std::optional<ConnectionCharset> ChooseCharset(std::u16string_view value);
std::chrono::seconds ChooseTimeout(std::u16string_view value);
// DateiZeichensatz: AUTO, WINDOWS-1252 or UTF-8, in any letter case.
ExportCharset ChooseExportCharset(std::u16string_view value);

// What is missing is empty (or the default); only a COMMIT, CHARSET or
// TIMEOUT value that names nothing known fails. password is the environment's
// ISC_PASSWORD, or null when it is unset.
Settings ReadSettings(const std::string& iniPath, const char* password);

}  // namespace velkaro
