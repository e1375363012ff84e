// One import into a database at a time, whatever the number of
// installations, and a dead attachment of an earlier run that costs one
// failed run, not the hours until the server notices.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/export_fixture.h"
#include "tests/support/link_proxy.h"
#include "tests/support/server_pause.h"

namespace velkaro {
namespace {

using namespace test;
using namespace std::chrono_literals;

constexpr int kCustomers = 600;

std::string Through(const LinkProxy& proxy) { return "127.0.0.1/" + std::to_string(proxy.Port()); }

// A point in the first run where the server holds it (ServerPause).
struct Point {
    const char* what;
    const char* table;
    const char* event;
    const char* condition;
};

TEST(ImportGuard, ASecondInstallationIsRefusedWhileOneImportsIntoTheDatabase) {
    const Point points[] = {
        {"at the customers' marking", "KUNDEN", "BEFORE UPDATE", "OLD.ID = 99999"},
        {"at the vehicles' marking", "FZG", "BEFORE UPDATE", "OLD.KDID = 99999"},
        {"during the calls", "KD_CALLS", "BEFORE INSERT", "NEW.P1_ID = 300"},
        {"at the import date", "EINSTELLUNGEN", "BEFORE UPDATE", "1 = 1"},
    };
    for (const char* mode : {"CLIENT", "SERVER", "BATCH"}) {
        for (const Point& point : points) {
            SCOPED_TRACE(std::string(mode) + ", " + point.what);
            TestDatabase db;
            // Not in the export: marked old by the first run alone.
            db.Execute("INSERT INTO KUNDEN (ID, INAS400) VALUES (99999, 'J')");
            db.Execute("INSERT INTO FZG (FGSTT1, FGSTT2, KDID, FZID, INAS400) VALUES ('X', '', 99999, 1, 'J')");
            const ServerPause pause(db, point.table, point.event, point.condition);
            const std::string sessionLines = std::string("COMMIT=") + mode + "\n";
            ProgramFolder first;
            first.WriteIni(SettingsFor(db.Server(), db.Path(), sessionLines));
            first.WriteImport(Export(kCustomers));
            ProgramFolder second;
            second.WriteIni(SettingsFor(db.Server(), db.Path(), sessionLines));
            second.WriteImport(Export(kCustomers));

            ProcessResult r;
            std::thread firstRun([&] { r = first.Run({"-v"}, WithServerPassword()); });
            EXPECT_TRUE(pause.WaitReached());
            const ProcessResult refused = second.Run({}, WithServerPassword());
            pause.Go();
            firstRun.join();

            EXPECT_EQ(refused.exitCode, 1);
            EXPECT_EQ(refused.out, "Import l\xE4uft bereits\r\n");
            EXPECT_EQ(r.exitCode, 0) << r.out.substr(r.out.size() > 400 ? r.out.size() - 400 : 0);
            EXPECT_EQ(Count(r.out, "Fehler in"), 0u);
            EXPECT_EQ(db.Query("SELECT INAS400, COUNT(*) FROM KUNDEN GROUP BY INAS400 ORDER BY INAS400"),
                      (std::vector<Row>{{"J", std::to_string(kCustomers)}, {"N", "1"}}));
            EXPECT_EQ(CountOf(db, "KD_CALLS"), std::to_string(kCustomers));
            EXPECT_NE(db.Query("SELECT LASTIMPORT FROM EINSTELLUNGEN WHERE ID = 1"),
                      (std::vector<Row>{{std::nullopt}}));
        }
    }
}

// A run ended while the commit of its import date is on its way cannot know
// whether the server stored it, and says so: here the server holds that
// commit (a trigger on the commit of the transaction that set the date)
// while the run is stopped by a signal or by its TIMEOUT.
TEST(ImportGuard, ARunEndedWhileItsDateIsCommittedSaysTheDateMayBeStored) {
    const struct {
        const char* what;
        const char* sessionLines;
        int signal;
        const char* line;
    } ends[] = {
        {"SIGTERM", "", SIGTERM, "Import abgebrochen durch Signal SIGTERM"},
        {"TIMEOUT", "TIMEOUT=2\n", 0, "Keine Antwort vom Datenbankserver seit 2 Sekunden"},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.what);
        TestDatabase db;
        db.Execute("CREATE TABLE GO (X INTEGER)");
        db.Execute("CREATE TABLE REACHED (X INTEGER)");
        db.Execute(
            "CREATE TRIGGER DATE_SET FOR EINSTELLUNGEN BEFORE UPDATE AS DECLARE R INTEGER; "
            "BEGIN R = RDB$SET_CONTEXT('USER_TRANSACTION', 'DATE_SET', 1); END");
        db.Execute(
            "CREATE TRIGGER WAIT_COMMIT ON TRANSACTION COMMIT AS DECLARE N INTEGER = 0; "
            "BEGIN IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'DATE_SET') = '1') THEN BEGIN "
            "IN AUTONOMOUS TRANSACTION DO INSERT INTO REACHED VALUES (1); "
            "WHILE (N = 0) DO IN AUTONOMOUS TRANSACTION DO SELECT COUNT(*) FROM GO INTO N; END END");
        ProgramFolder program;
        program.WriteIni(SettingsFor(db.Server(), db.Path(), end.sessionLines));
        program.WriteImport(Export(3));
        std::atomic<pid_t> pid{0};
        ProcessOptions options = WithServerPassword();
        options.timeoutSeconds = 60;
        options.onOutput = [&](const std::string&, pid_t child) {
            pid = child;
            return Watch::Continue;
        };
        ProcessResult r;
        std::thread run([&] { r = program.Run({"-v"}, options); });
        for (int i = 0; i < 3000 && CountOf(db, "REACHED") == "0"; ++i) std::this_thread::sleep_for(10ms);
        EXPECT_EQ(CountOf(db, "REACHED"), "1");
        if (end.signal != 0) kill(pid, end.signal);
        run.join();
        db.Execute("INSERT INTO GO VALUES (1)");
        EXPECT_EQ(r.exitCode, 1);
        const std::string last = std::string(end.line) + "\r\nDas Importdatum ist m\xF6glicherweise gespeichert.\r\n";
        EXPECT_TRUE(r.out.size() >= last.size() && r.out.compare(r.out.size() - last.size(), last.size(), last) == 0)
            << r.out;
    }
}

// The server refusing the commit of the import date is a failure of the
// run, not a rollback to pass over; the server answered, so the date is
// known not to be stored.
TEST(ImportGuard, ARefusedCommitOfTheDateFailsTheRun) {
    TestDatabase db;
    db.Execute("CREATE EXCEPTION E_DATUM 'Datum verweigert'");
    db.Execute(
        "CREATE TRIGGER DATE_SET FOR EINSTELLUNGEN BEFORE UPDATE AS DECLARE R INTEGER; "
        "BEGIN R = RDB$SET_CONTEXT('USER_TRANSACTION', 'DATE_SET', 1); END");
    db.Execute(
        "CREATE TRIGGER REFUSE_DATE ON TRANSACTION COMMIT AS BEGIN "
        "IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'DATE_SET') = '1') THEN EXCEPTION E_DATUM; END");
    ProgramFolder program;
    program.WriteIni(SettingsFor(db.Server(), db.Path()));
    program.WriteImport(Export(3));
    const ProcessResult r = program.Run({}, WithServerPassword());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("Datum verweigert"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("m\xF6glicherweise"), std::string::npos) << r.out;
    EXPECT_EQ(db.Query("SELECT LASTIMPORT FROM EINSTELLUNGEN WHERE ID = 1"), (std::vector<Row>{{std::nullopt}}));
    EXPECT_EQ(CountOf(db, "KUNDEN"), "3");
}

// Without the row of the import date no run could ever store it: each would
// end green and leave the monitoring to find out days later. The run ends
// before it marks anything.
TEST(ImportGuard, ADatabaseWithoutTheRowOfTheDateIsRefusedBeforeTheMarking) {
    TestDatabase db;
    db.Execute("DELETE FROM EINSTELLUNGEN");
    db.Execute("INSERT INTO KUNDEN (ID, INAS400) VALUES (99999, 'J')");
    ProgramFolder program;
    program.WriteIni(SettingsFor(db.Server(), db.Path()));
    program.WriteImport(Export(3));
    const ProcessResult r = program.Run({}, WithServerPassword());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
              "Zeile ID = 1 fehlt in der Tabelle EINSTELLUNGEN: das Importdatum kann nicht gespeichert werden\r\n");
    EXPECT_EQ(db.Query("SELECT INAS400 FROM KUNDEN"), (std::vector<Row>{{"J"}}));
    EXPECT_EQ(CountOf(db, "KD_CALLS"), "0");
}

