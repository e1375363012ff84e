// velkaro --check: what an administrator runs before enabling the timer.
// It tells whether tonight's import would run through and store its date,
// names the cause when not, and writes nothing anywhere.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/export_fixture.h"
#include "tests/support/link_proxy.h"

namespace velkaro {
namespace {

using namespace test;

// Starts the real program with --check in a program folder of its own and judges it by exit code,
// by its printed lines and by what the database holds afterwards. Most tests follow one path:
// build a setup, alter it, run the check, compare the text byte for byte in Windows-1252. Traces
// is the proof that nothing was written, so it has to be taken after the setup is altered and once
// more after the check. Two tests also do a real import afterwards, to show that a passed check
// and a working run go together.
constexpr char kPassed[] =
    "Pr\xFC"
    "fung bestanden: ein Import w\xFCrde durchlaufen und sein Datum speichern\r\n";

// What a run would have changed: the marking, the calls, the date.
std::vector<Row> Traces(const TestDatabase& db) {
    // RDB$DATABASE has exactly one row, so the four subqueries come back as one row that two
    // snapshots can be compared by. An empty EINSTELLUNGEN gives NULL for the date instead of an
    // error, which the case without row ID = 1 relies on. The 24 characters hold a full timestamp
    // with its four decimals, so even a small change of the date shows.
    return db.Query(
        "SELECT (SELECT LIST(INAS400) FROM KUNDEN), (SELECT COUNT(*) FROM KD_CALLS), "
        "(SELECT COUNT(*) FROM FZG_CALLS), (SELECT CAST(LASTIMPORT AS VARCHAR(24)) FROM EINSTELLUNGEN) "
        "FROM RDB$DATABASE");
}

TEST(Preflight, AGoodSetupPassesAndChangesNothing) {
    ImportSetup setup(5);
    // A marked customer for the snapshot to watch. With no row in KUNDEN, LIST would be NULL
    // before and after, and a changed marking would go unnoticed.
    setup.db.Execute("INSERT INTO KUNDEN (ID, INAS400) VALUES (99999, 'J')");
    const std::vector<Row> before = Traces(setup.db);
    // Kept only to search the output for it below: the check prints its settings and findings, and
    // the password must not be among them.
    const std::string password = RequireTestServer().password;
    const ProcessResult r = setup.program.Run({"--check"}, WithServerPassword());
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("  Kopfzeile: DateiFormat=\r\n  Spalten: KDNR=1, NAME=2, "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  Zeichensatz: Windows-1252\r\n"), std::string::npos);
    EXPECT_NE(r.out.find("  Prozedur INSERT_KD: 32 Eingabeparameter\r\n"), std::string::npos);
    EXPECT_NE(r.out.find("  Prozedur INSERT_FZG: 19 Eingabeparameter\r\n"), std::string::npos);
    EXPECT_NE(r.out.find("    Eingaben: ID INTEGER, NAME1 VARCHAR(40), "), std::string::npos);
    EXPECT_NE(r.out.find("Datenzeilen der Importdatei: 8, Kunden: 5, Fahrzeuge: 8\r\n"), std::string::npos);
    EXPECT_EQ(Count(r.out, "  vorbereitet: "), 8u);
    EXPECT_EQ(r.out.find("FEHLER"), std::string::npos);
    // The verdict has to be the very end of the output, not just somewhere in it.
    EXPECT_EQ(r.out.substr(r.out.size() - std::string(kPassed).size()), kPassed);
    EXPECT_EQ(r.out.find(password), std::string::npos);
    EXPECT_EQ(Traces(setup.db), before);
}

// Whether COMMIT=BATCH gets its batches is known before the night: the
// calls go one at a time against a Firebird 3 client or server.
TEST(Preflight, SaysWhenBatchesCannotBeHad) {
    const std::string noBatches =
        "  Keine Stapelaufrufe m\xF6glich (Firebird 4 n\xF6tig): Aufrufe einzeln wie COMMIT=CLIENT\r\n";
    for (const char* mode : {"BATCH", "CLIENT"}) {
        SCOPED_TRACE(mode);
        ImportSetup setup(3, std::string("COMMIT=") + mode + "\n");
        const std::vector<Row> before = Traces(setup.db);
        const ProcessResult r = setup.program.Run({"--check"}, WithServerPassword());
        EXPECT_EQ(r.exitCode, 0) << r.out;
        // Only a setup that asks for batches and cannot have them is told so. With COMMIT=CLIENT
        // the calls go one at a time by choice, so the line must be missing there whatever client
        // and server can do.
        const bool told = std::string(mode) == "BATCH" && !BatchesAvailable();
        EXPECT_EQ(Count(r.out, noBatches), told ? 1u : 0u) << r.out;
        EXPECT_EQ(Traces(setup.db), before);
    }
}

// The shipped schema alone is a database the program imports into: what
// README gives the administrator cannot drift from what the program needs.
TEST(Preflight, TheShippedSchemaPassesAndTakesAnImport) {
    // The other tests use the default schema of TestDatabase; this one asks for the shipped one,
    // whose procedures have to fill the tables themselves.
    TestDatabase db("UTF8", Schema::Shipped);
    ProgramFolder program;
    program.WriteIni(SettingsFor(db.Server(), db.Path()));
    program.WriteImport(Export(5));
    // The check goes first, against the still empty tables, and the import then runs on the same
    // database. Were the check to store anything, the row counts below would be the first to show
    // it.
    const ProcessResult check = program.Run({"--check"}, WithServerPassword());
    EXPECT_EQ(check.exitCode, 0) << check.out;
    const ProcessResult run = program.Run({}, WithServerPassword());
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(CountOf(db, "KUNDEN"), "5");
    // Export(5) has five customers with eight vehicles between them, the same numbers the check
    // reports in the first test.
    EXPECT_EQ(CountOf(db, "FZG"), "8");
    EXPECT_NE(db.Query("SELECT LASTIMPORT FROM EINSTELLUNGEN WHERE ID = 1"), (std::vector<Row>{{std::nullopt}}));
    // The tests' recording procedures take the shipped inputs, in order and type.
    const std::string inputs =
        "SELECT P.RDB$PROCEDURE_NAME, P.RDB$PARAMETER_NUMBER, F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH "
        "FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
        "WHERE P.RDB$PARAMETER_TYPE = 0 ORDER BY 1, 2";
    // Parameter type 0 selects the inputs. Sorting by procedure and position makes the two results
    // comparable row by row, and a parameter added, moved or retyped in just one of the schemas
    // fails here. Names of parameters are not compared.
    const TestDatabase recording;
    EXPECT_EQ(db.Query(inputs), recording.Query(inputs));
}

// defaulted: how many of the last inputs have a default.
std::string WithInputs(const char* procedure, int count, int defaulted = 0) {
    // The body is empty, so a call with fitting inputs succeeds and stores nothing. That is enough
    // for tests that look at the number of inputs alone.
    std::string sql = std::string("ALTER PROCEDURE ") + procedure + " (";
    for (int i = 1; i <= count; ++i) {
        sql += (i > 1 ? ", P" : "P") + std::to_string(i) + " VARCHAR(40)";
        // Defaults go to the tail, since Firebird wants every input after one with a default to
        // have one too. With count 34 and defaulted 2 the condition is i > 32, so P33 and P34 get
        // one; with defaulted 0 it is never true.
        if (i > count - defaulted) sql += " DEFAULT 'x'";
    }
    return sql + ") AS BEGIN END";
}

// One way to spoil a setup that would otherwise pass. breakIt gets the database and folder of a
// fresh ImportSetup and changes just what the case is about. The texts in lines are looked up one
// by one, so they may be parts of a line and their order is not checked.
struct Broken {
    const char* what;
    std::function<void(TestDatabase&, const ProgramFolder&)> breakIt;
    std::vector<std::string> lines;  // each in the output
};

// Each setup an import would fail on, or never store its date with: exit 1,
// a line naming the cause, and nothing changed.
TEST(Preflight, EachBrokenSetupIsNamedAndNothingChanges) {
    const std::string germanHeader =
        "KUNDENNR.;NAME;ZUSATZNAME;STRASSE;PLZ CODE;ORT;LAND;TELEFONNR. FIRMA;TELEFONNR. PRIVAT;"
        "MOBILTELEFONNR. FIRMA;MOBILTELEFONNR. PRIVAT;E-MAIL FIRMA;FAHRGESTELLNUMMER;MODELLBEZEICHNUNG;KM-STAND;"
        "AMTL. KENNZEICHEN;ERSTZULASSUNG\r\n";
    // Lives outside the cases because the lock must outlast the breakIt call that takes it and
    // still be there while the check runs.
    std::optional<OpenTransaction> held;
    const std::vector<Broken> cases = {
        {"a procedure with 33 inputs, none with a default",
         [](TestDatabase& db, const ProgramFolder&) { db.Execute(WithInputs("INSERT_KD", 33)); },
         {"FEHLER: Prozedur INSERT_KD hat 33 Eingabeparameter ohne Vorgabewert, velkaro sendet 32\r\n"}},
        // Every run would end with "Import läuft bereits".
        {"a user's uncommitted update of EINSTELLUNGEN row 1",
         [&held](TestDatabase& db, const ProgramFolder&) {
             // A connection of its own updates the row and does not commit. The row stays locked
             // for the check, while the new date remains invisible to both snapshots.
             held.emplace(db.Dsn(), RequireTestServer().password,
                          "UPDATE EINSTELLUNGEN SET LASTIMPORT = CURRENT_TIMESTAMP WHERE ID = 1");
         },
         {"FEHLER: EINSTELLUNGEN, Zeile ID = 1 ist von einer anderen Verbindung gesperrt (ein laufender Import "
          "oder eine nicht abgeschlossene \xC4nderung): jeder Import endet mit 'Import l\xE4uft bereits'\r\n"}},
        {"a procedure with 30 inputs",
         [](TestDatabase& db, const ProgramFolder&) { db.Execute(WithInputs("INSERT_KD", 30)); },
         {"FEHLER: Prozedur INSERT_KD hat 30 Eingabeparameter, velkaro sendet 32\r\n",
          "FEHLER: Anweisung nicht vorbereitbar: EXECUTE PROCEDURE INSERT_KD("}},
        {"no row ID = 1",
         [](TestDatabase& db, const ProgramFolder&) { db.Execute("DELETE FROM EINSTELLUNGEN"); },
         {"FEHLER: Zeile ID = 1 fehlt in der Tabelle EINSTELLUNGEN: das Importdatum kann nicht gespeichert "
          "werden\r\n"}},
        {"a German header without DateiFormat",
         [&](TestDatabase&, const ProgramFolder& program) {
             // Swaps the header and keeps the data rows: Export's text starts with kHeader, so
             // cutting off its length leaves the rows alone.
             program.WriteImport(germanHeader + Export(2).substr(std::string(kHeader).size()));
         },
         {"FEHLER: In der Kopfzeile fehlen (DateiFormat=): KDNR, PLZ, TELFA, ",
          "  Die Kopfzeile passt zu DateiFormat=TARVOS\r\n"}},
        {"a header whose names are in quotes",
         [](TestDatabase&, const ProgramFolder& program) {
             // The quotes count as part of the name, so even NAME, spelled correctly, is reported
             // missing.
             program.WriteImport("\"KDNR\";\"NAME\";\"ZUSATZNAME\"\r\n1;X;\r\n");
         },
         {"FEHLER: In der Kopfzeile fehlen (DateiFormat=): KDNR, NAME, ZUSATZNAME, ",
          "  Die Namen der Kopfzeile stehen in Anf\xFChrungszeichen: sie gelten nur ohne\r\n"}},
        {"a FIFO as the export",
         [](TestDatabase&, const ProgramFolder& program) {
             const std::string path = program.WorkDir() + "/import.txt";
             // The setup has already written an export there, and mkfifo fails on a path that
             // exists. With no writer, a plain open for reading would block on the FIFO, so the
             // check has to find out the file's type without waiting on it.
             std::remove(path.c_str());
             ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
         },
         {"FEHLER: Importdatei ist keine regul\xE4re Datei\r\n"}},
        {"a mileage no parameter can take",
         [](TestDatabase&, const ProgramFolder& program) {
             program.WriteImport(Export(2) + "7;X;;;;;;;;;;;WVW7;Golf;99.999.999.999;;\r\n" + "8;Y;;;;;;;;;;;;;;;\r\n");
         },
         {"FEHLER: Zeile 5: '99999999999' ist kein g\xFCltiger Integerwert (hier bricht der Import ab)\r\n"}},
        {"a UTF-8 letter the connection cannot carry",
         [](TestDatabase&, const ProgramFolder& program) {
             // C5 81 is Ł, which Windows-1252 lacks; C3 A1 is á, which it has as E1. The expected
             // text therefore leaves a gap between the opening quote and "ukasz", whatever is
             // printed for the Ł.
             program.WriteImport(std::string(kHeader) + "1;\xC5\x81ukasz Nov\xC3\xA1k;;;;;;;;;;;;;;;\r\n");
         },
         {"  Zeichensatz: UTF-8\r\n  entschieden durch: Umlaute und andere Buchstaben in UTF-8 ab Zeile 2 (AUTO)\r\n",
          "FEHLER: Zeile 2: '",
          "ukasz Nov\xE1k' enth\xE4lt Zeichen, die Windows-1252 nicht kennt (Parameter NAME1)\r\n",
          "nicht bestanden: 1 Fehler; der Import lehnt 1 Zeile(n) vor dem Aufruf ab und speichert kein "
          "Importdatum\r\n"}},
        {"no customer at all",
         [](TestDatabase&, const ProgramFolder& program) {
             // A row numbered 0 counts as no customer, although it carries a name and a vehicle.
             program.WriteImport(std::string(kHeader) + "0;X;;;;;;;;;;;WVW1;Golf;;;\r\n");
         },
         {"FEHLER: Keine Kunden in der Importdatei: der Import speichert kein Importdatum\r\n"}},
        {"an export whose character set AUTO cannot tell",
         [](TestDatabase&, const ProgramFolder& program) {
             // The bytes D8 BD are one Arabic letter in UTF-8 and "Ø½" in Windows-1252. Nothing
             // else in the file goes beyond ASCII, so neither reading can be ruled out.
             program.WriteImport(std::string(kHeader) + "1;\xD8\xBD;;;;;;;;;;;;;;;\r\n");
         },
         {"FEHLER: Zeichensatz der Importdatei nicht eindeutig (ab Zeile 2 UTF-8 nur mit Zeichen fremder Schriften "
          "oder Windows-1252): DateiZeichensatz=UTF-8 oder DateiZeichensatz=WINDOWS-1252 einstellen\r\n"}},
        // Whatever step meets it: here every transaction of the check.
        {"a step the server refuses",
         [](TestDatabase& db, const ProgramFolder& program) {
             program.WriteIni(SettingsFor(db.Server(), db.Path(), "CHARSET=WIN1252\n"));
             db.Execute("CREATE EXCEPTION E_CHECK 'Pruefung verweigert'");
             // The exception has to exist before the trigger can name it. The test on the client
             // process confines the refusal to velkaro; without it the snapshots below would be
             // refused as well.
             db.Execute(
                 "CREATE TRIGGER REFUSE_CHECK ON TRANSACTION START AS BEGIN "
                 "IF (RDB$GET_CONTEXT('SYSTEM', 'CLIENT_PROCESS') LIKE '%/velkaro') THEN EXCEPTION E_CHECK; END");
         },
         {"Datenbank: ", "\r\nFEHLER: Pruefung verweigert\r\n"}},
        {"a header alone",
         [](TestDatabase&, const ProgramFolder& program) { program.WriteImport(kHeader); },
         {"FEHLER: Importdatei ohne Datenzeile (nur die Kopfzeile): nichts markiert, nichts importiert\r\n"}},
        {"a letter that CHARSET=ISO8859_1 would store as a control character",
         [](TestDatabase& db, const ProgramFolder& program) {
             // Byte 8A is Š in Windows-1252 but a control character in ISO8859_1. With the
             // character set named in the settings this is an error; where only the database is
             // ISO8859_1, a later test expects a mere note.
             program.WriteIni(SettingsFor(db.Server(), db.Path(), "CHARSET=ISO8859_1\n"));
             program.WriteImport(std::string(kHeader) + "1;\x8Akoda;;;;;;;;;;;;;;;\r\n");
         },
         {"FEHLER: Zeile 2: '\x8Akoda' enth\xE4lt Zeichen, die ISO8859_1 nicht kennt (Parameter NAME1)\r\n"}},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        // A new database and folder for each case, so no damage carries over and the order of the
        // cases does not matter.
        ImportSetup setup(3);
        setup.db.Execute("INSERT INTO KUNDEN (ID, INAS400) VALUES (99999, 'J')");
        c.breakIt(setup.db, setup.program);
        // Taken after breakIt, since some cases change the data themselves, such as deleting the
        // row of EINSTELLUNGEN. Only what the check does may count as a difference.
        const std::vector<Row> before = Traces(setup.db);
        const ProcessResult r = setup.program.Run({"--check"}, WithServerPassword());
        EXPECT_EQ(r.exitCode, 1);
        for (const std::string& line : c.lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
        // The literal is split after \xFC because the f that follows is a hex digit and would be
        // read as part of the escape.
        EXPECT_NE(r.out.find("Pr\xFC"
                             "fung nicht bestanden: "),
                  std::string::npos);
        EXPECT_EQ(Traces(setup.db), before);
        // Ends the open transaction while setup still exists, before its database goes out of
        // scope. For cases that took no lock it does nothing.
        held.reset();
    }
}

// Inputs the call leaves out take their defaults, as the server fills them:
// the check passes and names them, and the run imports.
TEST(Preflight, InputsBeyondTheCallWithADefaultPassAndAreNamed) {
    ImportSetup setup(3);
    // Inputs without a default are 34 - 2 = 32, just what the program sends. The case with 33
    // inputs and no default fails for that one extra value.
    setup.db.Execute(WithInputs("INSERT_KD", 34, 2));
    const ProcessResult check = setup.program.Run({"--check"}, WithServerPassword());
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_NE(check.out.find("  Prozedur INSERT_KD: 32 Eingabeparameter, dazu 2 mit Vorgabewert, die velkaro nicht "
                             "sendet: P33, P34\r\n"),
              std::string::npos)
        << check.out;
    const ProcessResult run = setup.program.Run({}, WithServerPassword());
    EXPECT_EQ(run.exitCode, 0) << run.out;
}

// What the run turns into something else without a word is a note with
// its count and first lines, and no failure: the night stores the date.
TEST(Preflight, NotesWhatTheRunChangesWithoutAWord) {
    const auto [vin, sameKey] = VinsOfOneKey();
    const std::string tail = ";;;;;;;;;;;";                                                  // NAME to EMAILFA
    const std::string exportText = std::string(kHeader) +                                    //
                                   "1;M\x8Aller" + tail + vin + ";Golf;1;;24.12.2019\r\n" +  // 2: Š
                                   "1;M\x8Aller" + tail + sameKey + ";Golf;1;;kein Datum\r\n" + "x;Niemand" + tail +
                                   "WVW9;Up;1;;1.1.2020\r\n" +                // 4: skipped
                                   "2;Zw\rei" + tail + "WVW2;Polo;1;;\r\n" +  // 5: CR, no date
                                   "3;Drei" + tail + "WVW3;Up;1;;1.1.2020";   // 6: no line end
    const std::string notes = EncodeWindows1252(
        u"HINWEIS: EZULDAT leer oder kein Datum, gespeichert wird das heutige Datum: 2 Zeile(n), "
        u"zuerst Zeile 3, 5\r\n"
        u"HINWEIS: Kundennummer nicht lesbar, die Zeile wird übergangen: 1 Zeile(n), zuerst Zeile "
        u"4\r\n"
        u"HINWEIS: Fahrgestellnummer mit dem Fahrzeugschlüssel (FZID) einer anderen desselben "
        u"Kunden: 1 Zeile(n), zuerst Zeile 3\r\n");
    const std::string controls = EncodeWindows1252(
        u"HINWEIS: Buchstaben wie Š, € und „ “, die die ISO8859_1-Datenbank als Steuerzeichen speichert (nur "
        u"Windows-1252-Leser sehen sie richtig): 1 Zeile(n), zuerst Zeile 2\r\n");
    const std::string fileNotes = EncodeWindows1252(
        u"HINWEIS: CR ohne LF: kein Zeilenende, es wird entfernt und die Zeile läuft weiter: 1 Zeile(n), zuerst "
        u"Zeile 5\r\n"
        u"HINWEIS: letzte Zeile ohne Zeilenende: wird importiert, die Datei kann abgeschnitten sein: 1 Zeile(n), "
        u"zuerst Zeile 6\r\n");
    for (const char* charset : {"ISO8859_1", "UTF8"}) {
        SCOPED_TRACE(charset);
        TestDatabase db(charset);
        ProgramFolder program;
        program.WriteIni(SettingsFor(db.Server(), db.Path()));
        program.WriteImport(exportText);
        const ProcessResult r = program.Run({"--check"}, WithServerPassword());
        EXPECT_EQ(r.exitCode, 0) << r.out;
        // Joined into one string and searched for right behind the counts, the notes must come in
        // this order, with nothing between them and the verdict directly after. A UTF8 database
        // can store Š as it is, so its note has to be absent there.
        const std::string expected =
            notes + (std::string(charset) == "ISO8859_1" ? controls : "") + fileNotes + kPassed;
        EXPECT_NE(r.out.find("Kunden: 3, Fahrzeuge: 4\r\n" + expected), std::string::npos) << r.out;
    }
}

// The note on letters an ISO8859_1 database keeps as control characters
// looks at what the calls send, not at the line: a repeated customer's
// name, a column no field reads and text beyond an input's length are not
// stored.
TEST(Preflight, NotesControlLettersOnlyInTheFieldsThatAreSent) {
    const std::string tail = ";;;;;;;;;;;";  // NAME to EMAILFA
    // Cuts the line end off the header, adds an 18th column that the import does not know, and
    // puts the line end back. The rows below have 18 fields to match.
    const std::string header = std::string(kHeader).substr(0, std::string(kHeader).size() - 2) + ";BEMERKUNG\r\n";
    const struct {
        const char* what;
        std::string lines;  // after the header, from line 2
        const char* noted;  // the note's count and lines, or empty for none
    } cases[] = {
        {"in the name of a called customer", "1;\x8Akoda" + tail + ";;;;;\r\n", "1 Zeile(n), zuerst Zeile 2"},
        {"in the model of a sent vehicle", "1;A" + tail + "WVW1;\x8Akoda;;;;\r\n", "1 Zeile(n), zuerst Zeile 2"},
        {"in the name of a customer not called again",
         "1;A" + tail + "WVW1;Up;;;;\r\n1;\x8Akoda" + tail + "WVW2;Up;;;;\r\n", ""},
        {"in a column no field reads", "1;A" + tail + "WVW1;Up;;;;\x8Akoda\r\n", ""},
        {"beyond the length of the name's input", "1;" + std::string(40, 'A') + "\x80" + tail + ";;;;;\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDatabase db("ISO8859_1");
        ProgramFolder program;
        program.WriteIni(SettingsFor(db.Server(), db.Path()));
        program.WriteImport(header + c.lines);
        const ProcessResult r = program.Run({"--check"}, WithServerPassword());
        EXPECT_EQ(r.exitCode, 0) << r.out;
        const std::size_t note = r.out.find("ISO8859_1-Datenbank als Steuerzeichen");
        if (*c.noted == '\0') {
            EXPECT_EQ(note, std::string::npos) << r.out;
        } else {
            // The search starts at the note, so the count must belong to it and not to another
            // one. Should the note be missing, note is npos, the search finds nothing and the test
            // fails as it should.
            EXPECT_NE(r.out.find(std::string("richtig): ") + c.noted + "\r\n", note), std::string::npos) << r.out;
        }
    }
}

// A link that answers nothing: the check ends after TIMEOUT like a run,
// and its verdict is still the last line.
TEST(Preflight, ASilentServerEndsTheCheckAfterTheTimeout) {
    TestDatabase db;
    LinkProxy link(std::stoi(RequireTestServer().port));
    // Held before the program starts, so that not even the connection gets an answer.
    link.Hold();
    ProgramFolder program;
    program.WriteIni(SettingsFor("127.0.0.1/" + std::to_string(link.Port()), db.Path(), "TIMEOUT=2\n"));
    program.WriteImport(Export(2));
    ProcessOptions options = WithServerPassword();
    // Far more than the 2 seconds of TIMEOUT, so the check has room to end by itself.
    options.timeoutSeconds = 30;
    const ProcessResult r = program.Run({"--check"}, options);
    EXPECT_EQ(r.exitCode, 1);
    const std::string last =
        "\r\nFEHLER: Keine Antwort vom Datenbankserver seit 2 Sekunden\r\nPr\xFC"
        "fung nicht bestanden: 1 Fehler\r\n";
    // The min keeps the start of the substring from wrapping below zero when the output is shorter
    // than the expected end; the comparison then fails and prints what there was.
    EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), last.size())), last) << r.out;
    link.Release();
}

}  // namespace
}  // namespace velkaro
