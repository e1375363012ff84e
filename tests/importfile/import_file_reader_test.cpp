/*
 * Writes byte strings to temporary files, reads them back through ImportFileReader and checks the
 * lines, the character set decided on and the refusals. A reader goes through Open, then, where a
 * test needs them, DecideCharset and RequireDataLine, then ReadLine and AtEnd; KeepColumns follows
 * once the header has been read. DecideCharset looks through the bytes and still leaves the reader
 * before the first line, so reading starts there afterwards. Where it is not called, lines come
 * out as Windows-1252, which the cases of ReadAll rely on.
 */
#include "importfile/import_file_reader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/failure.h"
#include "importfile/line_splitter.h"
#include "tests/support/failure_matchers.h"
#include "tests/support/temp_dir.h"

namespace velkaro {
namespace {

// Reads the file as the import pass does: the first line without asking
// AtEnd, then lines while AtEnd is false.
std::vector<std::u16string> ReadAll(const std::string& bytes) {
    test::TempDir dir;
    const std::string path = dir.Write("import.txt", bytes);
    ImportFileReader reader;
    reader.Open(DecodeUtf8(path).value());
    // Because this first read comes unasked, an empty file gives one empty line and not an empty
    // list, as the case "empty file" expects.
    std::vector<std::u16string> lines{std::u16string(reader.ReadLine())};
    while (!reader.AtEnd()) lines.emplace_back(reader.ReadLine());
    reader.Close();
    return lines;
}

struct ReaderCase {
    const char* name;
    std::string bytes;
    std::vector<std::u16string> lines;
};

TEST(ImportFileReader, LineEndingsAndTheEndOfFileMark) {
    // Ctrl-Z at the start of a line ends the file, so the b behind it is lost; inside a line it
    // acts as a line break, and a, Ctrl-Z, b gives the two lines a and b. The literals are cut
    // before the b because it is a hex digit and would be drawn into the \x1A escape. The NUL case
    // states its length of 4, as a plain C string would end after the a.
    const std::vector<ReaderCase> cases = {
        {"LF", "h\na\nb\n", {u"h", u"a", u"b"}},
        {"CR LF", "h\r\na\r\nb\r\n", {u"h", u"a", u"b"}},
        {"no final break", "h\na", {u"h", u"a"}},
        {"empty lines count", "h\n\na\n\n", {u"h", u"", u"a", u""}},
        {"lone CR dropped", "h\nx\ry\rz\r", {u"h", u"xyz"}},
        {"CR CR LF", "h\na\r\r\nb", {u"h", u"a", u"b"}},
        {"Ctrl-Z after last break", "h\na\n\x1A", {u"h", u"a"}},
        {"Ctrl-Z ends file",
         "h\n\x1A"
         "b\n",
         {u"h"}},
        {"Ctrl-Z mid-line splits",
         "h\na\x1A"
         "b\n",
         {u"h", u"a", u"b"}},
        {"empty file", "", {u""}},
        {"byte-order mark kept", "\xEF\xBB\xBFKDNR\n", {u"\u00EF\u00BB\u00BFKDNR"}},
        {"Windows-1252", "M\xFCller\x80\n", {u"Müller€"}},
        {"NUL is a character", std::string("a\0b\n", 4), {std::u16string(u"a\0b", 3)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadAll(c.bytes), c.lines);
    }
}

TEST(ImportFileReader, LinesLongerThanTheBufferAndBreaksAcrossIt) {
    // The reader's buffer is 1 MiB; put a CR LF exactly on its edge.
    const std::string first((1 << 20) - 1, 'x');
    // The first line has 1,048,575 characters, which makes its CR the last byte of the buffer and
    // the LF the first byte of the next fill. This one, at 3 MiB, spans several fills and must
    // still come out as a single line.
    const std::string second(3 << 20, 'y');
    const auto lines = ReadAll(first + "\r\n" + second + "\nz");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), first.size());
    EXPECT_EQ(lines[1].size(), second.size());
    EXPECT_EQ(lines[2], u"z");
}

TEST(ImportFileReader, OpenFailuresCarryTheProgramsTexts) {
    test::TempDir dir;
    dir.Write("file", "x");
    const std::string loop = dir.File("loop");
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    // The first two paths lead to nothing: no such name, or a plain file where a folder would have
    // to be. The other two cannot be resolved at all, a name of 300 bytes being over the usual
    // limit of 255 and the link pointing to itself, and they get a message of their own.
    const std::pair<std::string, std::u16string> cases[] = {
        {dir.File("missing"), u"Datei nicht gefunden"},
        {dir.File("file/below"), u"Datei nicht gefunden"},
        {dir.File(std::string(300, 'n')), u"Ungültiger Dateiname"},
        {loop, u"Ungültiger Dateiname"},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path);
        ImportFileReader reader;
        // The init-capture gives the lambda a variable of its own, since a structured binding
        // cannot be captured by name before C++20.
        const auto open = [&, &path = path] { reader.Open(DecodeUtf8(path).value()); };
        EXPECT_THAT(open, test::ThrowsText<IoFailure>(message));
    }
}

