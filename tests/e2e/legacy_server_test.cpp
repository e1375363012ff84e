// A server configured as 2.5-era installations are: legacy authentication
// with the legacy user manager, wire encryption disabled.
#include <gtest/gtest.h>

#include "tests/e2e/export_fixture.h"
#include "tests/support/private_server.h"

namespace velkaro {
namespace {

using test::ProcessResult;
using test::Row;

// Imports three customers into a private server that logs users in the old way, then tries a wrong
// password against the same kind of setup. The constructor creates the schema and the import file
// but no settings, so a test must call Settings before Run. Run starts the program with a given
// password, while Query and ExecuteOnDatabase reach the database directly, so stored rows are
// checked apart from what the program prints.
struct LegacySetup {
    LegacySetup() {
        test::CreateSchemaDatabase(server.Dsn(), server.Password());
        program.WriteImport(test::Export(3));
    }
    void Settings(const std::string& sessionLines) const {
        program.WriteIni(test::SettingsFor(server.Server(), server.Path(), sessionLines));
    }
    std::vector<Row> Query(const std::string& sql) const {
        return test::QueryDatabase(server.Dsn(), server.Password(), sql);
    }
    ProcessResult Run(const std::string& password) const { return program.Run({}, test::WithPassword(password)); }

    // Members are built before the constructor body runs, so the server is up when the body
    // creates the schema on it.
    test::PrivateServer server{test::ServerKind::Legacy};
    test::ProgramFolder program;
};

TEST(LegacyServer, ImportsAndReportsRefusedRecordsInBothCommitModes) {
    const LegacySetup setup;
    EXPECT_EQ(
        setup.Query("SELECT TRIM(MON$AUTH_METHOD) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"),
        (std::vector<Row>{{"Legacy_Auth"}}));
    for (const char* session : {"", "COMMIT=SERVER\n"}) {
        SCOPED_TRACE(session);
        // The first pass leaves three calls and a refusal for customer 2; without clearing both
        // tables the second pass's clean run would meet them.
        test::ExecuteOnDatabase(setup.server.Dsn(), setup.server.Password(), "DELETE FROM KD_CALLS");
        test::ExecuteOnDatabase(setup.server.Dsn(), setup.server.Password(), "DELETE FROM FAIL_KD");
        setup.Settings(session);
        const ProcessResult clean = setup.Run(setup.server.Password());
        EXPECT_EQ(clean.out, "");
        EXPECT_EQ(clean.exitCode, 0);
        EXPECT_EQ(setup.Query("SELECT P1_ID FROM KD_CALLS ORDER BY SEQ"), (std::vector<Row>{{"1"}, {"2"}, {"3"}}));
        EXPECT_EQ(setup.Query("SELECT COUNT(*) FROM EINSTELLUNGEN WHERE LASTIMPORT IS NOT NULL"),
                  (std::vector<Row>{{"1"}}));

        test::ExecuteOnDatabase(setup.server.Dsn(), setup.server.Password(), "INSERT INTO FAIL_KD (ID) VALUES (2)");
        const ProcessResult refused = setup.Run(setup.server.Password());
        // Customer 2 is there from the clean run, so its vehicle still lands.
        EXPECT_EQ(refused.out, "Fehler in Kunde: 2 Meldung: Kunde 2 abgelehnt\r\n");
        EXPECT_EQ(refused.exitCode, 0);
    }
}

TEST(LegacyServer, AWrongPasswordIsRefused) {
    const LegacySetup setup;
    setup.Settings("");
    // Legacy authentication compares only the first eight characters.
    std::string wrong = setup.server.Password();
    // The result differs whatever the password starts with: a leading 'a' becomes 'b', anything
    // else becomes 'a'. The change sits in the first character, within the part that is compared.
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
    const ProcessResult r = setup.Run(wrong);
    EXPECT_EQ(r.out.rfind("ISC ERROR CODE:335544472\r\n", 0), 0u) << r.out;
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.find(wrong), std::string::npos);
    EXPECT_EQ(setup.Query("SELECT COUNT(*) FROM KD_CALLS"), (std::vector<Row>{{"0"}}));
}

}  // namespace
}  // namespace velkaro
