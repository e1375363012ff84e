// The run driven in the test's own process, for the paths that a run of the
// built program cannot reach cleanly: the failure line itself refused, and a
// close whose commit is refused after a failure.
#include "app/run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "tests/support/recording_console.h"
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
    // Ending the transaction fails, commit and rollback alike, for the
    // attachments named in CLOSE_REFUSED.
    db.Execute("INSERT INTO KUNDEN (ID, INAS400) VALUES (1, 'J')");
    db.Execute("CREATE TABLE CLOSE_REFUSED (ATTACHMENT BIGINT)");
    db.Execute("CREATE EXCEPTION E_CLOSE 'Abschluss verweigert'");
    for (const char* event : {"COMMIT", "ROLLBACK"}) {
        db.Execute(std::string("CREATE TRIGGER CLOSE_") + event + " ON TRANSACTION " + event +
                   " AS BEGIN IF (EXISTS (SELECT 1 FROM CLOSE_REFUSED WHERE ATTACHMENT = CURRENT_CONNECTION)) "
                   "THEN EXCEPTION E_CLOSE; END");
    }
    const test::TempDir dir;
    const std::string fifo = dir.File("import.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    dir.Write("velkaro.ini",
              "[SERVERINFO]\nIP=" + db.Server() + "\nPATH=" + db.Path() + "\n[IMPORT]\nDATEI=" + fifo + "\n");
    // Once the old data is marked and the run waits for its export, its
    // attachment is named; then the export arrives with a header that lacks
    // fields, and the commit of the close after that failure is refused.
    test::RecordingConsole console;
    std::thread exporter([&] {
        // A writer's open without blocking succeeds once the run has opened
        // the FIFO, which it does before it connects; then the run marks the
        // old data and waits for the header.
        int fd = -1;
        for (int i = 0; i < 3000 && (fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (fd < 0) return;
        for (int i = 0; i < 3000 && db.Query("SELECT INAS400 FROM KUNDEN") != std::vector<test::Row>{{"N"}}; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        db.Execute(
            "INSERT INTO CLOSE_REFUSED SELECT MON$ATTACHMENT_ID FROM MON$ATTACHMENTS "
            "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0");
        const std::string header = "KDNR;NAME\r\n";
        if (write(fd, header.data(), header.size()) > 0) close(fd);
    });
    const std::string password = test::RequireTestServer().password;
    const int exitCode = velkaro::Run(EnvironmentFor(dir, console, {"-v"}, password.c_str()));
    exporter.join();
    EXPECT_EQ(exitCode, 1);
    ASSERT_FALSE(console.lines.empty());
    EXPECT_EQ(console.lines.back(), u"Fehler in der Importdatei!");
    for (const auto& line : console.lines) EXPECT_EQ(line.find(u"Abschluss verweigert"), std::u16string::npos);
    // The marks were committed before, and stay.
    EXPECT_EQ(db.Query("SELECT INAS400 FROM KUNDEN"), (std::vector<test::Row>{{"N"}}));
}

TEST(InProcessRun, HelpAndVersionPrintWithoutReadingTheSettings) {
    const test::TempDir dir;
    test::RecordingConsole version;
    EXPECT_EQ(velkaro::Run(EnvironmentFor(dir, version, {"--version", "-v"})), 0);
    EXPECT_THAT(version.lines, ElementsAre(u"Velkaro Version 1.0.0.6"));
    test::RecordingConsole help;
    EXPECT_EQ(velkaro::Run(EnvironmentFor(dir, help, {"--help"})), 0);
    ASSERT_EQ(help.lines.size(), 1u);
    EXPECT_EQ(help.lines[0].rfind(u"Aufruf: velkaro [-v]\n", 0), 0u);
}

}  // namespace
}  // namespace velkaro
