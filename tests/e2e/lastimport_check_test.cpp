// velkaro --lastimport against a real server: a user of its own that may
// read EINSTELLUNGEN alone, and an answer within -t whatever the server does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/e2e/export_fixture.h"
#include "tests/support/link_proxy.h"

namespace velkaro {
namespace {

using namespace test;

ProcessOptions AsUser(const std::string& user, const std::string& password) {
    return WithEnvironment({{"ISC_USER", user}, {"ISC_PASSWORD", password}});
}

TEST(LastImportCheck, AMonitoringUserReadsTheAgeAndNothingElseIsNeeded) {
    TestDatabase db;
    const std::string user = "MON" + std::to_string(getpid());
    db.Execute("CREATE USER " + user + " PASSWORD 'mon1tor'");
    db.Execute("GRANT SELECT ON EINSTELLUNGEN TO USER " + user);
    ProgramFolder program;
    program.WriteIni(SettingsFor(db.Server(), db.Path()));

    ProcessResult r = program.Run({"--lastimport"}, AsUser(user, "mon1tor"));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "VELKARO CRITICAL - no import stored yet\n");

    // Stored in this machine's local time (the program's zone), an hour ago.
    db.Execute("UPDATE EINSTELLUNGEN SET LASTIMPORT = CAST('NOW' AS TIMESTAMP) - 0.05 WHERE ID = 1");
    program.WriteIni(SettingsFor(db.Server(), db.Path()));
    r = program.Run({"--lastimport", "-w", "1", "-c", "2"}, AsUser(user, "mon1tor"));
    EXPECT_EQ(r.out.rfind("VELKARO ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" | age="), std::string::npos) << r.out;
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_EQ(r.out.find('\r'), std::string::npos);

    db.Execute("UPDATE EINSTELLUNGEN SET LASTIMPORT = CAST('NOW' AS TIMESTAMP) + 1 WHERE ID = 1");
    EXPECT_EQ(program.Run({"--lastimport"}, AsUser(user, "mon1tor")).exitCode, 3);

    // No grant, a wrong password: UNKNOWN with the server's reason.
    db.Execute("REVOKE SELECT ON EINSTELLUNGEN FROM USER " + user);
    r = program.Run({"--lastimport"}, AsUser(user, "mon1tor"));
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out.rfind("VELKARO UNKNOWN - ISC ERROR CODE:", 0), 0u) << r.out;
    EXPECT_EQ(program.Run({"--lastimport"}, AsUser(user, "wrong")).exitCode, 3);
    db.Execute("DROP USER " + user);

    db.Execute("DELETE FROM EINSTELLUNGEN");
    r = program.Run({"--lastimport"}, WithServerPassword());
    EXPECT_EQ(r.out, "VELKARO UNKNOWN - no row ID = 1 in EINSTELLUNGEN\n");
    EXPECT_EQ(r.exitCode, 3);
}

// A password beyond ASCII logs in as the environment gives it, in the
// locale's character set, as isql-fb does.
TEST(LastImportCheck, APasswordBeyondAsciiLogsInAsTheEnvironmentGivesIt) {
    TestDatabase db;
    const std::string user = "MONU" + std::to_string(getpid());
    const std::string password =
        "\xC3\xA4\xE2\x82\xAC"
        "1";  // "ä€1" in UTF-8
    ExecuteOnDatabase(db.Dsn(), RequireTestServer().password, "CREATE USER " + user + " PASSWORD '" + password + "'",
                      "UTF8");
    db.Execute("GRANT SELECT ON EINSTELLUNGEN TO USER " + user);
    ProgramFolder program;
    program.WriteIni(SettingsFor(db.Server(), db.Path()));
    for (const char* locale : {"C.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        ProcessOptions options = AsUser(user, password);
        options.environment.emplace_back("LC_ALL", locale);
        const ProcessResult r = program.Run({"--lastimport"}, options);
        EXPECT_EQ(r.out, "VELKARO CRITICAL - no import stored yet\n");
        EXPECT_EQ(r.exitCode, 2);
    }
    db.Execute("DROP USER " + user);
}

// Settings the monitoring user may not read are named, not taken for none
// (which would send the check to a server on this machine).
TEST(LastImportCheck, SettingsTheUserCannotReadAreNamed) {
    ProgramFolder program;
    program.WriteIni("[SERVERINFO]\nIP=127.0.0.1/1\nPATH=/x.fdb\n[IMPORT]\nDATEI=import.txt\n");
    for (const auto& dir : {program.Root().Path(), program.BinDir(), program.WorkDir()}) {
        std::filesystem::permissions(dir, std::filesystem::perms(0755));
    }
    const std::string ini = program.BinDir() + "/velkaro.ini";
    std::filesystem::permissions(ini, std::filesystem::perms(0600));
    const ProcessResult r =
        program.Run({"--reuid=65534", "--regid=65534", "--clear-groups", program.Executable(), "--lastimport"},
                    AsUser("VELKARO_MONITOR", "x"), "setpriv");
    EXPECT_EQ(r.out, "VELKARO UNKNOWN - Einstellungsdatei " + ini + " nicht lesbar: Dateizugriff verweigert\n");
    EXPECT_EQ(r.exitCode, 3);
}

// The server's clock plays no part: the stored time is velkaro's local one.
TEST(LastImportCheck, TheAgeCountsInTheProgramsLocalClock) {
    TestDatabase db;
    ProgramFolder program;
    program.WriteIni(SettingsFor(db.Server(), db.Path()));
    const std::time_t hourAgo = std::time(nullptr) - 3600;
    std::tm local{};
    setenv("TZ", kTimeZone, 1);
    tzset();
    localtime_r(&hourAgo, &local);
    unsetenv("TZ");
    tzset();
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    db.Execute(std::string("UPDATE EINSTELLUNGEN SET LASTIMPORT = TIMESTAMP '") + stamp + "' WHERE ID = 1");
    const ProcessResult r = program.Run({"--lastimport"}, WithServerPassword());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind("VELKARO OK - last import 1 h ago | age=", 0), 0u) << r.out;
}

// Settings that name a server behind a link that holds every packet.
struct HeldServer {
    HeldServer() {
        link.Hold();
        program.WriteIni(SettingsFor("127.0.0.1/" + std::to_string(link.Port()), db.Path()));
        options.timeoutSeconds = 30;
    }
    ~HeldServer() { link.Release(); }
    TestDatabase db;
    LinkProxy link{std::stoi(RequireTestServer().port)};
    ProgramFolder program;
    ProcessOptions options = WithServerPassword();
};

TEST(LastImportCheck, ASilentServerIsUnknownWithinTheTimeout) {
    HeldServer held;
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult r = held.program.Run({"--lastimport", "-t", "2"}, held.options);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "VELKARO UNKNOWN - no answer from the database server within 2 s\n");
    EXPECT_LT(took, std::chrono::seconds(6));
}

TEST(LastImportCheck, AStoppedCheckIsUnknown) {
    HeldServer held;
    // The check waits for the held server when the signal comes.
    const ProcessResult r = held.program.Run(
        {"-c", "\"$0\" --lastimport -t 20 & p=$!; sleep 1; kill -TERM $p; wait $p", held.program.Executable()},
        held.options, "/bin/sh");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "VELKARO UNKNOWN - stopped by SIGTERM\n");
}

}  // namespace
}  // namespace velkaro
