// Whole imports: the built program, its settings file, an import file and a
// throwaway database on the private server; what the program printed and
// what the procedures recorded.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <ctime>
#include <map>

#include "base/codepage.h"
#include "importfile/vehicle_fields.h"
#include "tests/e2e/export_fixture.h"
#include "tests/e2e/program_fixture.h"
#include "tests/support/test_database.h"

namespace velkaro {
namespace {

using test::ProcessResult;
using test::Row;

// The seventeen internal names stand in the order in which Line::Text() joins its fields; change
// one and the other has to follow, or values land under the wrong column. Another test cuts off
// the last name at the final semicolon, so EZULDAT has to stay at the end with no separator after
// it.
constexpr char kHeader[] =
    "KDNR;NAME;ZUSATZNAME;STRASSE;PLZ;ORT;LAND;TELFA;TELPRIV;MOBILFA;MOBILPRIV;EMAILFA;FGSTNR;MODELLBEZ;KMSTAND;"
    "AMTLKENNZ;EZULDAT";
// Everything a verbose run prints up to the marking, so a test appends only the lines of its own
// records. Runs that end earlier are compared with a shorter text of their own, which shows how
// far they got.
constexpr char kVerboseStart[] =
    "Velkaro Version 1.0.0.6\r\nIni oeffnen\r\nVerbindung zu Interbase/Firebird herstellen.\r\n"
    "Markierung der alten Kundendaten\r\nMarkierung der alten Fahrzeugdaten\r\n";
// SQL NULL in an expected row or date. It is not equal to an empty string, and the tests rely on
// that difference: a parameter left unset reads as kNull, an empty field as "".
const std::optional<std::string> kNull;

// Windows-1252 bytes of UTF-8 source text.
std::string Cp(const std::string& utf8) { return EncodeWindows1252(DecodeUtf8(utf8).value()); }

// One data line in the internal column order; fields not given are empty.
struct Line {
    std::string kdnr, name, zusatz, strasse, plz, ort, land, telfa, telpriv, mobilfa, mobilpriv, email, vin, modell, km,
        kennz, ezul;
    // Nothing is quoted or escaped here, so a value that contains a semicolon has to bring its own
    // quotes. Empty fields keep their separators, which gives sixteen semicolons per line and
    // leaves each value in its column.
    std::string Text() const {
        const std::array<const std::string*, 17> f = {&kdnr, &name,   &zusatz,  &strasse, &plz,       &ort,
                                                      &land, &telfa,  &telpriv, &mobilfa, &mobilpriv, &email,
                                                      &vin,  &modell, &km,      &kennz,   &ezul};
        std::string text;
        for (std::size_t i = 0; i < f.size(); ++i) text += (i ? ";" : "") + *f[i];
        return text;
    }
};

// The smallest line that leads to a customer call and a vehicle call: number, name and VIN, with
// the rest empty. Customer("1", "V1") becomes "1;Kunde 1;;;;;;;;;;;V1;;;;". An empty VIN gives a
// line without a vehicle.
Line Customer(const std::string& number, const std::string& vin) {
    Line l;
    l.kdnr = number;
    l.name = "Kunde " + number;
    l.vin = vin;
    return l;
}

// Takes UTF-8 source text and converts the finished file once, at the end, so callers must not
// pass text that has already been through Cp. With no lines it returns the header alone. Tests
// that need a UTF-8 export join the header and Line::Text() themselves.
std::string File(const std::vector<Line>& lines, const std::string& header = kHeader) {
    std::string text = header + "\r\n";
    for (const auto& l : lines) text += l.Text() + "\r\n";
    return Cp(text);
}

// GoogleTest builds a new fixture object for each test, so database and program folder start fresh
// there. Loops inside one test share both, which is why they empty the call tables between rounds
// before comparing. The usual path is Import(), which writes settings and file and then runs;
// tests with other settings or a set file time take these steps one by one.
class ImportRun : public ::testing::Test {
protected:
    // Further lines of [SERVERINFO].
    virtual std::string SessionLines() const { return ""; }
    // The session lines go between PATH and [IMPORT] so that they belong to [SERVERINFO]. Each has
    // to end with its own line break, or the section heading would be glued to it and DATEI would
    // no longer stand under [IMPORT].
    void WriteSettings(const std::string& format = "") {
        program_.WriteIni("[SERVERINFO]\r\nIP=" + db_.Server() + "\r\nPATH=" + db_.Path() + "\r\n" + SessionLines() +
                          "[IMPORT]\r\nDATEI=import.txt\r\nDateiFormat=" + format + "\r\n");
    }
    // Rewrites the settings on each call with an empty DateiFormat, so a format written beforehand
    // is lost. The bytes go to the file as given; encoding them is up to the caller.
    ProcessResult Import(const std::string& bytes, const std::vector<std::string>& args = {}) {
        WriteSettings();
        program_.WriteImport(bytes);
        return Run(args);
    }
    // Runs with whatever settings and import file are in the folder at that moment. The password
    // travels in the environment and does not appear in the settings file.
    ProcessResult Run(const std::vector<std::string>& args = {}) {
        return program_.Run(args, test::WithEnvironment({{"ISC_PASSWORD", test::RequireTestServer().password}}));
    }
    // Reads the recorded procedure calls, not the customer table, so repeated calls for one number
    // stay visible. Sorting by SEQ makes the comparison check the order of the calls as well.
    std::vector<Row> CustomerCalls(const std::string& columns = "P1_ID, P2_NAME1") {
        return db_.Query("SELECT " + columns + " FROM KD_CALLS ORDER BY SEQ");
    }
    // The VIN is recorded in two parameters, the first ten characters and the rest:
    // WVWZZZ1JZXW000001 appears as WVWZZZ1JZX and W000001. A VIN of up to ten characters leaves
    // the second part empty.
    std::vector<Row> VehicleCalls(const std::string& columns = "P1_KDID, P3_FGSTT1, P4_FGSTT2") {
        return db_.Query("SELECT " + columns + " FROM FZG_CALLS ORDER BY SEQ");
    }
    // An empty result means that no date was stored. A missing row is a different matter: at(0)
    // then throws and fails the test. The 24 characters are the full length of a timestamp such as
    // 2024-01-15 10:30:00.1230.
    std::optional<std::string> LastImport() {
        return db_.Query("SELECT CAST(LASTIMPORT AS VARCHAR(24)) FROM EINSTELLUNGEN WHERE ID = 1").at(0).at(0);
    }

