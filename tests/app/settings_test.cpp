/*
 * Checks the way from a settings file to the values the program runs with. The tests go from the
 * inside out: looking up a key in decoded text, reading and decoding the file, then ReadSettings,
 * which turns the found text into typed values and takes the password from its caller. Absent
 * settings give defaults, while a file that is no readable text, or a COMMIT, CHARSET or TIMEOUT
 * value that does not fit, ends in an exception.
 */
#include "app/settings.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "app/ini_reader.h"
#include "base/codepage.h"
#include "base/failure.h"
#include "tests/support/failure_matchers.h"
#include "tests/support/temp_dir.h"

namespace velkaro {
namespace {

// One lookup in the decoded text of a whole file, so neither a file nor a character set is
// involved.
struct IniCase {
    const char* name;
    std::u16string content;
    std::u16string section;
    std::u16string key;
    std::u16string expected;  // u"<missing>" when the default must come back
};

TEST(IniReader, FindsValuesAsTheSettingsExpect) {
    const std::u16string missing = u"<missing>";
    // A lookup ends at the first section of the name, even when the key stands only in a later
    // section of the same name. Matching quotes are dropped as a single pair and keep the blanks
    // inside them.
    const std::vector<IniCase> cases = {
        {"plain", u"[IMPORT]\nDATEI=a.txt\n", u"IMPORT", u"DATEI", u"a.txt"},
        {"lower-case names", u"[import]\ndatei=a.txt\n", u"IMPORT", u"DATEI", u"a.txt"},
        {"blanks and tabs around", u"[IMPORT]\n  DATEI \t=\t  a b.txt  \r\n", u"IMPORT", u"DATEI", u"a b.txt"},
        {"double quotes dropped", u"[I]\nK=\"  x \"\n", u"I", u"K", u"  x "},
        {"single quotes dropped", u"[I]\nK='x'\n", u"I", u"K", u"x"},
        {"one pair only", u"[I]\nK=\"\"x\"\"\n", u"I", u"K", u"\"x\""},
        {"mixed quotes stay", u"[I]\nK=\"x'\n", u"I", u"K", u"\"x'"},
        {"empty value", u"[I]\nK=\n", u"I", u"K", u""},
        {"missing key", u"[I]\nJ=1\n", u"I", u"K", missing},
        {"missing section", u"[J]\nK=1\n", u"I", u"K", missing},
        {"key of another section", u"[J]\nK=1\n[I]\nL=2\n", u"I", u"K", missing},
        {"first key wins", u"[I]\nK=1\nK=2\n", u"I", u"K", u"1"},
        {"first section wins", u"[I]\nL=1\n[I]\nK=2\n", u"I", u"K", missing},
        {"comments ignored", u"[I]\n;K=1\n#K=2\nK=3\n", u"I", u"K", u"3"},
        {"junk lines ignored", u"junk\n[I]\nnothing here\nK=3\n", u"I", u"K", u"3"},
        {"equals in value", u"[I]\nK=a=b\n", u"I", u"K", u"a=b"},
        {"no final break", u"[I]\nK=x", u"I", u"K", u"x"},
        {"cut to 2047", u"[I]\nK=" + std::u16string(3000, u'v') + u"\n", u"I", u"K", std::u16string(2047, u'v')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // FindIniValue leaves value untouched when the key is not found. The marker set here tells
        // that apart from a key with an empty value, which overwrites it.
        std::u16string value = missing;
        FindIniValue(c.content, c.section, c.key, value);
        EXPECT_EQ(value, c.expected);
    }
}

TEST(IniReader, ReadsTheFileAgainForEveryValueAndAMissingOneIsEmpty) {
    test::TempDir dir;
    // The reader is built before the file exists and used across both writes, so one that kept the
    // content from its construction would fail here.
    const IniReader ini(dir.File("velkaro.ini"));
    EXPECT_EQ(ini.ReadString(u"I", u"K", u"def"), u"def");
    dir.Write("velkaro.ini", "[I]\nK=1\n");
    EXPECT_EQ(ini.ReadString(u"I", u"K", u""), u"1");
    dir.Write("velkaro.ini", "[I]\nK=2\n");
    EXPECT_EQ(ini.ReadString(u"I", u"K", u""), u"2");
    EXPECT_EQ(IniReader(dir.Path()).ReadString(u"I", u"K", u""), u"");
}

// A file that is there but is no settings text fails with its path and
// why, never as a missing file (and so "Datei nicht gefunden").
TEST(IniReader, AFileThatIsThereButNoTextIsNamedWithItsCause) {
    using namespace std::string_literals;
    const test::TempDir dir;
    const std::string keys = "[I]\nK=1\n";
    // 1 << 20 is 1048576 bytes, the largest size still read. In the last case keys takes 8 bytes,
    // X= and the line end 3, and cutting 11 from this string leaves 1048565, which makes 1048576
    // together.
    const std::string limit(1 << 20, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string cause;  // empty: read, K is 1
    };
    // The s suffix keeps the full length of the literals; as plain C strings they would end at the
    // first zero byte. The digit 1 is written \x31 because a 1 straight after \0 would be read as
    // part of the octal escape.
    const Case cases[] = {
        {"UTF-16 with its mark", "\xFF\xFE[\0I\0]\0\n\0K\0=\0\x31\0\n\0"s,
         u"UTF-16 (gelesen werden UTF-8 und Windows-1252)"},
        {"UTF-16 big-endian", "\xFE\xFF\0[\0I\0]\0\n\0K\0=\0\x31\0\n"s,
         u"UTF-16 (gelesen werden UTF-8 und Windows-1252)"},
        {"UTF-16 without a mark", "[\0I\0]\0\n\0K\0=\0\x31\0\n\0"s,
         u"Nullbytes, keine Textdatei (gelesen werden UTF-8 und Windows-1252)"},
        {"a line over the limit before the keys", "X=" + limit + "\n" + keys, u"größer als 1 MiB"},
        {"the limit exactly", keys + "X=" + limit.substr(keys.size() + 3) + "\n", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("velkaro.ini", c.bytes);
        const IniReader ini(path);
        if (c.cause.empty()) {
            EXPECT_EQ(ini.ReadString(u"I", u"K", u""), u"1");
            continue;
        }
        EXPECT_THAT(
            [&] { ini.ReadString(u"I", u"K", u""); },
            test::ThrowsText<Failure>(u"Einstellungsdatei " + DecodeUtf8(path).value() + u" nicht lesbar: " + c.cause));
    }
    // A read that the system refuses, for root too: memory at address 0.
    const std::string unreadable = dir.File("unreadable.ini");
    // On Linux this file can be opened, but nothing is mapped at address 0, so the first read
    // fails with EIO, which is 5. The failure thus comes from reading, not from opening.
    ASSERT_EQ(symlink("/proc/self/mem", unreadable.c_str()), 0);
    EXPECT_THAT([&] { IniReader(unreadable).ReadString(u"I", u"K", u""); },
                test::ThrowsText<Failure>(u"Einstellungsdatei " + DecodeUtf8(unreadable).value() +
                                          u" nicht lesbar: E/A-Fehler 5"));
}

// The byte FC starts no valid UTF-8 sequence, so that text is read as Windows-1252. The mark in
// the first case decides for UTF-8 and is dropped from the result.
TEST(DecodeSettingsText, Utf8WhenMarkedOrValidElseWindows1252) {
    EXPECT_EQ(DecodeSettingsText("\xEF\xBB\xBF[I]"), u"[I]");
    EXPECT_EQ(DecodeSettingsText("M\xC3\xBCller"), u"Müller");
    EXPECT_EQ(DecodeSettingsText("M\xFCller"), u"Müller");
    EXPECT_EQ(DecodeSettingsText("plain"), u"plain");
}

TEST(ChooseHeaderVocabulary, UpperCasesAToZAndComparesExactly) {
    // An unknown name selects Internal without a failure, unlike COMMIT and CHARSET further down.
    // Blanks, hyphens and extra letters count, so TARVOS EN is not TARVOS_EN.
    const std::pair<std::u16string, HeaderVocabulary> cases[] = {
        {u"tarvos", HeaderVocabulary::German},      {u"Tarvos", HeaderVocabulary::German},
        {u"TARVOS", HeaderVocabulary::German},      {u"tarvos_en", HeaderVocabulary::English},
        {u"TARVOS_EN", HeaderVocabulary::English},  {u"TARVOS EN", HeaderVocabulary::Internal},
        {u"TARVOS-EN", HeaderVocabulary::Internal}, {u"TARVOSX", HeaderVocabulary::Internal},
        {u"", HeaderVocabulary::Internal},          {u"internal", HeaderVocabulary::Internal},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(EncodeUtf8(value));
        EXPECT_EQ(ChooseHeaderVocabulary(value), expected);
    }
}

TEST(ReadSettings, TakesTheFourKeysAndThePasswordFromTheEnvironment) {
    test::TempDir dir;
    // Blanks, quotes and the letter case of a key must make no difference to the values. The
    // PASSWORD line must have no effect either: the password comes from the second argument.
    const std::string ini = dir.Write("velkaro.ini",
                                      "[SERVERINFO]\nIP = db.example \nPATH=  /srv/db/kunden.fdb  \n"
                                      "[IMPORT]\nDATEI=\"/data/export.csv\"\nDateiFormat= \"TARVOS\" \n"
                                      "PASSWORD=not-this-one\n");
    const Settings s = ReadSettings(ini, "geheim");
    EXPECT_EQ(s.server, u"db.example");
    EXPECT_EQ(s.databasePath, u"/srv/db/kunden.fdb");
    EXPECT_EQ(s.importFileName, u"/data/export.csv");
    EXPECT_EQ(s.vocabulary, HeaderVocabulary::German);
    EXPECT_EQ(s.password, "geheim");
    EXPECT_EQ(ReadSettings(ini, nullptr).password, "");
    // A settings file that does not exist is no failure at this level; it gives empty values and
    // the defaults.
    const Settings none = ReadSettings(dir.File("missing.ini"), nullptr);
    EXPECT_EQ(none.importFileName, u"");
    EXPECT_EQ(none.vocabulary, HeaderVocabulary::Internal);
    // Without the newer keys the session commits as always and takes the
    // character set that the database's fits.
    EXPECT_EQ(s.commit, CommitMode::Client);
    EXPECT_EQ(s.charset, std::nullopt);
}

TEST(ReadSettings, CommitCharsetAndTimeoutTakeTheirValuesAndRefuseTheRest) {
    test::TempDir dir;
    // Blanks inside quotes survive the plain lookup, so they have to be trimmed when the value is
    // chosen; the blank within WIN 1252 still makes it unknown. TIMEOUT goes up to 999999999,
    // while 1000000000, a sign or a unit is refused. Zero is a value of its own and does not mean
    // the default.
    const struct {
        const char* lines;
        CommitMode commit;
        std::optional<ConnectionCharset> charset;  // nullopt: the database's
        std::u16string failure;                    // empty when the values are taken
        // Rows that leave this out expect the default, which the row with an empty TIMEOUT pins to
        // 600 seconds.
        std::chrono::seconds timeout = kDefaultTimeout;
    } cases[] = {
        // Blanks inside the quotes count for nothing either.
        {"COMMIT=\" Server \"\nCHARSET=' win1252\t'\n", CommitMode::Server, ConnectionCharset::Win1252, u""},
        {"TIMEOUT=30\n", CommitMode::Client, std::nullopt, u"", std::chrono::seconds(30)},
        {"TIMEOUT = \" 0 \"\n", CommitMode::Client, std::nullopt, u"", std::chrono::seconds(0)},
        {"TIMEOUT=\n", CommitMode::Client, std::nullopt, u"", std::chrono::seconds(600)},
        {"TIMEOUT=999999999\n", CommitMode::Client, std::nullopt, u"", std::chrono::seconds(999999999)},
        {"TIMEOUT=-5\n", CommitMode::Client, std::nullopt, u"Ungültiger Wert für TIMEOUT: '-5'"},
        {"TIMEOUT=10s\n", CommitMode::Client, std::nullopt, u"Ungültiger Wert für TIMEOUT: '10s'"},
        {"TIMEOUT=1000000000\n", CommitMode::Client, std::nullopt, u"Ungültiger Wert für TIMEOUT: '1000000000'"},
        {"COMMIT=SERVER\nCHARSET=WIN1252\n", CommitMode::Server, ConnectionCharset::Win1252, u""},
        {"commit = server \ncharset=\"win1252\"\n", CommitMode::Server, ConnectionCharset::Win1252, u""},
        {"COMMIT=Client\nCHARSET=iso8859_1\n", CommitMode::Client, ConnectionCharset::Iso8859_1, u""},
        {"COMMIT=\nCHARSET=\n", CommitMode::Client, std::nullopt, u""},
        {"COMMIT=fast\n", CommitMode::Client, std::nullopt, u"Ungültiger Wert für COMMIT: 'fast'"},
        {"CHARSET=UTF8\n", CommitMode::Client, std::nullopt, u"Ungültiger Wert für CHARSET: 'UTF8'"},
        {"CHARSET=WIN 1252\n", CommitMode::Client, std::nullopt, u"Ungültiger Wert für CHARSET: 'WIN 1252'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const std::string ini = dir.Write("velkaro.ini", std::string("[SERVERINFO]\nIP=db\n") + c.lines);
        if (c.failure.empty()) {
            const Settings s = ReadSettings(ini, nullptr);
            EXPECT_EQ(s.commit, c.commit);
            EXPECT_EQ(s.charset, c.charset);
            EXPECT_EQ(s.timeout, c.timeout);
        } else {
            EXPECT_THAT([&] { ReadSettings(ini, nullptr); }, test::ThrowsText(c.failure));
        }
    }
}

// --check names each value as the settings file would write it: written
// back, in any letter case, each name reads as the value it was shown for.
TEST(ReadSettings, EachValueNamedAsCheckShowsItReadsAsThatValue) {
    const auto lower = [](std::u16string_view name) {
        std::u16string text(name);
        for (char16_t& c : text) c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
        return text;
    };
    // Each name reads back as its value, as --check shows it and in lower case.
    const auto eachNameReads = [&lower](const auto& values, const auto& choose) {
        for (const auto& named : values) {
            SCOPED_TRACE(EncodeUtf8(named.name));
            // This check goes from the value to its name and back; the next one starts from the
            // name in the row. A table entry that the choosing function does not know fails here.
            EXPECT_EQ(choose(NameOf(values, named.value)), named.value);
            EXPECT_EQ(choose(lower(named.name)), named.value);
        }
    };
    eachNameReads(kCommitValues, ChooseCommitMode);
    eachNameReads(kCharsetValues, ChooseCharset);
    eachNameReads(kExportCharsetValues, ChooseExportCharset);
    eachNameReads(kVocabularyValues, ChooseHeaderVocabulary);
    // The value no setting names is shown as the default it behaves like.
    EXPECT_EQ(NameOf(kCommitValues, CommitMode::Owner), u"CLIENT");
}

TEST(SettingsPathFor, ReplacesTheExtensionOfTheFileNameOnly) {
    // The extension starts at the last dot after the last slash: velkaro.1.x keeps its .1, and the
    // dot in import.alt is left alone. A leading dot counts too, so .hidden becomes .ini, where
    // std::filesystem's replace_extension would give .hidden.ini.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/velkaro/velkaro", "/opt/velkaro/velkaro.ini"},
        {"/opt/velkaro/velkaro.bin", "/opt/velkaro/velkaro.ini"},
        {"/opt/import.alt/velkaro", "/opt/import.alt/velkaro.ini"},
        {"/opt/import.alt/velkaro.1.x", "/opt/import.alt/velkaro.1.ini"},
        {"/opt/.hidden", "/opt/.ini"},
        {"velkaro", "velkaro.ini"},
    };
    for (const auto& [exe, ini] : cases) EXPECT_EQ(SettingsPathFor(exe), ini) << exe;
}

}  // namespace
}  // namespace velkaro