// Opened without blocking and checked on the open descriptor: a folder, a
// FIFO without a writer (whose plain open would wait for ever) or a device
// is no export.
TEST(ImportFileReader, OnlyARegularFileOpens) {
    test::TempDir dir;
    const std::string fifo = dir.File("export.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir.Path(), fifo, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        ImportFileReader reader;
        const auto open = [&reader, &path = path] { reader.Open(DecodeUtf8(path).value()); };
        EXPECT_THAT(open, test::ThrowsText<Failure>(u"Importdatei ist keine reguläre Datei"));
    }
}

// The character set is decided for the whole file before its first line.
TEST(ImportFileReader, DecidesTheCharacterSetForTheWholeFile) {
    const std::string far(std::size_t{3} << 20, 'x');  // beyond the first blocks
    // Pure ASCII reads the same either way and is reported as Windows-1252. A single byte that
    // breaks UTF-8 outweighs valid UTF-8 letters before it, even 3 MiB further on. In the case of
    // the cut letter, 3 bytes of header and 1,048,572 of x put C3 at byte 1,048,576, the last of
    // the first block, and BC at the start of the next.
    const struct {
        const char* what;
        ExportCharset wanted;
        std::string bytes;
        ExportCharset decided;
        std::u16string lastLine;
    } cases[] = {
        {"Windows-1252", ExportCharset::Auto, "h\r\nM\xFCller", ExportCharset::Windows1252, u"Müller"},
        {"ASCII", ExportCharset::Auto, "h\r\nMueller", ExportCharset::Windows1252, u"Mueller"},
        {"UTF-8", ExportCharset::Auto, "h\r\nM\xC3\xBCller \xC5\xA0koda", ExportCharset::Utf8, u"Müller Škoda"},
        {"UTF-8 with its mark", ExportCharset::Auto, "\xEF\xBB\xBFh\r\nMueller", ExportCharset::Utf8, u"Mueller"},
        {"UTF-8 only far into the file", ExportCharset::Auto, "h\r\n" + far + "\r\nM\xC3\xBCller", ExportCharset::Utf8,
         u"Müller"},
        {"Windows-1252 only far into the file", ExportCharset::Auto, "h\r\nM\xC3\xBCller\r\n" + far + "\r\nM\xFCller",
         ExportCharset::Windows1252, u"Müller"},
        // A letter whose bytes the reader's first block cuts.
        {"a letter across a block", ExportCharset::Auto,
         "h\r\n" + std::string((std::size_t{1} << 20) - 4, 'x') + "\xC3\xBC", ExportCharset::Utf8,
         std::u16string((std::size_t{1} << 20) - 4, u'x') + u"ü"},
        {"asked for Windows-1252", ExportCharset::Windows1252, "h\r\nM\xC3\xBCller", ExportCharset::Windows1252,
         u"MÃ¼ller"},
        {"asked for UTF-8", ExportCharset::Utf8, "h\r\nMueller", ExportCharset::Utf8, u"Mueller"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string path = dir.Write("import.txt", c.bytes);
        ImportFileReader reader;
        reader.Open(DecodeUtf8(path).value());
        EXPECT_EQ(reader.DecideCharset(c.wanted), c.decided);
        // The header is still there after the whole file was looked through, and a UTF-8 mark in
        // front of it is gone. Without a decision the mark stays, as three Windows-1252
        // characters.
        EXPECT_EQ(reader.ReadLine(), u"h");
        std::u16string last;
        while (!reader.AtEnd()) last = reader.ReadLine();
        EXPECT_EQ(last, c.lastLine);
    }
}

// DateiZeichensatz=AUTO never guesses: each rule, the line it decided
// from, and the files it cannot tell, which name the key that settles them.
TEST(ImportFileReader, AutoNamesItsRuleAndRefusesWhatItCannotTell) {
    using Rule = CharsetDecision::Rule;
    const std::u16string cannotTell =
        u"Zeichensatz der Importdatei nicht eindeutig (ab Zeile 2 UTF-8 nur mit Zeichen fremder Schriften oder "
        u"Windows-1252): DateiZeichensatz=UTF-8 oder DateiZeichensatz=WINDOWS-1252 einstellen";
    const struct {
        const char* what;
        std::string bytes;
        ExportCharset decided;
        Rule rule;
        int line;
        std::u16string failure = u"";
    } cases[] = {
        {"ASCII", "h\r\nMueller\r\n", ExportCharset::Windows1252, Rule::AsciiOnly, 0},
        {"the mark", "\xEF\xBB\xBFh\r\nMueller", ExportCharset::Utf8, Rule::ByteOrderMark, 1},
        {"not UTF-8", "h\r\nA\r\nM\xFCller\r\nM\xC3\xBCller", ExportCharset::Windows1252, Rule::NotUtf8, 3},
        {"umlauts", "h\r\nA\r\nM\xC3\xBCller", ExportCharset::Utf8, Rule::DealerLetters, 3},
        {"quotes and the euro sign",
         "h\r\n\xE2\x80\x9E"
         "A\xE2\x80\x9C \xE2\x82\xAC",
         ExportCharset::Utf8, Rule::DealerLetters, 2},
        {"Latin Extended-B", "h\r\n\xC7\x8D", ExportCharset::Utf8, Rule::DealerLetters, 2},
        // Ã¤ in Windows-1252 is ä in UTF-8: the ambiguity that stays (README).
        {"MÃ¤ller", "h\r\nM\xC3\xA4ller", ExportCharset::Utf8, Rule::DealerLetters, 2},
        {"umlauts and one Cyrillic name", "h\r\n\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\r\nM\xC3\xBCller", ExportCharset::Utf8,
         Rule::DealerLetters, 3},
        {"a C1 control", "h\r\n\xD8\xBD\r\n\xC2\x80", ExportCharset::Windows1252, Rule::NeverText, 3},
        {"a private-use character", "h\r\n\xEE\x80\x80", ExportCharset::Windows1252, Rule::NeverText, 2},
        {"\xC3\x98\xC2\xBD alone", "h\r\n\xD8\xBD\r\n", ExportCharset::Auto, Rule::Setting, 0, cannotTell},
        {"Stra\xC3\x9F\xE2\x80\x9C alone", "h\r\nStra\xDF\x93", ExportCharset::Auto, Rule::Setting, 0, cannotTell},
        {"Cyrillic alone", "h\r\n\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", ExportCharset::Auto, Rule::Setting, 0, cannotTell},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        ImportFileReader reader;
        reader.Open(DecodeUtf8(dir.Write("import.txt", c.bytes)).value());
        // For the refused files only the message is compared; the decided set, rule and line in
        // their rows are fillers.
        if (!c.failure.empty()) {
            EXPECT_THAT([&] { reader.DecideCharset(ExportCharset::Auto); }, test::ThrowsText<Failure>(c.failure));
            continue;
        }
        EXPECT_EQ(reader.DecideCharset(ExportCharset::Auto), c.decided);
        EXPECT_EQ(reader.Decision().rule, c.rule);
        EXPECT_EQ(reader.Decision().line, c.line);
    }
    // A setting decides without a look at the bytes.
    for (const ExportCharset wanted : {ExportCharset::Windows1252, ExportCharset::Utf8}) {
        test::TempDir dir;
        ImportFileReader reader;
        // The same bytes that AUTO refuses above, accepted here under either setting.
        reader.Open(DecodeUtf8(dir.Write("import.txt", "h\r\n\xD8\xBD\r\n")).value());
        EXPECT_EQ(reader.DecideCharset(wanted), wanted);
        EXPECT_EQ(reader.Decision().rule, Rule::Setting);
    }
}

TEST(ImportFileReader, AFileAskedForAsUtf8ThatIsNotIsRefused) {
    test::TempDir dir;
    const std::string path = dir.Write("import.txt", "h\r\nM\xFCller\r\n");
    ImportFileReader reader;
    reader.Open(DecodeUtf8(path).value());
    // FC can never occur in UTF-8. AUTO would fall back to Windows-1252 on it, but an explicit
    // setting is not overridden, so the file is refused.
    EXPECT_THAT([&] { reader.DecideCharset(ExportCharset::Utf8); },
                test::ThrowsText<Failure>(u"Fehler in der Importdatei!"));
}

// The pass that decides the character set reads the whole file, in each
// setting: a line over the limit is found there, before any line is
// handed out (the line ends and the dropped CR as ReadLine has them), and
// so is an export whose header stands alone.
TEST(ImportFileReader, TheCharacterSetPassFindsALineOverTheLimitAndAnExportWithoutData) {
    // Exactly at the limit, so that one more counted byte is too many.
    const std::string longest(kMaxLineLength, ';');
    // Line ends and dropped CRs do not count towards the limit. The longest line, a CR and a 1
    // make one byte too many; the longest line less one byte, a CR and a semicolon come to exactly
    // the limit. What follows an end mark at the start of a line is neither measured nor taken for
    // data, and a line of spaces and tabs is no data line either.
    const struct {
        const char* name;
        std::string bytes;
        const char16_t* failure;  // of DecideCharset, else of RequireDataLine; empty for none
    } cases[] = {
        {"a data line", "h\r\n1\r\n", u""},
        {"a data line without a line end", "h\r\n1", u""},
        {"the longest line", "h\r\n" + longest + "\r\n", u""},
        {"a CR inside the longest line", "h\r\n" + longest + "\r1\n", u"Fehler in der Importdatei!"},
        {"the longest line and a CR", "h\n" + longest.substr(1) + "\r;\n", u""},
        {"one byte over it, after good lines", "h\r\n1\r\n2\r\n" + longest + ";\r\n", u"Fehler in der Importdatei!"},
        {"over it in the last line without an end", "h\r\n1\r\n" + longest + ";", u"Fehler in der Importdatei!"},
        {"over it after the end mark", "h\r\n1\r\n\x1A" + longest + ";", u""},
        {"a header alone", "h\r\n",
         u"Importdatei ohne Datenzeile (nur die Kopfzeile): nichts markiert, nichts importiert"},
        {"a header without a line end", "h",
         u"Importdatei ohne Datenzeile (nur die Kopfzeile): nichts markiert, nichts importiert"},
        {"a header and blank lines",
         "h\r\n\r\n \t\r\n\x1A"
         "1\r\n",
         u"Importdatei ohne Datenzeile (nur die Kopfzeile): nichts markiert, nichts importiert"},
        {"a data line after the Ctrl-Z that ends a line",
         "h\x1A"
         "1",
         u""},
    };
    for (const ExportCharset wanted : {ExportCharset::Auto, ExportCharset::Windows1252, ExportCharset::Utf8}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", setting " + std::to_string(static_cast<int>(wanted)));
            test::TempDir dir;
            ImportFileReader reader;
            reader.Open(DecodeUtf8(dir.Write("import.txt", c.bytes)).value());
            if (std::u16string_view(c.failure).empty()) {
                EXPECT_NO_THROW(reader.DecideCharset(wanted));
                EXPECT_NO_THROW(reader.RequireDataLine());
            } else {
                // Both calls share one lambda because the text may come from either: a line over
                // the limit already stops DecideCharset, whereas a header alone gets past it and
                // is refused by RequireDataLine.
                EXPECT_THAT(
                    [&] {
                        reader.DecideCharset(wanted);
                        reader.RequireDataLine();
                    },
                    test::ThrowsText<Failure>(c.failure));
            }
        }
    }
}

