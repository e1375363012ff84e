// The run driven in the test's own process, for the paths that a run of the
// built program cannot reach cleanly: the failure line itself refused, and a
// close whose commit is refused after a failure.
#include "app/run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "tests/support/recording_console.h"
#include "tests/support/server_pause.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_database.h"

namespace velkaro {
namespace {

using ::testing::ElementsAre;
using ::testing::Property;
using ::testing::Throws;

RunEnvironment EnvironmentFor(const test::TempDir& dir, Console& console, std::vector<std::string> arguments,
                              const char* password = nullptr) {
    RunEnvironment env;
    env.arguments = std::move(arguments);
    env.console = &console;
    env.executablePath = dir.File("velkaro");
    env.password = password;
    env.dateSettings = {DateOrder::DayMonthYear, u'.'};
    env.today = [] { return std::chrono::year{2025} / 6 / 15; };
    return env;
}

TEST(InProcessRun, PrintsItsFailureAndEndsWithOne) {
    const test::TempDir dir;
    test::RecordingConsole console;
    EXPECT_EQ(velkaro::Run(EnvironmentFor(dir, console, {"-v"})), 1);
    EXPECT_THAT(console.lines, ElementsAre(u"Velkaro Version 1.0.0.6", u"Ini oeffnen", u"Datei nicht gefunden"));
}

TEST(InProcessRun, AFailureLineThatIsRefusedLeavesAsTheConsolesFailure) {
    const test::TempDir dir;
    for (const auto& [arguments, refused] : {std::pair{std::vector<std::string>{}, std::size_t{1}}, {{"-v"}, 3}}) {
        SCOPED_TRACE(refused);
        test::RecordingConsole console(refused);
        const auto run = [&, &arguments = arguments] { velkaro::Run(EnvironmentFor(dir, console, arguments)); };
        EXPECT_THAT(run, Throws<IoFailure>(Property(&Failure::Message, u"E/A-Fehler 28")));
        EXPECT_EQ(console.lines.size(), refused - 1);
    }
}

// The final commit is refused, so the close rolls back; the failure on its
// way is what the run reports. (A close that fails outright, which would
// take that failure's place, cannot be brought about on a real server: the
// server ignores exceptions of rollback triggers, and the client reports a
// rollback on a lost connection as done.)
TEST(InProcessRun, ACloseWhoseCommitIsRefusedRollsBackAndKeepsTheFailureOnItsWay) {
    test::TestDatabase db;
    // For an attachment named in CLOSE_REFUSED, commits are let through as
    // long as ALLOWED counts, then refused; rollbacks are refused always. The
    // pause's and the count's own transactions carry SERVER_PAUSE.
    db.Execute("INSERT INTO KUNDEN (ID, INAS400) VALUES (1, 'J')");
    db.Execute("CREATE TABLE CLOSE_REFUSED (ATTACHMENT BIGINT, ALLOWED INTEGER)");
    db.Execute("CREATE EXCEPTION E_CLOSE 'Abschluss verweigert'");
    const std::string named =
        "RDB$GET_CONTEXT('USER_TRANSACTION', 'SERVER_PAUSE') IS NULL AND "
        "EXISTS (SELECT 1 FROM CLOSE_REFUSED WHERE ATTACHMENT = CURRENT_CONNECTION)";
    db.Execute("CREATE TRIGGER CLOSE_COMMIT ON TRANSACTION COMMIT AS DECLARE A INTEGER; DECLARE R INTEGER; BEGIN IF (" +
               named +
               ") THEN BEGIN "
               "SELECT ALLOWED FROM CLOSE_REFUSED WHERE ATTACHMENT = CURRENT_CONNECTION INTO A; "
               "IF (A <= 0) THEN EXCEPTION E_CLOSE; "
               "IN AUTONOMOUS TRANSACTION DO BEGIN R = RDB$SET_CONTEXT('USER_TRANSACTION', 'SERVER_PAUSE', 1); "
               "UPDATE CLOSE_REFUSED SET ALLOWED = ALLOWED - 1 WHERE ATTACHMENT = CURRENT_CONNECTION; END END END");
    db.Execute("CREATE TRIGGER CLOSE_ROLLBACK ON TRANSACTION ROLLBACK AS BEGIN IF (" + named +
               ") THEN EXCEPTION E_CLOSE; END");
    const test::TempDir dir;
    const std::string import = dir.Write(
        "import.txt",
        "KDNR;NAME;ZUSATZNAME;STRASSE;PLZ;ORT;LAND;TELFA;TELPRIV;MOBILFA;MOBILPRIV;EMAILFA;FGSTNR;MODELLBEZ;KMSTAND;"
        "AMTLKENNZ;EZULDAT\r\n0;X\r\n");
    dir.Write("velkaro.ini",
              "[SERVERINFO]\nIP=" + db.Server() + "\nPATH=" + db.Path() + "\n[IMPORT]\nDATEI=" + import + "\n");
    // The server holds the run at its customers' marking, while the run's
    // attachment is named and its export extended; the run's two markings
    // commit, the change ends the run after them, and both commits of the
    // close after that failure (the guard's and the run's) are refused.
    const test::ServerPause marking(db, "KUNDEN", "BEFORE UPDATE", "1 = 1");
    test::RecordingConsole console;
    std::thread namer([&] {
        if (!marking.WaitReached()) return;
        db.Execute(
            "INSERT INTO CLOSE_REFUSED SELECT MON$ATTACHMENT_ID, 2 FROM MON$ATTACHMENTS "
            "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0");
        std::ofstream(import, std::ios::app) << "\r\n";
        marking.Go();
    });
    const std::string password = test::RequireTestServer().password;
    const int exitCode = velkaro::Run(EnvironmentFor(dir, console, {"-v"}, password.c_str()));
    namer.join();
    EXPECT_EQ(exitCode, 1);
    ASSERT_FALSE(console.lines.empty());
    EXPECT_EQ(console.lines.back(), u"Importdatei während des Imports geändert");
    for (const auto& line : console.lines) EXPECT_EQ(line.find(u"Abschluss verweigert"), std::u16string::npos);
    // The marks were committed before, and stay; the close used its two refusals.
    EXPECT_EQ(db.Query("SELECT INAS400 FROM KUNDEN"), (std::vector<test::Row>{{"N"}}));
    EXPECT_EQ(db.Query("SELECT ALLOWED FROM CLOSE_REFUSED"), (std::vector<test::Row>{{"0"}}));
}

TEST(InProcessRun, HelpAndVersionPrintWithoutReadingTheSettings) {
    const test::TempDir dir;
    test::RecordingConsole version;
    EXPECT_EQ(velkaro::Run(EnvironmentFor(dir, version, {"--version", "-v"})), 0);
    EXPECT_THAT(version.lines, ElementsAre(u"Velkaro Version 1.0.0.6"));
    test::RecordingConsole help;
    EXPECT_EQ(velkaro::Run(EnvironmentFor(dir, help, {"--help"})), 0);
    ASSERT_EQ(help.lines.size(), 1u);
    EXPECT_EQ(help.lines[0].rfind(u"Aufruf: velkaro [-v]\n       velkaro --check\n", 0), 0u);
}

}  // namespace
}  // namespace velkaro
