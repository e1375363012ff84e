// Server settings that Firebird 4 and 5 installations use, against the client
// library this build loads: the Firebird 3 client of Debian 12 has Srp256 and
// the Arc4 wire encryption, the Firebird 4 client of Debian 13 ChaCha too.
#include <gtest/gtest.h>
#include <ibase.h>

#include "tests/e2e/export_fixture.h"
#include "tests/support/private_server.h"

namespace velkaro {
namespace {

using test::ProcessResult;
using test::Row;

struct ServerSetting {
    const char* name;
    const char* configuration;
    int minimumServer;  // the series that has what the setting names
    int minimumClient;  // the first client series that attaches
};

constexpr ServerSetting kSettings[] = {
    {"Srp256 only", "AuthServer = Srp256", 3, 3},
    {"wire encryption required", "WireCrypt = Required", 3, 3},
    {"wire encryption required, ChaCha only", "WireCrypt = Required\nWireCryptPlugin = ChaCha", 4, 4},
};

constexpr char kRefusedUnencrypted[] =
    "ISC ERROR CODE:335545065\r\n"
    "\r\n"
    "ISC ERROR MESSAGE:\r\n"
    "Client attempted to attach unencrypted but wire encryption is required\r\n";

TEST(ServerSettings, WhichClientAttachesToWhichServer) {
    test::PrivateServer server;
    test::CreateSchemaDatabase(server.Dsn(), server.Password());
    test::ProgramFolder program;
    program.WriteIni(test::SettingsFor(server.Server(), server.Path()));
    program.WriteImport(test::Export(2));
    const int client = test::ClientSeries();
    int cleanRuns = 0;
    for (const ServerSetting& setting : kSettings) {
        SCOPED_TRACE(std::string(setting.name) + ", client " + std::to_string(client) + ", server " +
                     std::to_string(server.Series()));
        if (server.Series() < setting.minimumServer) {
            // Not a setting of that server: CI runs this against Firebird 4 too.
            std::cout << "[ SKIPPED  ] " << setting.name << ": needs a Firebird " << setting.minimumServer
                      << " server\n";
            continue;
        }
        server.Restart(setting.configuration);
        const ProcessResult r = program.Run({}, test::WithPassword(server.Password()));
        if (client >= setting.minimumClient) {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.exitCode, 0);
            ++cleanRuns;
        } else {
            EXPECT_EQ(r.out.substr(0, sizeof kRefusedUnencrypted - 1), kRefusedUnencrypted) << r.out;
            EXPECT_EQ(r.exitCode, 1);
        }
    }
    // Back to the defaults, so that this client can look: refused runs sent nothing.
    server.Restart("");
    EXPECT_EQ(test::QueryDatabase(server.Dsn(), server.Password(), "SELECT COUNT(*) FROM KD_CALLS"),
              (std::vector<Row>{{std::to_string(2 * cleanRuns)}}));
}

}  // namespace
}  // namespace velkaro