// A reader that keeps M columns hands out what the splitter, asked for M
// columns, splits exactly as the whole line: quotes that hold ';', lines
// shorter and longer than M, a break across the read buffer, both
// character sets. The limit still counts the whole line.
TEST(ImportFileReader, KeptColumnsSplitAsTheWholeLine) {
    // Long enough to show whether the reader drops what lies behind the kept columns.
    const std::string longTail(200000, ';');
    const std::vector<std::string> lines = {
        "1;a;b;c;d;e",
        "1;\"a;b\";c;d;e;f;g",
        "\"1;2;3;4\";x",
        "1;a\"b;c\"d;e;f",
        "1;;;",
        "1;2",
        "",
        "1;\xC5\x81ukasz;\xC3\xA4;x;y" + longTail,
        "1;\"unclosed;2;3;4;5",
    };
    for (const bool utf8 : {false, true}) {
        for (const std::size_t columns : {std::size_t{1}, std::size_t{3}, std::size_t{4}}) {
            SCOPED_TRACE(std::string(utf8 ? "UTF-8, " : "Windows-1252, ") + std::to_string(columns) + " columns");
            std::string bytes = "h\r\n";
            for (const std::string& line : lines) bytes += line + "\r\n";
            test::TempDir dir;
            const std::string path = dir.Write("import.txt", bytes);
            ImportFileReader whole;
            ImportFileReader kept;
            // Both readers stand behind the header of the same file before one of them is limited,
            // so from here on they hand out the same line in each round.
            for (ImportFileReader* reader : {&whole, &kept}) {
                reader->Open(DecodeUtf8(path).value());
                reader->DecideCharset(utf8 ? ExportCharset::Utf8 : ExportCharset::Windows1252);
                reader->ReadLine();
            }
            kept.KeepColumns(columns);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                SCOPED_TRACE(i);
                const std::u16string full(whole.ReadLine());
                const std::u16string part(kept.ReadLine());
                // The other lines are shorter than 40 characters anyway; the bound bites on the
                // one with the long tail, which would otherwise bring 200,000 semicolons along.
                EXPECT_LE(part.size(), 40u + columns);
                std::vector<ImportToken> a;
                std::vector<ImportToken> b;
                SplitDataLine(full, a, columns);
                SplitDataLine(part, b, columns);
                // Stops the test on a mismatch, since the loop below indexes b by the size of a.
                ASSERT_EQ(a.size(), b.size());
                for (std::size_t t = 0; t < a.size(); ++t) {
                    EXPECT_EQ(a[t].column, b[t].column);
                    EXPECT_EQ(a[t].text, b[t].text);
                }
            }
        }
    }
    test::TempDir dir;
    // Four bytes over the limit. The two kept columns are short, yet the line must be refused, and
    // by ReadLine itself, because DecideCharset is not called here.
    const std::string path = dir.Write("import.txt", "h\r\n1;2;" + std::string(kMaxLineLength, ';') + "\r\n");
    ImportFileReader reader;
    reader.Open(DecodeUtf8(path).value());
    reader.ReadLine();
    reader.KeepColumns(2);
    EXPECT_THROW(reader.ReadLine(), Failure);
}

}  // namespace
}  // namespace velkaro