    test::TestDatabase db_;
    test::ProgramFolder program_;
};

// The core scenarios once for each way of committing: the settings without
// the key, COMMIT=CLIENT and COMMIT=SERVER must all show the same.
class ImportRunCommitModes : public ImportRun, public ::testing::WithParamInterface<const char*> {
protected:
    // An empty parameter writes no COMMIT line at all instead of an empty value, so that round
    // covers the built-in behaviour.
    std::string SessionLines() const override {
        return *GetParam() == '\0' ? "" : std::string("COMMIT=") + GetParam() + "\r\n";
    }
};

// "server" is in lower case on purpose of coverage: the value has to be recognised whatever its
// case, as an unknown one ends the run.
INSTANTIATE_TEST_SUITE_P(BuiltInClientServer, ImportRunCommitModes, ::testing::Values("", "CLIENT", "server"));

// Import() cannot be used here because it writes the file and starts the program in one step. The
// file's time has to be set after the writing and before the run.
TEST_P(ImportRunCommitModes, CleanRunWithoutVerbosePrintsNothingAndStoresTheFileDate) {
    const std::string path = program_.WriteImport(File({Customer("1", "VIN1"), Customer("2", "VIN2")}));
    WriteSettings();
    // 2024-01-15 09:30:00.123 UTC is 10:30 in the tests' winter time.
    const timespec times[2] = {{1705311000, 123456789}, {1705311000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const ProcessResult r = Run();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
    // Of the 123456789 nanoseconds only the 123 milliseconds arrive; the fourth decimal is the
    // zero that the database's text form adds.
    EXPECT_EQ(LastImport(), "2024-01-15 10:30:00.1230");
    EXPECT_EQ(CustomerCalls(), (std::vector<Row>{{"1", "Kunde 1"}, {"2", "Kunde 2"}}));
}

// Two lines of customer 4711 print one customer and two vehicles. D12 shows how a number with a
// leading D is mapped: 1000000 is added to its digits, giving 1000012.
TEST_P(ImportRunCommitModes, VerboseRunPrintsEveryStepInOrder) {
    Line first = Customer("4711", "WVWZZZ1JZXW000001");
    Line second = Customer("4711", "WVWZZZ1JZXW0");
    const ProcessResult r = Import(File({first, second, Customer("D12", "ABC")}), {"-v"});
    EXPECT_EQ(r.out, std::string(kVerboseStart) +
                         "Import Kunde:4711\r\nImport Fahrzeug:WVWZZZ1JZXW000001\r\nImport Fahrzeug:WVWZZZ1JZXW0\r\n"
                         "Import Kunde:1000012\r\nImport Fahrzeug:ABC\r\nKunde: 2 Fahrzeuge: 3 Fehler: 0\r\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(LastImport().has_value());
}

// The customer's data come from the first line of the run of equal numbers. The changed name on
// the second line must not reach the database, while each of the three lines still sends its
// vehicle.
TEST_P(ImportRunCommitModes, OneCustomerCallPerRunOfLines) {
    Line a1 = Customer("10", "A1"), a2 = Customer("10", "A2"), a3 = Customer("10", "A3");
    a2.name = "Changed on line two";
    ASSERT_EQ(Import(File({a1, a2, a3})).exitCode, 0);
    EXPECT_EQ(CustomerCalls(), (std::vector<Row>{{"10", "Kunde 10"}}));
    EXPECT_EQ(VehicleCalls("P1_KDID, P3_FGSTT1"), (std::vector<Row>{{"10", "A1"}, {"10", "A2"}, {"10", "A3"}}));
}

// A number is compared with that of the line before, not with all numbers seen so far: 1, 2, 1
// gives three calls, not two.
TEST_F(ImportRun, ACustomerThatComesBackIsSentAgain) {
    ASSERT_EQ(Import(File({Customer("1", "V1"), Customer("2", "V2"), Customer("1", "V3")})).exitCode, 0);
    EXPECT_EQ(CustomerCalls("P1_ID"), (std::vector<Row>{{"1"}, {"2"}, {"1"}}));
}

// An empty number, one without digits and a plain 0 all count as zero. Such lines are passed over
// with their vehicles and are not counted as errors, so only customer 5 shows up in the output and
// the totals.
TEST_F(ImportRun, LinesWhoseCustomerNumberIsZeroCallNothing) {
    const ProcessResult r =
        Import(File({Customer("", "V1"), Customer("abc", "V2"), Customer("0", "V3"), Customer("5", "V4")}), {"-v"});
    EXPECT_EQ(r.out, std::string(kVerboseStart) +
                         "Import Kunde:5\r\nImport Fahrzeug:V4\r\nKunde: 1 Fahrzeuge: 1 Fehler: 0\r\n");
    EXPECT_EQ(VehicleCalls("P1_KDID"), (std::vector<Row>{{"5"}}));
}

// The key of a VIN is a CRC-16, 0 for about one VIN in 65,536: such a
// vehicle is sent like any other; only a line without a VIN has none.
TEST_F(ImportRun, AVehicleIsSentByItsVinWhateverItsKey) {
    // These two checks secure the premise: if the key function changed and the first VIN no longer
    // gave 0, the test would pass without testing anything.
    ASSERT_EQ(VehicleKey(u"WVWZZZ1JZXW046184"), 0);
    ASSERT_NE(VehicleKey(u"WVWZZZ1JZXW000001"), 0);
    const ProcessResult r = Import(
        File({Customer("4711", "WVWZZZ1JZXW000001"), Customer("4711", "WVWZZZ1JZXW046184"), Customer("4711", "")}),
        {"-v"});
    EXPECT_EQ(r.out, std::string(kVerboseStart) +
                         "Import Kunde:4711\r\nImport Fahrzeug:WVWZZZ1JZXW000001\r\n"
                         "Import Fahrzeug:WVWZZZ1JZXW046184\r\nKunde: 1 Fahrzeuge: 2 Fehler: 0\r\n");
    EXPECT_EQ(r.exitCode, 0);
    // Joining the two VIN parts in the query shows that no character was lost at the split. The
    // third line has no VIN and so leaves no row.
    EXPECT_EQ(VehicleCalls("P2_FZID, P3_FGSTT1 || P4_FGSTT2"),
              (std::vector<Row>{{std::to_string(VehicleKey(u"WVWZZZ1JZXW000001")), "WVWZZZ1JZXW000001"},
                                {"0", "WVWZZZ1JZXW046184"}}));
}

TEST_F(ImportRun, PrivateNumbersWinWhateverTheColumnOrder) {
    struct PhoneCase {
        std::string telfa, telpriv, mobilfa, mobilpriv, tel1, tel2;
    };
    // A private number replaces the company number if there is one; otherwise the company number
    // stays. The second case has both kinds and yields 089-2 and 0170-2, the first has only
    // company numbers and keeps them.
    const PhoneCase cases[] = {
        {"089-1", "", "0170-1", "", "089-1", "0170-1"},
        {"089-1", "089-2", "0170-1", "0170-2", "089-2", "0170-2"},
        {"", "089-2", "", "0170-2", "089-2", "0170-2"},
        {"", "", "", "", "", ""},
    };
    // Private columns before the company ones.
    const std::string header =
        "TELPRIV;MOBILPRIV;KDNR;NAME;ZUSATZNAME;STRASSE;PLZ;ORT;LAND;TELFA;MOBILFA;EMAILFA;FGSTNR;MODELLBEZ;"
        "KMSTAND;AMTLKENNZ;EZULDAT";
    std::string inOrder = std::string(kHeader) + "\r\n";
    std::string reordered = header + "\r\n";
    int number = 1;
    // Each case gets a customer number of its own. With one number for all, the lines would count
    // as a single customer and only the first would be sent.
    for (const auto& c : cases) {
        const std::string n = std::to_string(number++);
        inOrder += n + ";n;;;;;;" + c.telfa + ";" + c.telpriv + ";" + c.mobilfa + ";" + c.mobilpriv + ";;;;;;\r\n";
        reordered += c.telpriv + ";" + c.mobilpriv + ";" + n + ";n;;;;;;" + c.telfa + ";" + c.mobilfa + ";;;;;;\r\n";
    }
    std::vector<Row> expected;
    for (const auto& c : cases) expected.push_back({c.tel1, c.tel2});
    // Both files must give the same rows. If the column read last simply won, the first file would
    // still pass, since its private columns come later; the second, with the private columns in
    // front, would fail.
    for (const std::string& file : {inOrder, reordered}) {
        db_.Execute("DELETE FROM KD_CALLS");
        ASSERT_EQ(Import(file).exitCode, 0);
        EXPECT_EQ(CustomerCalls("P11_TEL1, P12_TEL2"), expected);
    }
}

// The first line fills most fields with values that need converting: INTERN becomes -1, the name
// is cut to 40 characters, the quotes around "Meier; Sohn" go but its semicolon stays, the street
// loses its outer blanks and the search text is the first ten letters of the name in capitals. The
// second line shows the defaults: empty texts stay empty, the mileage becomes 0 and the
// registration date becomes the current day.
TEST_F(ImportRun, EachFieldReachesItsParameterConverted) {
    Line l;
    l.kdnr = "INTERN";
    l.name = "Müller-Lüdenscheidt und Söhne Autohandel GmbH & Co. KG Niederlassung";
    l.zusatz = "\"Meier; Sohn\"";
    l.strasse = "  Hauptstraße 1  ";
    l.plz = "80331";
    l.ort = "München";
    l.land = "D";
    l.email = "info@example.de";
    l.vin = "WVWZZZ1JZXW000001XYZ";
    l.modell = "Golf";
    l.km = "123.456 km";
    l.kennz = "M-AB 1234";
    l.ezul = "24.12.2019";
    Line empties = Customer("D4711", "VIN2");
    const std::string dayBefore = test::TodayInProgramZone();
    ASSERT_EQ(Import(File({l, empties})).exitCode, 0);
    // The run may have met midnight.
    const std::string dayAfter = test::TodayInProgramZone();
    EXPECT_EQ(
        CustomerCalls("P1_ID, P2_NAME1, P3_NAME2, P4_STRASSE, P5_LAND, P6_PLZ, P7_ORT, P8_FLAG1, P9_FLAG2, "
                      "P10_A10, P17_EMAIL, P30_SUCH, P31_A31"),
        (std::vector<Row>{{"-1", Cp("Müller-Lüdenscheidt und Söhne Autohandel"), "Meier; Sohn", Cp("Hauptstraße 1"),
                           "D", "80331", Cp("München"), "1", "1", kNull, "info@example.de", Cp("MÜLLER-LÜD"), kNull},
                          {"1004711", "Kunde D4711", "", "", "", "", "", "1", "1", kNull, "", "KUNDE D471", kNull}}));
    // The expected key is computed from all twenty characters given, although only seventeen reach
    // the two VIN parameters and XYZ is dropped.
    const std::u16string vin = u"WVWZZZ1JZXW000001XYZ";
    const std::vector<Row> vehicles = VehicleCalls(
        "P1_KDID, P2_FZID, P3_FGSTT1, P4_FGSTT2, P5_A5, P7_TYPBEZ, CAST(P9_ZULDAT AS VARCHAR(10)), "
        "P10_KM, P16_KENNZ");
    // The later day is expected only if the second vehicle really carries it, so any day other
    // than these two still fails. The size is checked first so that a missing row leads to a
    // failed comparison, not to an access past the end.
    const std::string today = vehicles.size() == 2 && vehicles[1][6] == dayAfter ? dayAfter : dayBefore;
    EXPECT_EQ(vehicles, (std::vector<Row>{
                            {"-1", std::to_string(VehicleKey(vin)), "WVWZZZ1JZX", "W000001", kNull, "Golf",
                             "2019-12-24", "123456", "MAB1234"},
                            {"1004711", std::to_string(VehicleKey(u"VIN2")), "VIN2", "", kNull, "", today, "0", ""}}));
}

TEST_P(ImportRunCommitModes, RecordErrorsAreReportedCountedAndTheRunGoesOn) {
    // Customer 42 exists from an earlier import, so its vehicles can still land.
    db_.Execute("INSERT INTO KUNDEN (ID, NAME1, INAS400) VALUES (42, 'Alt', 'J')");
    // Numbers in FAIL_KD are the ones the customer procedure refuses, with the message "Kunde 42
    // abgelehnt".
    db_.Execute("INSERT INTO FAIL_KD (ID) VALUES (42)");
    // A refused customer does not count as sent, so the second line of 42 tries again and is
    // refused again. That gives two errors and one customer, while all three vehicles land because
    // customer 42 is already in the table.
    const ProcessResult r = Import(File({Customer("42", "V1"), Customer("42", "V2"), Customer("43", "V3")}), {"-v"});
    EXPECT_EQ(r.out, std::string(kVerboseStart) +
                         "Import Kunde:42\r\nFehler in Kunde: 42 Meldung: Kunde 42 abgelehnt\r\nImport Fahrzeug:V1\r\n"
                         "Import Kunde:42\r\nFehler in Kunde: 42 Meldung: Kunde 42 abgelehnt\r\nImport Fahrzeug:V2\r\n"
                         "Import Kunde:43\r\nImport Fahrzeug:V3\r\nKunde: 1 Fahrzeuge: 3 Fehler: 2\r\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(VehicleCalls("P1_KDID, P3_FGSTT1"), (std::vector<Row>{{"42", "V1"}, {"42", "V2"}, {"43", "V3"}}));
    // Errors in single records leave the exit code at 0 but withhold the import date, so the
    // missing date is what remains in the database as a sign of them.
    EXPECT_EQ(LastImport(), kNull);
}

TEST_P(ImportRunCommitModes, AFailingVehicleNamesTheLinesCustomer) {
    db_.Execute("INSERT INTO FAIL_KD (ID) VALUES (7)");
    // The customer call fails, so the vehicle breaks the foreign key.
    const ProcessResult r = Import(File({Customer("7", "V1")}));
    EXPECT_EQ(r.out,
              "Fehler in Kunde: 7 Meldung: Kunde 7 abgelehnt\r\n"
              "Fehler in Fzg: 7 Meldung: ISC ERROR CODE:335544466\r\n\r\nISC ERROR MESSAGE:\r\n"
              "violation of FOREIGN KEY constraint \"FK_FZG_KUNDEN\" on table \"FZG\"\r\n"
              "Foreign key reference target does not exist\r\n"
              "Problematic key value is (\"KDID\" = 7)\r\n"
              "At procedure 'INSERT_FZG' line: 25, col: 3\r\n\r\n\r\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(LastImport(), kNull);
    // Nothing of the refused call is kept: its first insert went with it.
    EXPECT_TRUE(VehicleCalls().empty());
}

// An export that cannot be imported at all is found out before anything
// is marked: the header is read and mapped first.
TEST_F(ImportRun, AnExportThatCannotBeImportedMarksNothing) {
    db_.Execute("INSERT INTO KUNDEN (ID, INAS400) VALUES (1, 'J')");
    db_.Execute("INSERT INTO FZG (FGSTT1, FGSTT2, KDID, FZID, INAS400) VALUES ('X', '', 1, 1, 'J')");
    const std::string header = std::string(kHeader).substr(0, std::string(kHeader).rfind(';'));
    // The German vocabulary's header, but no DateiFormat: read with the internal names.
    const std::string german =
        "Kundennr.;Name;Zusatzname;Strasse;PLZ Code;Ort;Land;Telefonnr. Firma;Telefonnr. privat;"
        "Mobiltelefonnr. Firma;Mobiltelefonnr. privat;E-Mail Firma;Fahrgestellnummer;Modellbezeichnung;KM-Stand;"
        "Amtl. Kennzeichen;Erstzulassung\r\n";
    const std::string bad = "Fehler in der Importdatei!";
    const std::string noData = "Importdatei ohne Datenzeile (nur die Kopfzeile): nichts markiert, nichts importiert";
    // Past the mapped columns, where no field takes it, after good lines.
    const std::string overLong = File({Customer("1", "V1")}) + "2;x" + std::string(std::size_t{4} << 20, ';') + "\r\n";
    const struct {
        const char* what;
        std::string bytes;  // UTF-8
        std::string message;
    } exports[] = {
        {"a header that lacks a field", header + "\r\n1;x\r\n", bad},
        {"an empty file", "", bad},
        {"a header alone that lacks all", "\r\n", bad},
        {"a header of another vocabulary than DateiFormat", german + "1;x\r\n", bad},
        {"a line over 4 MiB", overLong, bad},
        {"a header and no data line", std::string(kHeader) + "\r\n", noData},
        {"a header and blank lines", std::string(kHeader) + "\r\n\r\n  \r\n", noData},
        // D8 BD: Windows-1252's Ø½ as much as UTF-8's U+063D.
        {"an export whose character set AUTO cannot tell", std::string(kHeader) + "\r\n1;Ø½\r\n",
         "Zeichensatz der Importdatei nicht eindeutig (ab Zeile 2 UTF-8 nur mit Zeichen fremder Schriften oder "
         "Windows-1252): DateiZeichensatz=UTF-8 oder DateiZeichensatz=WINDOWS-1252 einstellen"},
    };
    for (const auto& [what, bytes, message] : exports) {
        SCOPED_TRACE(what);
        const ProcessResult r = Import(Cp(bytes), {"-v"});
        EXPECT_EQ(r.out, "Velkaro Version 1.0.0.6\r\nIni oeffnen\r\n" + Cp(message) + "\r\n");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(db_.Query("SELECT INAS400 FROM KUNDEN"), (std::vector<Row>{{"J"}}));
        EXPECT_EQ(db_.Query("SELECT INAS400 FROM FZG"), (std::vector<Row>{{"J"}}));
        EXPECT_TRUE(CustomerCalls().empty());
    }
}

// Without its dots the mileage is 99999999999, beyond the 2147483647 of a 32-bit integer. Customer
// 2 is not even announced, so the line is converted as a whole before its first call. This ends
// the run, unlike a record refused by the server: customer 1 stays committed, customer 3 is not
// reached and no date is stored.
TEST_P(ImportRunCommitModes, MileageOverflowEndsTheRunAndKeepsWhatWasCommitted) {
    Line bad = Customer("2", "V2");
    bad.km = "99.999.999.999";
    const ProcessResult r = Import(File({Customer("1", "V1"), bad, Customer("3", "V3")}), {"-v"});
    EXPECT_EQ(r.out, std::string(kVerboseStart) + "Import Kunde:1\r\nImport Fahrzeug:V1\r\n" +
                         Cp("'99999999999' ist kein gültiger Integerwert") + "\r\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(CustomerCalls("P1_ID"), (std::vector<Row>{{"1"}}));
    EXPECT_EQ(VehicleCalls("P1_KDID"), (std::vector<Row>{{"1"}}));
    EXPECT_EQ(LastImport(), kNull);
}

// Under systemd the journal keeps each line's priority: a refused record is
// a warning, the failure that ends the run an error, everything else info;
// a level in the data ("<3>" in the server's text) stays text.
TEST_F(ImportRun, InTheJournalEachLineCarriesItsPriority) {
    db_.Execute("INSERT INTO KUNDEN (ID, NAME1, INAS400) VALUES (7, 'Alt', 'J')");
    db_.Execute("INSERT INTO FAIL_KD (ID, MELDUNG) VALUES (7, 'gesperrt' || ASCII_CHAR(10) || '<3>kein Fehler')");
    Line bad = Customer("9", "V9");
    bad.km = "99.999.999.999";
    WriteSettings();
    program_.WriteImport(File({Customer("7", "V7"), Customer("8", "V8"), bad}));
    test::ProcessOptions options = test::WithEnvironment({{"ISC_PASSWORD", test::RequireTestServer().password}});
    options.stdoutMode = test::StdoutMode::JournalPipe;
    const ProcessResult r = program_.Run({"-v"}, options);
    EXPECT_EQ(r.out,
              "<6>Velkaro Version 1.0.0.6\n<6>Ini oeffnen\n<6>Verbindung zu Interbase/Firebird herstellen.\n"
              "<6>Markierung der alten Kundendaten\n<6>Markierung der alten Fahrzeugdaten\n"
              "<6>Import Kunde:7\n<4>Fehler in Kunde: 7 Meldung: gesperrt\n<4><3>kein Fehler\n<6>Import Fahrzeug:V7\n"
              "<6>Import Kunde:8\n<6>Import Fahrzeug:V8\n"
              "<3>'99999999999' ist kein g\xC3\xBCltiger Integerwert\n");
    EXPECT_EQ(r.exitCode, 1);
    // The server's refusal of the login, every line of it.
    options.environment = {{"ISC_PASSWORD", "wrong"}};
    const ProcessResult refused = program_.Run({}, options);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out.rfind("<3>ISC ERROR CODE:335544472\n<3>", 0), 0u) << refused.out;
    for (std::size_t at = 0; at < refused.out.size(); at = refused.out.find('\n', at) + 1) {
        EXPECT_EQ(refused.out.compare(at, 3, "<3>"), 0) << refused.out;
    }
}

// An export in UTF-8, with or without its byte-order mark, arrives as the
// same letters as one in Windows-1252, never as their UTF-8 bytes read one
// by one; the character set is decided for the whole file, or set with
// DateiZeichensatz.
TEST_F(ImportRun, ExportsInUtf8ArriveAsTheirLetters) {
    Line line = Customer("7", "V7");
    line.name = "Müller";
    line.modell = "Škoda Octavia";
    // Joined by hand because File() would already turn it into Windows-1252. The first and last
    // cases below convert this same text, so all five exports differ only in their encoding.
    const std::string utf8 = std::string(kHeader) + "\r\n" + line.Text() + "\r\n";
    // An empty setting leaves the program to find the character set from the bytes; the last two
    // cases name it. The name and model hold ü and Š, and the latter exists in Windows-1252 but
    // not in ISO-8859-1, so a mix-up of those two would show as well.
    const struct {
        const char* what;
        std::string bytes;
        const char* setting;
    } exports[] = {
        {"Windows-1252", Cp(utf8), ""},
        {"UTF-8", utf8, ""},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8, ""},
        {"UTF-8 as set", utf8, "UTF-8"},
        {"Windows-1252 as set", Cp(utf8), "windows-1252"},
    };
    for (const auto& e : exports) {
        SCOPED_TRACE(e.what);
        db_.Execute("DELETE FROM KD_CALLS");
        db_.Execute("DELETE FROM FZG_CALLS");
        program_.WriteIni("[SERVERINFO]\r\nIP=" + db_.Server() + "\r\nPATH=" + db_.Path() +
                          "\r\n[IMPORT]\r\nDATEI=import.txt\r\nDateiZeichensatz=" + e.setting + "\r\n");
        program_.WriteImport(e.bytes);
        const ProcessResult r = Run();
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(CustomerCalls("P2_NAME1"), (std::vector<Row>{{Cp("Müller")}}));
        EXPECT_EQ(VehicleCalls("P7_TYPBEZ"), (std::vector<Row>{{Cp("Škoda Octavia")}}));
    }
}

// A text of a UTF-8 export with a character that Windows-1252, and so the
// connection, lacks is no '?' stored without a word: that record is refused,
// naming the parameter, and the run goes on without an import date.
TEST_P(ImportRunCommitModes, ATextTheConnectionCannotCarryRefusesItsRecord) {
    // Customer 7 exists from an earlier import, so its vehicle can still land.
    db_.Execute("INSERT INTO KUNDEN (ID, NAME1, INAS400) VALUES (7, 'Alt', 'J')");
    // The two lines are refused at different places: customer 7 for its name, while its vehicle
    // still lands, and the vehicle of customer 8 for its model, while the customer lands. This
    // shows that only the record concerned is lost, not the whole line.
    Line refusedCustomer = Customer("7", "V7");
    refusedCustomer.name = "Łukasz";
    Line refusedVehicle = Customer("8", "V8");
    refusedVehicle.modell = "Łada";
    const std::string utf8 =
        std::string(kHeader) + "\r\n" + refusedCustomer.Text() + "\r\n" + refusedVehicle.Text() + "\r\n";
    const ProcessResult r = Import(utf8);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find(Cp("Fehler in Kunde: 7 Meldung: '?ukasz' enthält Zeichen, die Windows-1252 nicht kennt "
                            "(Parameter NAME1)\r\n")),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(Cp("Fehler in Fzg: 8 Meldung: '?ada' enthält Zeichen, die Windows-1252 nicht kennt "
                            "(Parameter TYPBEZ)\r\n")),
              std::string::npos)
        << r.out;
    // Customer 7 and vehicle V8 must be absent altogether: the question mark belongs to the
    // message and must not turn up in a stored text.
    EXPECT_EQ(CustomerCalls("P1_ID"), (std::vector<Row>{{"8"}}));
    EXPECT_EQ(VehicleCalls("P1_KDID"), (std::vector<Row>{{"7"}}));
    EXPECT_EQ(LastImport(), kNull);
}

// An export that is not what DateiZeichensatz says, or a value it does not
// know, ends the run before anything is marked.
TEST_F(ImportRun, AnExportNotInTheCharacterSetAskedForMarksNothing) {
    db_.Execute("INSERT INTO KUNDEN (ID, INAS400) VALUES (1, 'J')");
    Line line = Customer("7", "V7");
    line.name = "Müller";
    // With UTF-8 the setting is valid but the file is not, because File() writes ü as the single
    // byte FC. With latin1 the value itself is refused, whatever the file holds.
    const std::pair<const char*, const char*> settings[] = {
        {"UTF-8", "Fehler in der Importdatei!\r\n"},
        {"latin1", "Ung\xFCltiger Wert f\xFCr DateiZeichensatz: 'latin1'\r\n"},
    };
    for (const auto& [setting, out] : settings) {
        SCOPED_TRACE(setting);
        program_.WriteIni("[SERVERINFO]\r\nIP=" + db_.Server() + "\r\nPATH=" + db_.Path() +
                          "\r\n[IMPORT]\r\nDATEI=import.txt\r\nDateiZeichensatz=" + setting + "\r\n");
        program_.WriteImport(File({line}));
        const ProcessResult r = Run();
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, out);
        EXPECT_EQ(db_.Query("SELECT INAS400 FROM KUNDEN"), (std::vector<Row>{{"J"}}));
    }
}

TEST_F(ImportRun, GermanAndEnglishHeaders) {
    // One value is written in mixed case and the other in capitals within quotes; both spellings
    // have to be recognised.
    const std::pair<std::string, std::string> vocabularies[] = {
        {"Tarvos",
         "Kundennr.;Name;Zusatzname;Strasse;PLZ Code;Ort;Land;Telefonnr. Firma;Telefonnr. privat;"
         "Mobiltelefonnr. Firma;Mobiltelefonnr. privat;E-Mail Firma;Fahrgestellnummer;Modellbezeichnung;KM-Stand;"
         "Amtl. Kennzeichen;Erstzulassung"},
        {"\"TARVOS_EN\"",
         "Customer No.;Name;Additional Name;Street;Post Code;City;Country;Phone No. Company;Phone No. Private;"
         "Mobile Phone No. Company;Mobile Phone No. Private;E-Mail Company;VIN;Model Description;Mileage;"
         "License No.;Initial Registration"},
    };
    for (const auto& [format, header] : vocabularies) {
        SCOPED_TRACE(format);
        db_.Execute("DELETE FROM KD_CALLS");
        WriteSettings(format);
        program_.WriteImport(File({Customer("9", "V9")}, header));
        EXPECT_EQ(Run().exitCode, 0);
        EXPECT_EQ(CustomerCalls(), (std::vector<Row>{{"9", "Kunde 9"}}));
        // The same file under the internal names lacks fields.
        WriteSettings();
        // Only the settings have changed since the run before, so the refusal comes from the
        // missing DateiFormat and not from the file.
        EXPECT_EQ(Run().out, "Fehler in der Importdatei!\r\n");
    }
}

TEST_F(ImportRun, ShortLinesCarryNothingOverFromEarlierLines) {
    Line full = Customer("1", "VIN1");
    full.ort = "Berlin";
    full.km = "500";
    std::string file = File({full});
    // A line cut off after the name, an empty one, one of blanks and one with just a number. The
    // blank lines call nothing; columns that a short line does not reach count as empty, so
    // customer 3 is sent without a name and Berlin is not repeated.
    file += "2;Kurz\r\n\r\n   \r\n3\r\n";
    const ProcessResult r = Import(file, {"-v"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(CustomerCalls("P1_ID, P2_NAME1, P7_ORT"),
              (std::vector<Row>{{"1", "Kunde 1", "Berlin"}, {"2", "Kurz", ""}, {"3", "", ""}}));
    // Lines 2 and 3 reach no vehicle column: no vehicle of line 1 under their numbers.
    EXPECT_EQ(VehicleCalls("P1_KDID, P3_FGSTT1, P10_KM"), (std::vector<Row>{{"1", "VIN1", "500"}}));
}

// The first line has to count as a new customer and the second as the same one, hence one call. If
// the number were taken for "no change" at the start, the customer would be skipped and both
// vehicles would lack their customer.
TEST_F(ImportRun, TheStartValueSwallowsNoCustomer) {
    ASSERT_EQ(Import(File({Customer("-999999", "V1"), Customer("-999999", "V2")})).exitCode, 0);
    EXPECT_EQ(CustomerCalls("P1_ID"), (std::vector<Row>{{"-999999"}}));
    EXPECT_EQ(VehicleCalls("P1_KDID"), (std::vector<Row>{{"-999999"}, {"-999999"}}));
}

// A header alone is refused before the marking (AnExportThatCannotBeImportedMarksNothing).
TEST_F(ImportRun, NoCustomerMeansNoImportDate) {
    for (const std::string& file : {File({Customer("0", "V")}), File({Customer("", "V"), Customer("x", "W")})}) {
        const ProcessResult r = Import(file, {"-v"});
        EXPECT_EQ(r.out, std::string(kVerboseStart) + "Kunde: 0 Fahrzeuge: 0 Fehler: 0\r\n");
        EXPECT_EQ(LastImport(), kNull);
    }
}

TEST_F(ImportRun, AnUnknownCommitOrCharsetEndsTheRunBeforeItConnects) {
    db_.Execute("INSERT INTO KUNDEN (ID, INAS400) VALUES (1, 'J')");
    program_.WriteImport(File({Customer("1", "V")}));
    for (const char* line : {"COMMIT=ALWAYS", "CHARSET=UTF8"}) {
        SCOPED_TRACE(line);
        // The line is split at the equals sign because the message names key and value separately.
        const std::string key = std::string(line).substr(0, std::string(line).find('='));
        const std::string value = std::string(line).substr(key.size() + 1);
        program_.WriteIni("[SERVERINFO]\r\nIP=" + db_.Server() + "\r\nPATH=" + db_.Path() + "\r\n" + line +
                          "\r\n[IMPORT]\r\nDATEI=import.txt\r\n");
        const ProcessResult r = Run({"-v"});
        EXPECT_EQ(r.out, "Velkaro Version 1.0.0.6\r\nIni oeffnen\r\n" + Cp("Ungültiger Wert für ") + key + ": '" +
                             value + "'\r\n");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(db_.Query("SELECT INAS400 FROM KUNDEN"), (std::vector<Row>{{"J"}}));
    }
}

// What a name with letters that only Windows-1252 has (Š, €, „ “) and one
// that ISO-8859-1 has too (ü) becomes in databases of each default
// character set, without CHARSET and with each value of it: the bytes
// stored, or the record refused before its call, naming the character set
// that lacks a letter; never another character stored.
TEST(ConnectionCharset, WhatArrivesInDatabasesOfEachCharacterSet) {
    const std::string name = "\x8Akoda \x80 \x84x\x93 M\xFCller";  // Windows-1252
    const std::string asUtf8 = "\xC5\xA0koda \xE2\x82\xAC \xE2\x80\x9Ex\xE2\x80\x9C M\xC3\xBCller";
    // A byte that Windows-1252 leaves undefined: WIN1252 reads it as nothing.
    const std::string undefined = "M\x81ller";
    const struct {
        const char* database;
        const char* setting;  // CHARSET=..., empty for none
        std::string text = "";
        std::string stored = "";   // the bytes in the table, empty when refused
        const char* lacking = "";  // the character set named in the refusal
    } cases[] = {
        {"ISO8859_1", "", name, name},
        {"ISO8859_1", "ISO8859_1", name, name},
        {"ISO8859_1", "WIN1252", name, "", "ISO8859_1"},
        {"NONE", "", name, name},
        {"NONE", "ISO8859_1", name, name},
        {"NONE", "WIN1252", name, name},
        {"WIN1252", "", name, name},
        {"WIN1252", "WIN1252", name, name},
        {"WIN1252", "ISO8859_1", name, "", "ISO8859_1"},
        {"UTF8", "", name, asUtf8},
        {"UTF8", "WIN1252", name, asUtf8},
        {"UTF8", "ISO8859_1", name, "", "ISO8859_1"},
        {"UTF8", "", undefined, "", "WIN1252"},
        {"UTF8", "ISO8859_1", undefined, "M\xC2\x81ller"},
        {"WIN1252", "", undefined, undefined},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.database) + " database, CHARSET=" + c.setting + ", " + c.text);
        test::TestDatabase db(c.database);
        test::ProgramFolder program;
        program.WriteIni("[SERVERINFO]\nIP=" + db.Server() + "\nPATH=" + db.Path() + "\nCHARSET=" + c.setting +
                         "\n[IMPORT]\nDATEI=import.txt\n");
        program.WriteImport(std::string(kHeader) + "\r\n1;" + c.text + ";;;;;;;;;;;\r\n");
        const ProcessResult r =
            program.Run({}, test::WithEnvironment({{"ISC_PASSWORD", test::RequireTestServer().password}}));
        EXPECT_EQ(r.exitCode, 0) << r.out;
        const auto rows = db.Query("SELECT CAST(NAME1 AS VARCHAR(200) CHARACTER SET OCTETS) FROM KUNDEN");
        if (c.stored.empty()) {
            EXPECT_EQ(r.out, "Fehler in Kunde: 1 Meldung: '" + c.text + Cp("' enthält Zeichen, die ") + c.lacking +
                                 " nicht kennt (Parameter NAME1)\r\n");
            EXPECT_TRUE(rows.empty());
        } else {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(rows, (std::vector<Row>{{c.stored}}));
        }
    }
}

// An input declared with a character set of its own decides for its text,
// whatever the database's default is.
TEST(ConnectionCharset, AnInputOfItsOwnCharacterSetRefusesWhatItLacks) {
    test::TestDatabase db("UTF8", test::Schema::Shipped);
    std::string procedure = "ALTER PROCEDURE INSERT_KD (P1 INTEGER, P2 VARCHAR(40) CHARACTER SET ISO8859_1";
    for (int i = 3; i <= 32; ++i) procedure += ", P" + std::to_string(i) + " VARCHAR(40)";
    db.Execute(procedure + ") AS BEGIN INSERT INTO KUNDEN (ID, NAME1, NAME2) VALUES (:P1, :P2, :P3); END");
    test::ProgramFolder program;
    program.WriteIni("[SERVERINFO]\nIP=" + db.Server() + "\nPATH=" + db.Path() + "\n[IMPORT]\nDATEI=import.txt\n");
    program.WriteImport(std::string(kHeader) + "\r\n1;M\xFCller;\x8Akoda;;;;;;;;;;\r\n2;\x8Akoda;;;;;;;;;;;\r\n");
    const ProcessResult r =
        program.Run({}, test::WithEnvironment({{"ISC_PASSWORD", test::RequireTestServer().password}}));
    EXPECT_EQ(
        r.out,
        Cp("Fehler in Kunde: 2 Meldung: 'Škoda' enthält Zeichen, die ISO8859_1 nicht kennt (Parameter NAME1)\r\n"));
    EXPECT_EQ(db.Query("SELECT ID, CAST(NAME1 AS VARCHAR(200) CHARACTER SET OCTETS), "
                       "CAST(NAME2 AS VARCHAR(200) CHARACTER SET OCTETS) FROM KUNDEN"),
              (std::vector<Row>{{"1", "M\xC3\xBCller", "\xC5\xA0koda"}}));
}

// A refusal text too long for the connection's character set comes from
// the server as UTF-8, cut inside a character: it is printed in whole
// characters of the output's code page, the same for every record, in each
// way of committing.
TEST(ServerTexts, ALongNonAsciiRefusalIsReadInWholeCharacters) {
    const std::string full = Cp("Kunde abgelehnt, Überlänge: " + [] {
        std::string fill;
        while (fill.size() < 3000) fill += "Größe-ÄÖÜ-";
        return fill;
    }());
    for (const char* database : {"ISO8859_1", "UTF8"}) {
        for (const char* commit : {"CLIENT", "SERVER", "BATCH"}) {
            SCOPED_TRACE(std::string(database) + ", COMMIT=" + commit);
            test::TestDatabase db(database, test::Schema::Shipped);
            db.Execute("CREATE EXCEPTION E_LANG 'x'");
            std::string procedure = "ALTER PROCEDURE INSERT_KD (P1 INTEGER";
            for (int i = 2; i <= 32; ++i) procedure += ", P" + std::to_string(i) + " VARCHAR(40)";
            db.Execute(procedure + ") AS BEGIN EXCEPTION E_LANG RPAD('" + full.substr(0, 28) + "', 1500, '" +
                       full.substr(28, 10) + "'); END");
            test::ProgramFolder program;
            program.WriteIni("[SERVERINFO]\nIP=" + db.Server() + "\nPATH=" + db.Path() + "\nCOMMIT=" + commit +
                             "\n[IMPORT]\nDATEI=import.txt\n");
            program.WriteImport(File({Customer("1", ""), Customer("2", "")}));
            const ProcessResult r =
                program.Run({}, test::WithEnvironment({{"ISC_PASSWORD", test::RequireTestServer().password}}));
            std::vector<std::string> texts;
            for (std::size_t at = 0; (at = r.out.find(" Meldung: ", at)) != std::string::npos;) {
                at += 10;
                texts.push_back(r.out.substr(at, r.out.find("\r\n", at) - at));
            }
            ASSERT_EQ(texts.size(), 2u) << r.out;
            EXPECT_EQ(texts[0], texts[1]);
            EXPECT_GT(texts[0].size(), 600u);
            EXPECT_EQ(full.substr(0, texts[0].size()), texts[0]);
        }
    }
}

// The server keeps 1,023 bytes of an exception's UTF-8 text and sends it in
// the connection's character set when it converts whole, as UTF-8 when the
// cut split a character or a letter is missing there (Š, € over
// ISO8859_1). Across that limit every record prints the longest prefix of
// whole characters, the same bytes for the same text, in either form.
TEST(ServerTexts, AcrossTheServersLimitTheSameTextPrintsTheSameBytes) {
    const auto message = [](const std::string& fill, std::size_t characters) {
        std::u16string text = DecodeUtf8("Überlänge: ").value();
        const std::u16string pattern = DecodeUtf8(fill).value();
        while (text.size() < characters) text += pattern[(text.size() - 11) % pattern.size()];
        return EncodeUtf8(text);
    };
    const auto printed = [](const std::string& utf8) {
        std::size_t cut = std::min<std::size_t>(utf8.size(), 1023);
        while (cut < utf8.size() && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
        return Cp(utf8.substr(0, cut));
    };
    const struct {
        const char* database;
        const char* charset;  // empty: the default that follows the database
        std::string fill;     // an ISO8859_1 database holds no Š or €
    } connections[] = {{"ISO8859_1", "", "Größe-ÄÖÜ-"},
                       {"WIN1252", "", "Größe-ÄÖÜ-Škoda-€-"},
                       {"UTF8", "", "Größe-ÄÖÜ-Škoda-€-"},
                       {"UTF8", "ISO8859_1", "Größe-ÄÖÜ-Škoda-€-"}};
    for (const auto& connection : connections) {
        for (const char* commit : {"CLIENT", "BATCH"}) {
            SCOPED_TRACE(std::string(connection.database) + ", CHARSET=" + connection.charset + ", COMMIT=" + commit);
            test::TestDatabase db(connection.database, test::Schema::Shipped);
            db.Execute("CREATE EXCEPTION E_LANG 'x'");
            std::string procedure = "ALTER PROCEDURE INSERT_KD (P1 INTEGER";
            for (int i = 2; i <= 32; ++i) procedure += ", P" + std::to_string(i) + " VARCHAR(40)";
            // The text's length in characters is the customer number's last three digits.
            db.Execute(procedure + ") AS BEGIN EXCEPTION E_LANG RPAD('" + Cp("Überlänge: ") + "', MOD(P1, 1000), '" +
                       Cp(connection.fill) + "'); END");
            test::ProgramFolder program;
            program.WriteIni("[SERVERINFO]\nIP=" + db.Server() + "\nPATH=" + db.Path() + "\nCOMMIT=" + commit +
                             "\nCHARSET=" + connection.charset + "\n[IMPORT]\nDATEI=import.txt\n");
            std::vector<Line> lines;
            std::string expected;
            for (int length = 620; length <= 700; ++length) {
                for (int copy : {1000, 2000}) {
                    const std::string number = std::to_string(copy + length);
                    lines.push_back(Customer(number, ""));
                    expected += "Fehler in Kunde: " + number +
                                " Meldung: " + printed(message(connection.fill, static_cast<std::size_t>(length))) +
                                "\r\n";
                }
            }
            program.WriteImport(File(lines));
            const ProcessResult r =
                program.Run({}, test::WithEnvironment({{"ISC_PASSWORD", test::RequireTestServer().password}}));
            EXPECT_EQ(r.out.substr(0, expected.size()), expected);
        }
    }
}

// The shipped schema keys a vehicle by its VIN: two VINs of one customer
// whose 16-bit vehicle key is the same are two vehicles.
TEST(ShippedSchema, TwoVinsOfOneCustomerWithOneVehicleKeyAreBothStored) {
    const std::pair<std::string, std::string> pair = test::VinsOfOneKey();
    ASSERT_EQ(VehicleKey(DecodeWindows1252(pair.first)), VehicleKey(DecodeWindows1252(pair.second)));
    test::TestDatabase db("UTF8", test::Schema::Shipped);
    test::ProgramFolder program;
    program.WriteIni("[SERVERINFO]\nIP=" + db.Server() + "\nPATH=" + db.Path() + "\n[IMPORT]\nDATEI=import.txt\n");
    program.WriteImport(File({Customer("7", pair.first), Customer("7", pair.second)}));
    const ProcessResult r =
        program.Run({"-v"}, test::WithEnvironment({{"ISC_PASSWORD", test::RequireTestServer().password}}));
    EXPECT_NE(r.out.find("Kunde: 1 Fahrzeuge: 2 Fehler: 0\r\n"), std::string::npos) << r.out;
    const std::string key = std::to_string(VehicleKey(DecodeWindows1252(pair.first)));
    EXPECT_EQ(db.Query("SELECT KDID, FZID, FGSTT1 || FGSTT2 FROM FZG ORDER BY FGSTT2"),
              (std::vector<Row>{{"7", key, pair.first}, {"7", key, pair.second}}));
}

TEST_F(ImportRun, ARefusedAttachMarksNothing) {
    db_.Execute("INSERT INTO KUNDEN (ID, INAS400) VALUES (1, 'J')");
    WriteSettings();
    program_.WriteImport(File({Customer("1", "V")}));
    // Calls the program directly because Run() would supply the right password. The settings and
    // the export are valid, so the login is the only thing that can fail.
    const ProcessResult r = program_.Run({}, test::WithEnvironment({{"ISC_PASSWORD", "wrong"}}));
    // Only the beginning, with the error code, and the closing blank line are compared; the
    // server's wording in between is left open.
    EXPECT_EQ(r.out.rfind("ISC ERROR CODE:335544472\r\n\r\nISC ERROR MESSAGE:\r\n", 0), 0u) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 4), "\r\n\r\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(db_.Query("SELECT INAS400 FROM KUNDEN"), (std::vector<Row>{{"J"}}));
    // The password is never shown.
    EXPECT_EQ(r.out.find("wrong"), std::string::npos);
}

}  // namespace
}  // namespace velkaro