// A link that goes silent: TIMEOUT ends the run, while the server keeps its
// attachment with the guard's lock. Another installation cannot tell that
// run from a live one and is refused; the next run of the same installation
// ends the attachment and imports.
TEST(ImportGuard, ADeadAttachmentOfAnEarlierRunDoesNotBlockTheNext) {
    for (const char* mode : {"CLIENT", "BATCH"}) {
        SCOPED_TRACE(mode);
        TestDatabase db;
        LinkProxy link(std::stoi(RequireTestServer().port));
        ProgramFolder program;
        // A batch of n calls may take n times TIMEOUT: small ones here.
        const bool batch = std::string(mode) == "BATCH";
        program.WriteImport(batch ? SmallGroupsExport(kCustomers) : Export(kCustomers));
        program.WriteIni(SettingsFor(Through(link), db.Path(), std::string("TIMEOUT=2\nCOMMIT=") + mode + "\n"));
        ProcessOptions options = WithServerPassword();
        options.timeoutSeconds = 60;
        options.onOutput = [&](const std::string& out, pid_t) {
            if (Count(out, "Import Kunde:") >= 100) link.Hold();
            return Watch::Continue;
        };
        const ProcessResult dropped = program.Run({"-v"}, options);
        EXPECT_EQ(dropped.exitCode, 1);
        EXPECT_NE(dropped.out.find("Keine Antwort vom Datenbankserver seit "), std::string::npos) << dropped.out;

        ProgramFolder other;
        other.WriteImport(Export(kCustomers));
        other.WriteIni(SettingsFor(db.Server(), db.Path()));
        EXPECT_EQ(other.Run({}, WithServerPassword()).out, "Import l\xE4uft bereits\r\n");

        program.WriteIni(SettingsFor(db.Server(), db.Path(), std::string("COMMIT=") + mode + "\n"));
        const ProcessResult next = program.Run({"-v"}, WithServerPassword());
        EXPECT_EQ(next.exitCode, 0) << next.out.substr(0, 600);
        EXPECT_NE(next.out.find("Verbindungen fr\xFCherer L\xE4ufe dieser Installation beendet: 1\r\n"),
                  std::string::npos);
        EXPECT_EQ(CountOf(db, "KUNDEN"), std::to_string(kCustomers));
        EXPECT_NE(db.Query("SELECT LASTIMPORT FROM EINSTELLUNGEN WHERE ID = 1"), (std::vector<Row>{{std::nullopt}}));
        link.Release();
    }
}

}  // namespace
}  // namespace velkaro
