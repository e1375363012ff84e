/*
 * Runs the whole program in process with --database-host and checks its exit code and its single
 * line of output. Each case gets a fresh folder, and the settings file is found there beside the
 * executable path given in the environment.
 */
#include "app/database_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "app/run.h"
#include "tests/support/recording_console.h"
#include "tests/support/temp_dir.h"

namespace velkaro {
namespace {

using ::testing::ElementsAre;

// The settings file as a run reads it, and nothing is contacted.
TEST(DatabaseHost, TheServerOfTheSettingsOrLocalhost) {
    struct Case {
        // Without a value no settings file is written; the run still succeeds and prints
        // localhost, as it does for an empty IP.
        std::optional<std::string> ini;
        int exitCode;
        std::u16string line;
    };
    const Case cases[] = {
        {"[serverinfo]\nip = \"dbhost/3051\"\npath=/srv/k.fdb\n", 0, u"dbhost"},
        {"[SERVERINFO]\nIP=\nPATH=/srv/k.fdb\n", 0, u"localhost"},
        {std::nullopt, 0, u"localhost"},
        {"[SERVERINFO]\nIP=dbhost\nCOMMIT=SOMETIMES\n", 1, u"Ungültiger Wert für COMMIT: 'SOMETIMES'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini.value_or("(no settings)"));
        const test::TempDir dir;
        if (c.ini) dir.Write("velkaro.ini", *c.ini);
        test::RecordingConsole console;
        RunEnvironment env;
        env.arguments = {"--database-host"};
        env.console = &console;
        env.executablePath = dir.File("velkaro");
        EXPECT_EQ(velkaro::Run(env), c.exitCode);
        // Exactly one line is expected, the failure text included.
        EXPECT_THAT(console.lines, ElementsAre(c.line));
    }
}

}  // namespace
}  // namespace velkaro
