// COMMIT=BATCH makes the calls of COMMIT=CLIENT: the same standard output,
// byte for byte, and the same end state, for exports that exercise every
// rule of when a customer is sent. Where the client library or the server
// cannot batch (a Firebird 3 build, client or server), the run says so in
// one progress line and makes its calls as CLIENT does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/export_fixture.h"

namespace velkaro {
namespace {

using test::ProcessResult;
using test::Row;

constexpr char kMarksDone[] = "Markierung der alten Fahrzeugdaten\r\n";
constexpr char kNoBatches[] =
    "Keine Stapelaufrufe m\xF6glich (Firebird 4 n\xF6tig): Aufrufe einzeln wie COMMIT=CLIENT\r\n";

std::string Line(int customer, const std::string& name, const std::string& vin, const std::string& km = "1.000",
                 const std::string& model = "Golf") {
    return std::to_string(customer) + ";" + name + ";;Hauptstr. 1;80331;M\xFCnchen;D;089;;;;;" + vin + ";" + model +
           ";" + km + ";M-A 1;24.12.2019\r\n";
}

// Customers first..last, each with `vehicles` lines.
std::string Customers(int first, int last, int vehicles) {
    std::string text;
    for (int c = first; c <= last; ++c) {
        for (int v = 0; v < vehicles; ++v)
            text += Line(c, "Kunde " + std::to_string(c), "V" + std::to_string(c * 1000 + v));
    }
    return text;
}

// Refusals the database makes on its own: a procedure's exception with a
// text of the row and with its own text, a foreign key, a CHECK constraint,
// and a lock that another user's unfinished work holds.
const char* const kRefusals[] = {
    "INSERT INTO FAIL_KD (ID, MELDUNG) VALUES (7, 'Kunde gesperrt')",
    "INSERT INTO FAIL_KD (ID) VALUES (8)",
    "CREATE EXCEPTION E_SPERRE 'Fahrzeug gesperrt'",
    "CREATE TRIGGER FZG_SPERRE FOR FZG_CALLS BEFORE INSERT AS BEGIN "
    "IF (NEW.P7_TYPBEZ = 'Sperre') THEN EXCEPTION E_SPERRE; END",
    "CREATE TRIGGER KD_SPERRE FOR KD_CALLS BEFORE INSERT AS BEGIN "
    "IF (NEW.P2_NAME1 = 'Sperre') THEN EXCEPTION E_KUNDE_ABGELEHNT 'Name gesperrt'; END",
    "ALTER TABLE FZG ADD CONSTRAINT CHK_KM CHECK (KM < 900000)",
    "CREATE TABLE GESPERRT (ID INTEGER NOT NULL PRIMARY KEY)",
    "INSERT INTO GESPERRT (ID) VALUES (5)",
    "CREATE TRIGGER KD_GESPERRT FOR KD_CALLS AFTER INSERT AS BEGIN "
    "UPDATE GESPERRT SET ID = ID WHERE ID = NEW.P1_ID; END",
};
constexpr char kLockCustomer5[] = "UPDATE GESPERRT SET ID = 5 WHERE ID = 5";

// The number of the transaction that holds the lock depends on how many the
// server started in that database before, which is none of the run's doing.
std::string WithoutTransactionNumbers(const std::string& out) {
    static const std::regex number("concurrent transaction number is [0-9]+");
    return std::regex_replace(out, number, "concurrent transaction number is N");
}

struct BatchCase {
    const char* what;
    std::string lines;
    std::vector<std::string> setup;
    bool lockCustomer5 = false;
};

std::vector<BatchCase> Cases() {
    std::vector<std::string> refusals(std::begin(kRefusals), std::end(kRefusals));
    std::vector<std::string> allRefused;
    for (int c = 1; c <= 300; ++c) allRefused.push_back("INSERT INTO FAIL_KD (ID) VALUES (" + std::to_string(c) + ")");
    return {
        {"clean, groups ending inside customers", Customers(1, 200, 2) + Customers(201, 201, 300), {}},
        {"refusals of every kind",
         Customers(1, 6, 2) + Line(3, "Kunde 3", "V3900", "950.000") + Customers(7, 9, 2) +
             Line(9, "Kunde 9", "V9900", "1.000", "Sperre") + Customers(10, 12, 1),
         refusals, true},
        {"a customer coming back after another is sent again",
         Line(1, "A", "V1") + Line(2, "B", "V2") + Line(1, "A", "V3"),
         {}},
        {"a customer equal to the last accepted one is not",
         Line(10, "X", "V1") + Line(7, "A", "V2") + Line(10, "X", "V3") + Line(10, "X", "V4"), refusals},
        {"a refused customer whose later line is accepted",
         Line(20, "Sperre", "V1") + Line(20, "Sperre", "V2") + Line(20, "Ok", "V3") + Line(20, "Ok", "V4") +
             Line(21, "Y", "V5"),
         refusals},
        {"a refused customer across a group's end", Customers(1, 250, 1) + Customers(7, 7, 20) + Customers(300, 301, 1),
         refusals},
        {"more refusals in a group than a batch reports", Customers(1, 300, 1), allRefused},
        {"lines without customer or vehicle",
         Line(0, "Null", "V1") + Line(4, "D", "") + Line(0, "", "") + Line(4, "D", "V2"),
         {}},
    };
}

struct ModeRun {
    ProcessResult result;
    std::vector<Row> customers, vehicles, customerCalls, vehicleCalls, lastImport;
};

ModeRun RunIn(const char* mode, const BatchCase& c, bool verbose) {
    test::TestDatabase db;
    for (const std::string& sql : c.setup) db.Execute(sql);
    std::unique_ptr<test::OpenTransaction> lock;
    if (c.lockCustomer5) {
        lock = std::make_unique<test::OpenTransaction>(db.Dsn(), test::RequireTestServer().password, kLockCustomer5);
    }
    test::ProgramFolder program;
    program.WriteIni(test::SettingsFor(db.Server(), db.Path(), std::string("COMMIT=") + mode + "\n"));
    program.WriteImport(test::kHeader + c.lines);
    ModeRun run;
    run.result =
        program.Run(verbose ? std::vector<std::string>{"-v"} : std::vector<std::string>{}, test::WithServerPassword());
    lock.reset();
    run.customers = db.Query("SELECT ID, NAME1, INAS400 FROM KUNDEN ORDER BY ID");
    run.vehicles = db.Query("SELECT KDID, FZID, FGSTT1 || FGSTT2, KM, INAS400 FROM FZG ORDER BY KDID, FZID");
    // Each customer's calls in their order; those of different customers may interleave otherwise.
    run.customerCalls = db.Query("SELECT P1_ID, P2_NAME1, P7_ORT, P30_SUCH FROM KD_CALLS ORDER BY P1_ID, SEQ");
    run.vehicleCalls = db.Query(
        "SELECT P1_KDID, P2_FZID, P3_FGSTT1 || P4_FGSTT2, P7_TYPBEZ, P9_ZULDAT, P10_KM FROM FZG_CALLS "
        "ORDER BY P1_KDID, SEQ");
    run.lastImport = db.Query("SELECT CAST(LASTIMPORT AS VARCHAR(24)) IS NOT NULL FROM EINSTELLUNGEN");
    return run;
}

TEST(BatchMode, MakesTheCallsOfOneAtATimeWithTheSameOutput) {
    const bool batches = test::BatchesAvailable();
    std::cout << "[   INFO   ] batches " << (batches ? "expected" : "not available: CLIENT with its notice") << "\n";
    for (const BatchCase& c : Cases()) {
        for (const bool verbose : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (verbose ? ", -v" : ", quiet"));
            const ModeRun client = RunIn("CLIENT", c, verbose);
            const ModeRun batch = RunIn("BATCH", c, verbose);
            std::string expected = WithoutTransactionNumbers(client.result.out);
            if (!batches && verbose) expected.insert(expected.find(kMarksDone) + sizeof kMarksDone - 1, kNoBatches);
            EXPECT_EQ(WithoutTransactionNumbers(batch.result.out), expected);
            EXPECT_EQ(batch.result.exitCode, client.result.exitCode);
            EXPECT_EQ(batch.customers, client.customers);
            EXPECT_EQ(batch.vehicles, client.vehicles);
            EXPECT_EQ(batch.customerCalls, client.customerCalls);
            EXPECT_EQ(batch.vehicleCalls, client.vehicleCalls);
            EXPECT_EQ(batch.lastImport, client.lastImport);
        }
    }
}

}  // namespace
}  // namespace velkaro
