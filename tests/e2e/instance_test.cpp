// Several imports of one installed program, each an instance with its own
// settings, lock and guard identity: side by side into their own databases,
// never twice at once, and never two into one database. A run's cleanup of
// dead attachments never ends a live one of another machine that shares
// host name, program path and instance.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/export_fixture.h"
#include "tests/support/server_pause.h"

namespace velkaro {
namespace {

using namespace test;
using namespace std::chrono_literals;

constexpr char kAlreadyRunning[] = "Import l\xE4uft bereits\r\n";

std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// An instance's folder beside the program's settings, as an administrator
// makes it; its export is its name's file in the working folder.
void AddInstance(const ProgramFolder& program, const std::string& name, const TestDatabase& db,
                 const std::string& server = "") {
    std::filesystem::create_directories(program.BinDir() + "/" + name);
    std::ofstream(program.BinDir() + "/" + name + "/velkaro.ini", std::ios::binary)
        << "[SERVERINFO]\nIP=" << (server.empty() ? db.Server() : server) << "\nPATH=" << db.Path()
        << "\n[IMPORT]\nDATEI=" << name << ".txt\n";
}

// A folder bound onto itself and made private: mounts on it do not spread
// to other namespaces. Undone at the end.
class PrivateMount {
public:
    explicit PrivateMount(std::string path) : path_(std::move(path)) {
        if (mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, path_.c_str(), nullptr, MS_PRIVATE, nullptr) != 0)
            throw std::runtime_error("a private mount of " + path_ + " failed (the test needs root)");
    }
    ~PrivateMount() { umount2(path_.c_str(), MNT_DETACH); }
    PrivateMount(const PrivateMount&) = delete;
    PrivateMount& operator=(const PrivateMount&) = delete;

private:
    std::string path_;
};

std::string LastImport(const TestDatabase& db) {
    const std::vector<Row> rows = db.Query("SELECT LASTIMPORT FROM EINSTELLUNGEN WHERE ID = 1");
    return rows.at(0).at(0).value_or("NULL");
}

TEST(Instance, InstancesRunSideBySideIntoTheirDatabasesAndNeverTwiceAtOnce) {
    TestDatabase nordDb;
    TestDatabase suedDb;
    TestDatabase ownDb;
    ProgramFolder program;
    AddInstance(program, "nord", nordDb);
    AddInstance(program, "sued", suedDb);
    // Another instance configured for nord's database.
    AddInstance(program, "nord-zwei", nordDb);
    program.WriteImport(Export(3), "nord.txt");
    program.WriteImport(Export(5), "sued.txt");
    program.WriteImport(Export(4), "nord-zwei.txt");
    // The installation itself, as before there were instances.
    program.WriteIni(SettingsFor(ownDb.Server(), ownDb.Path()));
    program.WriteImport(Export(2));
    nordDb.Execute("INSERT INTO KUNDEN (ID, INAS400) VALUES (999, 'J')");
    const ServerPause pause(nordDb, "KD_CALLS", "BEFORE INSERT", "NEW.P1_ID = 2");

    auto held = std::async(std::launch::async, [&] {
        return program.Run({"--instance", "nord"}, WithServerPassword());
    });
    ASSERT_TRUE(pause.WaitReached());
    // Marked by the held run: a refused run must not mark it again.
    nordDb.Execute("UPDATE KUNDEN SET INAS400 = 'J' WHERE ID = 999");

    // nord's attachment says which machine, folder and instance it is.
    const std::string machine = FirstLine("/etc/machine-id");
    EXPECT_EQ(nordDb.Query("SELECT MON$VARIABLE_VALUE FROM MON$CONTEXT_VARIABLES "
                           "WHERE MON$VARIABLE_NAME = 'VELKARO_INSTALLATION'"),
              (std::vector<Row>{{machine + ":" + program.BinDir() + ":nord"}}));

    const struct {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::string out;
    } cases[] = {
        {"another instance into another database", {"--instance", "sued"}, 0, ""},
        {"the installation itself into its database", {}, 0, ""},
        {"the same instance",
         {"-v", "--instance", "nord"},
         1,
         std::string("Velkaro Version " VELKARO_VERSION "\r\nIni oeffnen\r\n") + kAlreadyRunning},
        {"another instance into the same database", {"--instance", "nord-zwei"}, 1, kAlreadyRunning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessResult r = program.Run(c.args, WithServerPassword());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(nordDb.Query("SELECT INAS400 FROM KUNDEN WHERE ID = 999"), (std::vector<Row>{{"J"}}));
    }
    pause.Go();
    const ProcessResult nord = held.get();
    EXPECT_EQ(nord.exitCode, 0) << nord.out;
    EXPECT_EQ(nord.out, "");

    // Each database holds its own export, and each its date.
    EXPECT_EQ(CountOf(nordDb, "KD_CALLS"), "3");
    EXPECT_EQ(CountOf(suedDb, "KD_CALLS"), "5");
    EXPECT_EQ(CountOf(ownDb, "KD_CALLS"), "2");
    for (const TestDatabase* db : {&nordDb, &suedDb, &ownDb}) EXPECT_NE(LastImport(*db), "NULL");
}

TEST(Instance, EveryModeReadsTheSettingsOfItsInstance) {
    TestDatabase nordDb;
    TestDatabase suedDb;
    ProgramFolder program;
    AddInstance(program, "nord", nordDb);
    AddInstance(program, "sued", suedDb);
    // A server that --database-host names and nothing reaches.
    AddInstance(program, "ost", suedDb, "dbserver.invalid/3051");
    program.WriteImport(Export(3), "nord.txt");
    program.WriteImport(Export(3), "sued.txt");
    ASSERT_EQ(program.Run({"--instance", "nord"}, WithServerPassword()).exitCode, 0);

    const std::string bin = program.BinDir();
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string start;  // what the output begins with
    } cases[] = {
        {{"--database-host", "--instance", "nord"}, 0, "127.0.0.1\r\n"},
        {{"--instance", "ost", "--database-host"}, 0, "dbserver.invalid\r\n"},
        {{"--check", "--instance", "sued"},
         0,
         "Pr\xFC"
         "fung der Einrichtung (es wird nichts geschrieben)\r\nEinstellungen: " +
             bin + "/sued/velkaro.ini\r\n"},
        {{"--lastimport", "-w", "1", "--instance", "nord"}, 0, "VELKARO OK - last import 0 h ago"},
        {{"--lastimport", "--instance", "sued"}, 2, "VELKARO CRITICAL - no import stored yet\n"},
        // Without its folder, an instance is refused before anything is read.
        {{"--instance", "west"}, 1, "Ordner der Instanz " + bin + "/west nicht sperrbar: Datei nicht gefunden\r\n"},
        {{"--check", "--instance", "west"},
         1,
         "Pr\xFC"
         "fung der Einrichtung (es wird nichts geschrieben)\r\nEinstellungen: " +
             bin + "/west/velkaro.ini\r\n"},
        // A bad name in any mode; the monitoring check's way for it.
        {{"--instance", "../nord"},
         1,
         "Ung\xFCltiger Name der Instanz: '../nord' (a-z, 0-9 und -, h\xF6"
         "chstens 32 Zeichen, nicht mit - "
         "beginnend)\r\n"},
        {{"--check", "--instance"}, 1, "Ung\xFCltiger Name der Instanz: ''"},
        {{"--database-host", "--instance", "nord", "--instance", "sued"},
         1,
         "--instance mehr als einmal angegeben\r\n"},
        {{"--lastimport", "--instance", "Nord"}, 3, "VELKARO UNKNOWN - Ung?ltiger Name der Instanz: 'Nord'"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const ProcessResult r = program.Run(c.args, WithServerPassword());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_EQ(r.out.rfind(c.start, 0), 0u) << r.out;
    }
    EXPECT_EQ(CountOf(suedDb, "KD_CALLS"), "0");
}

// Another machine, a clone or a container with the same host name, the
// same program path and the same instance: here a mount and UTS namespace
// of its own with another folder bound at the path. Its folder lock proves
// nothing about this machine's run, so its cleanup must leave the live run
// alone, and the guard refuses it.
TEST(Instance, TheCleanupNeverEndsTheLiveRunOfAnotherMachineWithTheSameNames) {
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    for (const char* instance : {"", "nord"}) {
        SCOPED_TRACE(*instance ? instance : "the installation itself");
        TestDatabase db;
        ProgramFolder live;
        ProgramFolder clone;
        std::vector<std::string> args;
        if (*instance != '\0') {
            args = {"--instance", instance};
            AddInstance(live, instance, db);
            AddInstance(clone, instance, db);
            live.WriteImport(Export(3), std::string(instance) + ".txt");
            clone.WriteImport(Export(3), std::string(instance) + ".txt");
        } else {
            live.WriteIni(SettingsFor(db.Server(), db.Path()));
            clone.WriteIni(SettingsFor(db.Server(), db.Path()));
            live.WriteImport(Export(3));
            clone.WriteImport(Export(3));
        }
        // The live folder as a private mount of its own, so that the clone's
        // bind over it stays in the clone's namespace also where the root of
        // the file system is no mount point (a chroot), which unshare's
        // --propagation private needs.
        const PrivateMount privateFolder(live.BinDir());
        const ServerPause pause(db, "KD_CALLS", "BEFORE INSERT", "NEW.P1_ID = 2");
        auto held = std::async(std::launch::async, [&] { return live.Run(args, WithServerPassword()); });
        ASSERT_TRUE(pause.WaitReached());

        std::vector<std::string> unshare{"--mount",
                                         "--uts",
                                         "--propagation",
                                         "unchanged",
                                         "sh",
                                         "-ec",
                                         "hostname \"$1\"; mount --bind \"$2\" \"$3\"; shift 3; exec \"$@\"",
                                         "sh",
                                         host,
                                         clone.BinDir(),
                                         live.BinDir(),
                                         live.Executable(),
                                         "-v"};
        unshare.insert(unshare.end(), args.begin(), args.end());
        ProcessOptions options = WithServerPassword();
        options.timeoutSeconds = 60;
        const ProcessResult other = clone.Run(unshare, options, "unshare");
        EXPECT_EQ(other.exitCode, 1) << other.out << other.err;
        EXPECT_EQ(other.out.find("Verbindungen fr\xFCherer L\xE4ufe"), std::string::npos) << other.out;
        EXPECT_NE(other.out.find(kAlreadyRunning), std::string::npos) << other.out;

        pause.Go();
        const ProcessResult first = held.get();
        EXPECT_EQ(first.exitCode, 0) << first.out;
        EXPECT_EQ(CountOf(db, "KD_CALLS"), "3");
    }
}

}  // namespace
}  // namespace velkaro
