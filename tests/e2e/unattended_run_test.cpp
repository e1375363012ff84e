// What an unattended run must never do: end as a clean run when it did not
// import the whole file, write anywhere but its output and the database,
// or leave the password readable. Each case against a real server.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <utility>

#include "tests/e2e/export_fixture.h"
#include "tests/support/private_server.h"
#include "tests/support/server_pause.h"

namespace velkaro {
namespace {

using namespace std::chrono_literals;
// The exports, setups and process helpers of the fault tests.
using namespace test;

constexpr char kMarksDone[] = "Markierung der alten Fahrzeugdaten\r\n";

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::vector<Row> LastImport(const test::TestDatabase& db) {
    return db.Query("SELECT LASTIMPORT FROM EINSTELLUNGEN WHERE ID = 1");
}

const std::vector<Row> kNoImportDate = {{std::nullopt}};

// A program importing customers 1..customers, held by the server in the
// call of customer `heldAt` (its line printed, its call not returned).
struct HeldImport {
    HeldImport(int customers, int heldAt)
        : pause(db, "KD_CALLS", "BEFORE INSERT", "NEW.P1_ID = " + std::to_string(heldAt)) {
        program.WriteIni(SettingsFor(db.Server(), db.Path()));
        program.WriteImport(Export(customers));
    }
    test::TestDatabase db;
    test::ProgramFolder program;
    test::ServerPause pause;
};

TEST(UnattendedRun, StopSignalsEndTheRunPromptlyAndKeepWhatWasCommitted) {
    for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"},
                                       {SIGINT, "SIGINT"},
                                       {SIGHUP, "SIGHUP"},
                                       {SIGQUIT, "SIGQUIT"},
                                       {SIGUSR1, "SIGUSR1"},
                                       {SIGUSR2, "SIGUSR2"},
                                       {SIGALRM, "SIGALRM"}}) {
        SCOPED_TRACE(name);
        HeldImport run(3, 3);  // three vehicle calls, then the server holds customer 3's call
        ProcessOptions options = WithServerPassword();
        options.timeoutSeconds = 60;
        std::chrono::steady_clock::time_point sent;
        options.onOutput = [&, signal = signal](const std::string& out, pid_t child) {
            if (sent == std::chrono::steady_clock::time_point{} && Count(out, "Import Kunde:3") == 1) {
                if (!run.pause.WaitReached()) return Watch::Continue;
                sent = std::chrono::steady_clock::now();
                kill(child, signal);
            }
            return Watch::Continue;
        };
        const ProcessResult r = run.program.Run({"-v"}, options);
        const auto took = std::chrono::steady_clock::now() - sent;
        EXPECT_FALSE(r.timedOut);
        EXPECT_LT(took, 2s);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(EndsWith(r.out, "Import Fahrzeug:WVW20\r\nImport Kunde:3\r\nImport abgebrochen durch Signal " +
                                        std::string(name) + "\r\n"))
            << r.out;
        EXPECT_EQ(Count(r.out, "ISC ERROR"), 0u);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(CountOf(run.db, "KD_CALLS"), "2");
        EXPECT_EQ(CountOf(run.db, "FZG_CALLS"), "3");
        EXPECT_EQ(LastImport(run.db), kNoImportDate);
    }
}

// The abort line is the run's last, wherever in the import the signal
// comes: no line follows it, and what the database holds when it is read is
// all the run ever commits.
TEST(UnattendedRun, AfterTheAbortLineNothingIsPrintedOrCommitted) {
    const std::string abortLine = "Import abgebrochen durch Signal SIGTERM\r\n";
    for (const char* commit : {"", "COMMIT=SERVER\n"}) {
        for (const std::size_t stopAt : {1u, 5u, 40u, 200u, 700u}) {
            SCOPED_TRACE(std::string(commit) + "stopped after " + std::to_string(stopAt) + " customers");
            ImportSetup setup(1500, commit);
            ProcessOptions options = WithServerPassword();
            options.timeoutSeconds = 60;
            bool sent = false;
            std::optional<std::string> committedAtTheLine;
            options.onOutput = [&](const std::string& out, pid_t child) {
                if (!sent && Count(out, "Import Kunde:") >= stopAt) {
                    sent = true;
                    kill(child, SIGTERM);
                }
                if (!committedAtTheLine && out.find(abortLine) != std::string::npos) {
                    committedAtTheLine = CountOf(setup.db, "KD_CALLS");
                }
                return Watch::Continue;
            };
            const ProcessResult r = setup.program.Run({"-v"}, options);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(EndsWith(r.out, "\r\n" + abortLine))
                << r.out.substr(r.out.size() - std::min<std::size_t>(r.out.size(), 300));
            EXPECT_EQ(committedAtTheLine, CountOf(setup.db, "KD_CALLS"));
            EXPECT_EQ(LastImport(setup.db), kNoImportDate);
        }
    }
}

TEST(UnattendedRun, ASecondRunOfTheSameInstallationEndsBeforeItConnects) {
    // The lock must survive what editors, sed -i, configuration management
    // and package upgrades do to the settings file.
    const auto replaceByRename = [](const std::string& ini) {
        const std::string real = std::filesystem::canonical(ini).string();
        std::ifstream in(real, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(real + ".new", std::ios::binary) << bytes << "; edited\n";
        std::filesystem::rename(real + ".new", real);
    };
    const struct {
        const char* what;
        bool linked;  // the settings beside the program a link, as the package lays them out
        std::function<void(const std::string& ini)> change;
    } cases[] = {
        {"left alone", false, [](const std::string&) {}},
        {"replaced by rename", false, replaceByRename},
        {"edited in place", false,
         [](const std::string& ini) { std::ofstream(ini, std::ios::app | std::ios::binary) << "; edited\n"; }},
        {"reached through a link, its file replaced", true, replaceByRename},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeldImport first(1, 1);
        const std::string ini = first.program.BinDir() + "/velkaro.ini";
        if (c.linked) {
            const std::string etc = first.program.Root().File("etc.ini");
            std::filesystem::rename(ini, etc);
            std::filesystem::create_symlink(etc, ini);
        }
        first.db.Execute("INSERT INTO KUNDEN (ID, NAME1, INAS400) VALUES (999, 'Alt', 'J')");
        std::promise<pid_t> waiting;
        ProcessOptions options = WithServerPassword();
        options.timeoutSeconds = 60;
        options.onOutput = [&waiting, told = false](const std::string& out, pid_t child) mutable {
            if (!told && out.find(kMarksDone) != std::string::npos) {
                told = true;
                waiting.set_value(child);
            }
            return Watch::Continue;
        };
        auto firstRun = std::async(std::launch::async, [&] { return first.program.Run({"-v"}, options); });
        auto marked = waiting.get_future();
        ASSERT_EQ(marked.wait_for(30s), std::future_status::ready);
        const pid_t firstPid = marked.get();
        // The first run has marked everything and waits for the server.
        first.db.Execute("UPDATE KUNDEN SET INAS400 = 'J' WHERE ID = 999");
        c.change(ini);

        const ProcessResult second = first.program.Run({"-v"}, WithServerPassword());
        EXPECT_EQ(second.exitCode, 1);
        EXPECT_EQ(second.out, "Velkaro Version 1.0.0.6\r\nIni oeffnen\r\nImport l\xE4uft bereits\r\n");
        EXPECT_EQ(first.db.Query("SELECT INAS400 FROM KUNDEN WHERE ID = 999"), (std::vector<Row>{{"J"}}));

        kill(firstPid, SIGTERM);
        EXPECT_EQ(firstRun.get().exitCode, 1);
        first.pause.Go();
        // Once the first has ended, the next run goes ahead.
        first.program.WriteImport(Export(1));
        std::filesystem::remove(ini);
        first.program.WriteIni(SettingsFor(first.db.Server(), first.db.Path()));
        const ProcessResult later = first.program.Run({}, WithServerPassword());
        EXPECT_EQ(later.exitCode, 0) << later.out;
    }
}

// A stop signal ends the run within two seconds whatever its output does:
// here a pipe that nobody reads, full, so that every write blocks.
TEST(UnattendedRun, AStopSignalEndsARunWhoseOutputIsAFullPipe) {
    ImportSetup setup(5000);
    const std::string fifo = setup.program.Root().File("out.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opened for reading and never read.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ProcessOptions options = WithServerPassword();
    options.timeoutSeconds = 60;
    auto run = std::async(std::launch::async, [&] {
        return RunProcess({"sh", "-c", "exec \"$0\" -v > \"$1\"", setup.program.Executable(), fifo}, [&] {
            ProcessOptions o = options;
            o.workingDirectory = setup.program.WorkDir();
            o.environment.push_back({"LC_TIME", "de_DE.UTF-8"});
            return o;
        }());
    });
    // The pipe holds 64 KiB, a few thousand progress lines; then the run blocks.
    std::string calls = CountOf(setup.db, "KD_CALLS");
    for (int i = 0; i < 60; ++i) {
        std::this_thread::sleep_for(500ms);
        const std::string now = CountOf(setup.db, "KD_CALLS");
        if (now == calls && now != "0") break;
        calls = now;
    }
    ASSERT_NE(calls, "0");
    ASSERT_NE(calls, "5000") << "the run did not block on its output";
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(RunProcess({"pkill", "-TERM", "-f", "^" + setup.program.Executable() + " -v$"}).exitCode, 0);
    const ProcessResult r = run.get();
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 2500ms);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1);
    close(reader);
    EXPECT_EQ(LastImport(setup.db), kNoImportDate);
}

TEST(UnattendedRun, AClosedStandardOutputNeverReachesTheDatabaseConnection) {
    ImportSetup setup(3);
    setup.db.Execute("INSERT INTO FAIL_KD (ID) VALUES (2)");
    ProcessOptions options = WithServerPassword();
    options.stdoutMode = test::StdoutMode::Closed;
    const ProcessResult r = setup.program.Run({}, options);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "velkaro: E/A-Fehler 105\n");
    // Customer 1 went in; the refusal of customer 2 could not be reported, so the run ended there.
    EXPECT_EQ(setup.db.Query("SELECT P1_ID FROM KD_CALLS ORDER BY SEQ"), (std::vector<Row>{{"1"}}));

    // A clean run prints nothing, so a closed output does not matter to it.
    setup.db.Execute("DELETE FROM FAIL_KD");
    const ProcessResult clean = setup.program.Run({}, options);
    EXPECT_EQ(clean.exitCode, 0) << clean.err;
    EXPECT_EQ(clean.err, "");
}

// A run that cannot take its lock (here: the service user may pass through
// the program's folder but not read it) could overlap with the next run:
// it ends before anything is marked.
TEST(UnattendedRun, ARunWithoutItsLockEndsBeforeTheMarking) {
    ImportSetup setup(2);
    setup.db.Execute("INSERT INTO KUNDEN (ID, INAS400) VALUES (99, 'J')");
    for (const auto& dir : {setup.program.Root().Path(), setup.program.WorkDir()}) {
        std::filesystem::permissions(dir, std::filesystem::perms(0755));
    }
    std::filesystem::permissions(setup.program.BinDir(), std::filesystem::perms(0711));
    const ProcessResult r =
        setup.program.Run({"--reuid=65534", "--regid=65534", "--clear-groups", setup.program.Executable()},
                          WithServerPassword(), "setpriv");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "Programmordner " + setup.program.BinDir() + " nicht sperrbar: Dateizugriff verweigert\r\n");
    EXPECT_EQ(setup.db.Query("SELECT INAS400 FROM KUNDEN"), (std::vector<Row>{{"J"}}));
    EXPECT_EQ(CountOf(setup.db, "KD_CALLS"), "0");
}

// Threads refused by the user's process limit, wherever the first refusal
// comes (the signal watch, the call timeout's watchdog, the client
// library's own thread at the attach, whose text follows), end the run with
// the one German message first, before anything is marked.
TEST(UnattendedRun, ThreadsRefusedByTheProcessLimitGiveTheirOwnMessage) {
    ImportSetup setup(2);
    setup.db.Execute("INSERT INTO KUNDEN (ID, INAS400) VALUES (99, 'J')");
    for (const auto& dir : {setup.program.Root().Path(), setup.program.BinDir(), setup.program.WorkDir()}) {
        std::filesystem::permissions(dir, std::filesystem::perms(0755));
    }
    const std::string message = "Kein Thread m\xF6glich: Prozessgrenze erreicht (ulimit -u, TasksMax)\r\n";
    // The limit counts every process of the user, so the run gets a user of
    // its own: another test's run as nobody, or a container's service, would
    // make even the program's start fail.
    const std::string user = std::to_string(61000 + getpid() % 3000);
    // LeakSanitizer's check at the end needs a process of its own, which the
    // limit refuses too.
    ProcessOptions options = WithServerPassword();
    options.environment.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
    for (const char* limit : {"--nproc=1", "--nproc=2", "--nproc=3"}) {
        SCOPED_TRACE(limit);
        const ProcessResult r = setup.program.Run(
            {limit, "setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups", setup.program.Executable()},
            options, "prlimit");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out.rfind(message, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(setup.db.Query("SELECT INAS400 FROM KUNDEN"), (std::vector<Row>{{"J"}}));
    }
}

// Nothing but a regular file is an export: a FIFO (which any writer of the
// export folder can make, and whose open would wait for a writer for ever,
// holding the run's lock), a device or a socket ends the run at once,
// before anything is marked.
TEST(UnattendedRun, AnExportThatIsNoRegularFileEndsTheRunAtOnce) {
    ImportSetup setup(1);
    setup.db.Execute("INSERT INTO KUNDEN (ID, INAS400) VALUES (99, 'J')");
    const std::string fifo = setup.program.WorkDir() + "/export.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = setup.program.WorkDir() + "/export.socket";
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero"), socketPath}) {
        SCOPED_TRACE(path);
        setup.program.WriteIni("[SERVERINFO]\nIP=" + setup.db.Server() + "\nPATH=" + setup.db.Path() +
                               "\n[IMPORT]\nDATEI=" + path + "\n");
        ProcessOptions options = WithServerPassword();
        options.timeoutSeconds = 20;
        const ProcessResult r = setup.program.Run({}, options);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "Importdatei ist keine regul\xE4re Datei\r\n");
        EXPECT_EQ(setup.db.Query("SELECT INAS400 FROM KUNDEN"), (std::vector<Row>{{"J"}}));
    }
    close(listener);
}

TEST(UnattendedRun, ProcessIsNotDumpable) {
    HeldImport run(1, 1);
    for (const auto& dir : {run.program.Root().Path(), run.program.BinDir(), run.program.WorkDir()}) {
        std::filesystem::permissions(dir, std::filesystem::perms(0755));
    }
    const std::vector<std::string> asNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    ProcessOptions options = WithServerPassword();
    options.timeoutSeconds = 60;
    ProcessResult readByOther;
    ProcessResult readOwn;
    options.onOutput = [&](const std::string& out, pid_t child) {
        if (readByOther.exitCode == -1 && out.find(kMarksDone) != std::string::npos) {
            std::vector<std::string> cat = asNobody;
            cat.insert(cat.end(), {"cat", "/proc/" + std::to_string(child) + "/environ"});
            readByOther = test::RunProcess(cat);
            // Any other process of that user can read its own environment.
            std::vector<std::string> own = asNobody;
            own.insert(own.end(), {"sh", "-c", "cat /proc/$$/environ >/dev/null"});
            readOwn = test::RunProcess(own);
            kill(child, SIGTERM);
        }
        return Watch::Continue;
    };
    std::vector<std::string> args(asNobody.begin() + 1, asNobody.end());
    args.insert(args.end(), {run.program.Executable(), "-v"});
    const ProcessResult r = run.program.Run(args, options, asNobody.front());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_EQ(readOwn.exitCode, 0) << readOwn.err;
    EXPECT_NE(readByOther.exitCode, 0);
    EXPECT_NE(readByOther.err.find("Permission denied"), std::string::npos) << readByOther.err;
    EXPECT_EQ(readByOther.out.find("ISC_PASSWORD"), std::string::npos);
}

// Each line padded to about 1 KB by a column the import ignores, so that
// the reader's first block holds only a thousand lines; the padding stands
// before the vehicle's model, so that a line cut in it lacks its vehicle data.
std::string PaddedExport(int customers) {
    std::string text = Export(customers);
    const std::string padding = ";" + std::string(900, 'p') + ";Golf;";
    for (std::size_t at = text.find(";Golf;"); at != std::string::npos; at = text.find(";Golf;", at + padding.size())) {
        text.replace(at, 6, padding);
    }
    return text.replace(text.find("MODELLBEZ"), 9, "PAD;MODELLBEZ");
}

// The same export with other customers (numbers from 5001 on), as a later
// export of the dealer system would be.
std::string OtherCustomers(int customers) {
    std::string text = PaddedExport(customers);
    for (std::size_t at = text.find("\r\n"); at != std::string::npos && at + 2 < text.size();
         at = text.find("\r\n", at + 2)) {
        text.insert(at + 2, "50");
    }
    return text;
}

TEST(UnattendedRun, AnExportThatChangesWhileItIsReadEndsTheRunWithoutImportDate) {
    const auto rewrite = [](const std::string& end) {
        return [end](const std::string& path) {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << OtherCustomers(3000) << end;
        };
    };
    const struct {
        const char* what;
        int customers;
        const char* end;  // after the last line
        std::function<void(const std::string& path)> change;
    } cases[] = {
        {"cut to half", 2000, "",
         [](const std::string& path) { std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2); }},
        {"appended to", 200, "",
         [](const std::string& path) { std::ofstream(path, std::ios::app | std::ios::binary) << "99999;Neu\r\n"; }},
        {"rewritten in place", 3000, "", rewrite("")},
        // The end mark ends the data before a read meets the end of the file.
        {"rewritten in place, ending in the end mark", 3000, "\x1A", rewrite("\x1A")},
        {"appended to behind the end mark", 200, "\x1A",
         [](const std::string& path) { std::ofstream(path, std::ios::app | std::ios::binary) << "99999;Neu\r\n"; }},
        // What touch -r can restore does not hide a rewrite: ctime tells.
        {"rewritten in place, its size and modification time restored", 3000, "",
         [](const std::string& path) {
             struct stat before {};
             ASSERT_EQ(stat(path.c_str(), &before), 0);
             {
                 std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
                 file.seekp(static_cast<std::streamoff>(before.st_size) - 40);
                 file << "X";
             }
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImportSetup setup(0);
        const std::string path = setup.program.WriteImport(PaddedExport(c.customers) + c.end);
        ProcessOptions options = WithServerPassword();
        bool changed = false;
        options.onOutput = [&](const std::string& out, pid_t) {
            if (!changed && Count(out, "Import Kunde:") >= 100) {
                c.change(path);
                changed = true;
            }
            return Watch::Continue;
        };
        const ProcessResult r = setup.program.Run({"-v"}, options);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(EndsWith(r.out, "\r\nImportdatei w\xE4hrend des Imports ge\xE4ndert\r\n"))
            << r.out.substr(r.out.size() - 300);
        EXPECT_EQ(r.out.find("Kunde: "), std::string::npos);  // no summary
        EXPECT_EQ(LastImport(setup.db), kNoImportDate);
        // The line the export was cut in is not imported as a record.
        EXPECT_EQ(setup.db.Query("SELECT COUNT(*) FROM FZG_CALLS WHERE P7_TYPBEZ IS DISTINCT FROM 'Golf' "
                                 "OR P9_ZULDAT IS DISTINCT FROM DATE '2019-12-24'"),
                  (std::vector<Row>{{"0"}}));
    }
}

TEST(UnattendedRun, AnExportRenamedIntoPlaceDuringTheMarkingLeavesTheRunItsFile) {
    ImportSetup setup(0);
    const std::string path = setup.program.WriteImport(Export(3));
    const timespec written[2] = {{1719837296, 789000000}, {1719837296, 789000000}};  // 2024-07-01 14:34:56.789 CEST
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), written, 0), 0);
    const std::string next = setup.program.WriteImport(OtherCustomers(5), "next.txt");
    ProcessOptions options = WithServerPassword();
    options.onOutput = [&, renamed = false](const std::string& out, pid_t) mutable {
        if (!renamed && out.find("Markierung der alten Kundendaten") != std::string::npos) {
            std::filesystem::rename(next, path);  // as README advises the dealer system to do
            renamed = true;
        }
        return Watch::Continue;
    };
    const ProcessResult r = setup.program.Run({"-v"}, options);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(EndsWith(r.out, "Kunde: 3 Fahrzeuge: 5 Fehler: 0\r\n")) << r.out;
    EXPECT_EQ(setup.db.Query("SELECT LIST(P1_ID) FROM (SELECT P1_ID FROM KD_CALLS ORDER BY SEQ)"),
              (std::vector<Row>{{"1,2,3"}}));
    EXPECT_EQ(setup.db.Query("SELECT CAST(LASTIMPORT AS VARCHAR(24)) FROM EINSTELLUNGEN WHERE ID = 1"),
              (std::vector<Row>{{"2024-07-01 14:34:56.7890"}}));
}

// A server that stops answering (here: its process stopped) holds no call
// for longer than TIMEOUT, the attach included; a batch's calls no more
// than single ones.
TEST(UnattendedRun, AServerThatStopsAnsweringEndsTheRunAfterTheTimeout) {
    test::PrivateServer server;
    test::CreateSchemaDatabase(server.Dsn(), server.Password());
    std::ifstream pidFile(server.Folder() + "/server.pid");
    pid_t serverPid = 0;
    pidFile >> serverPid;
    ASSERT_GT(serverPid, 0);
    test::ProgramFolder program;
    for (const auto& [mode, frozenAfter] : {std::pair{"CLIENT", 0}, {"CLIENT", 100}, {"BATCH", 0}, {"BATCH", 100}}) {
        // frozenAfter: customers shown as sent before the server stops
        SCOPED_TRACE(std::string(mode) + ", " + std::to_string(frozenAfter));
        // A batch of n calls may take n times TIMEOUT: small ones here.
        const bool batch = std::string(mode) == "BATCH";
        program.WriteImport(batch ? test::SmallGroupsExport(3000) : Export(3000));
        program.WriteIni(
            test::SettingsFor(server.Server(), server.Path(), std::string("TIMEOUT = \"2\"\nCOMMIT=") + mode + "\n"));
        ProcessOptions options = test::WithPassword(server.Password());
        options.timeoutSeconds = 60;
        std::chrono::steady_clock::time_point frozen;
        if (frozenAfter == 0) {
            kill(serverPid, SIGSTOP);
            frozen = std::chrono::steady_clock::now();
        }
        options.onOutput = [&, frozenAfter = frozenAfter](const std::string& out, pid_t) {
            if (frozenAfter > 0 && frozen == std::chrono::steady_clock::time_point{} &&
                Count(out, "Import Kunde:") >= static_cast<std::size_t>(frozenAfter)) {
                kill(serverPid, SIGSTOP);
                frozen = std::chrono::steady_clock::now();
            }
            return Watch::Continue;
        };
        const ProcessResult r = program.Run({"-v"}, options);
        const auto took = std::chrono::steady_clock::now() - frozen;
        kill(serverPid, SIGCONT);
        EXPECT_FALSE(r.timedOut);
        // The bound counts from the call's start, which may precede the
        // freeze by what a loaded machine takes to show the output; an
        // attach begins after it.
        EXPECT_LT(took, 8s);
        if (frozenAfter == 0) {
            EXPECT_GE(took, 2s);
        }
        EXPECT_EQ(r.exitCode, 1);
        if (batch && frozenAfter > 0) {
            // The bound of the batch in flight: 2 seconds a call.
            const std::size_t last = r.out.rfind("\r\nKeine Antwort vom Datenbankserver seit ");
            ASSERT_NE(last, std::string::npos) << r.out;
            const std::string line = r.out.substr(last + 2);
            EXPECT_TRUE(line == "Keine Antwort vom Datenbankserver seit 2 Sekunden\r\n" ||
                        line ==
                            "Keine Antwort vom Datenbankserver seit 4 Sekunden (Stapel von 2 Aufrufen, je 2 "
                            "Sekunden)\r\n")
                << line;
        } else {
            EXPECT_TRUE(EndsWith(r.out, "\r\nKeine Antwort vom Datenbankserver seit 2 Sekunden\r\n")) << r.out;
        }
        EXPECT_EQ(Count(r.out, "Keine Antwort"), 1u);
        const auto lastImport =
            test::QueryDatabase(server.Dsn(), server.Password(), "SELECT LASTIMPORT FROM EINSTELLUNGEN WHERE ID = 1");
        EXPECT_EQ(lastImport, kNoImportDate);
        if (frozenAfter == 0) {
            EXPECT_EQ(test::QueryDatabase(server.Dsn(), server.Password(), "SELECT COUNT(*) FROM KD_CALLS"),
                      (std::vector<Row>{{"0"}}));
        }
        test::ExecuteOnDatabase(server.Dsn(), server.Password(), "DELETE FROM KD_CALLS");
    }
}

// TIMEOUT counts time in which velkaro could have heard the server: the
// program itself stopped for twice TIMEOUT, three times in one run, while
// the server answers at once, completes.
TEST(UnattendedRun, AFrozenClientIsNoSilentServer) {
    for (const char* mode : {"CLIENT", "BATCH"}) {
        SCOPED_TRACE(mode);
        ImportSetup setup(1500, std::string("TIMEOUT=2\nCOMMIT=") + mode + "\n");
        ProcessOptions options = WithServerPassword();
        // Only the harness's guard: a whole import beside the heavy batch
        // tests of a loaded machine took more than 120 s.
        options.timeoutSeconds = 500;
        // Frozen longer than TIMEOUT three times: once while the first calls
        // are on their way, twice among the customers. A loop, not one freeze
        // a chunk of output: under BATCH a group's lines come at once, and on
        // a loaded machine so may CLIENT's.
        const std::pair<const char*, std::size_t> freezes[] = {
            {"Markierung der alten Fahrzeugdaten", 1}, {"Import Kunde:", 200}, {"Import Kunde:", 1000}};
        int frozen = 0;
        options.onOutput = [&](const std::string& out, pid_t child) {
            while (frozen < 3 && Count(out, freezes[frozen].first) >= freezes[frozen].second) {
                ++frozen;
                kill(child, SIGSTOP);
                std::this_thread::sleep_for(4s);
                kill(child, SIGCONT);
            }
            return Watch::Continue;
        };
        const ProcessResult r = setup.program.Run({"-v"}, options);
        EXPECT_EQ(frozen, 3);
        EXPECT_EQ(r.exitCode, 0) << r.out.substr(r.out.size() > 300 ? r.out.size() - 300 : 0);
        EXPECT_EQ(Count(r.out, "Keine Antwort"), 0u);
        EXPECT_EQ(CountOf(setup.db, "KUNDEN"), "1500");
        EXPECT_NE(LastImport(setup.db), kNoImportDate);
    }
}

// A tmpfs of a few megabytes, unmounted lazily so that the server may still
// hold the database when it goes.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& path, const char* size) : path_(path) {
        std::filesystem::create_directories(path_);
        const std::string options = std::string("size=") + size + ",mode=0777";
        if (mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            throw std::runtime_error("mount tmpfs on " + path_ + " failed (the test needs root)");
        }
    }
    ~SmallFileSystem() { umount2(path_.c_str(), MNT_DETACH); }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

private:
    std::string path_;
};

void ExpectADiskThatFillsUpEndsTheRunOnce(const char* mode);

// Under BATCH too, where refused customers stand in the same batches: the
// failure's block carries the failure's text alone.
TEST(UnattendedRun, ADatabaseDiskThatFillsUpEndsTheRunOnce) {
    for (const char* mode : {"CLIENT", "BATCH"}) {
        SCOPED_TRACE(mode);
        ExpectADiskThatFillsUpEndsTheRunOnce(mode);
    }
}

void ExpectADiskThatFillsUpEndsTheRunOnce(const char* mode) {
    test::PrivateServer server;
    const SmallFileSystem small(server.Folder() + "/small", "3m");
    const std::string path = server.Folder() + "/small/full.fdb";
    test::CreateSchemaDatabase(server.Server() + ":" + path, server.Password());
    test::ExecuteOnDatabase(server.Server() + ":" + path, server.Password(),
                            "INSERT INTO FAIL_KD (ID, MELDUNG) VALUES (3, 'Kunde drei gesperrt')");
    test::ProgramFolder program;
    program.WriteIni(SettingsFor(server.Server(), path, std::string("COMMIT=") + mode + "\n"));
    program.WriteImport(Export(6000));
    ProcessOptions options = WithPassword(server.Password());
    options.timeoutSeconds = 180;
    const ProcessResult r = program.Run({}, options);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1);
    // One failure block for the whole database, not one per record left,
    // beside those of customer 3's vehicles where their group was committed
    // before the disk filled.
    EXPECT_EQ(Count(r.out, "ISC ERROR CODE:") - Count(r.out, "Fehler in Fzg: 3 Meldung: ISC ERROR CODE:"), 1u)
        << r.out.substr(0, 3000);
    // The server reports the write error or, where the disk fills in other
    // writes (Firebird 4), ends the attachment, its log holding the write
    // error: one failure of the whole database either way. The private
    // server is the client's release's, whatever the shared one is.
    const bool reported = r.out.find("No space left on device") != std::string::npos;
    const bool dropped = r.out.find("Error reading data from the connection") != std::string::npos;
    EXPECT_TRUE(reported || dropped) << r.out.substr(0, 3000);
    // The failure's block is the last, and holds its own text alone.
    const std::size_t block = r.out.rfind("ISC ERROR CODE:");
    ASSERT_NE(block, std::string::npos) << r.out.substr(0, 3000);
    EXPECT_NE(r.out.rfind("Meldung: ", block) + 9, block) << r.out.substr(0, 3000);
    EXPECT_EQ(r.out.find("Kunde drei gesperrt", block), std::string::npos) << r.out.substr(block);
    EXPECT_EQ(r.out.find("Fehler in Kunde:", block), std::string::npos) << r.out.substr(block);
    EXPECT_EQ(r.out.find("Fehler in Fzg:", block), std::string::npos) << r.out.substr(block);
}

TEST(UnattendedRun, AServerTextOfSeveralLinesKeepsTheConsolesLineEnds) {
    test::TestDatabase db;
    db.Execute("ALTER TABLE FZG ADD CONSTRAINT CHK_FZG_KENNZ CHECK (KENNZ IS DISTINCT FROM 'GESPERRT')");
    test::ProgramFolder program;
    program.WriteIni(SettingsFor(db.Server(), db.Path()));
    program.WriteImport(std::string(kHeader) + "1;Kunde;;;;;;;;;;;WVW1;Golf;1;GESPERRT;1.1.2020\r\n");
    const ProcessResult r = program.Run({}, WithServerPassword());
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.out.rfind("Fehler in Fzg: 1 Meldung: ISC ERROR CODE:", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\r\nAt procedure 'INSERT_FZG'"), std::string::npos) << r.out;
    for (std::size_t at = r.out.find('\n'); at != std::string::npos; at = r.out.find('\n', at + 1)) {
        EXPECT_EQ(r.out[at - 1], '\r') << "a bare LF at " << at << " in " << r.out;
    }
}

TEST(UnattendedRun, DatesUnderTheLocalesThatSchedulersGive) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::optional<std::string>>> environment;
        const char* date;
    } cases[] = {
        // A LANG that names a missing locale must not take a good LC_TIME with it.
        {"broken LANG, en_US time", {{"LANG", "xx_XX.UTF-8"}, {"LC_TIME", "en_US.UTF-8"}}, "12/24/2019"},
        {"broken LANG, de_DE time", {{"LANG", "xx_XX.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}}, "24.12.2019"},
        {"nothing chosen", {{"LC_TIME", std::nullopt}}, "24.12.2019"},
        {"C.UTF-8", {{"LC_TIME", "C.UTF-8"}}, "24.12.2019"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestDatabase db;
        test::ProgramFolder program;
        program.WriteIni(SettingsFor(db.Server(), db.Path()));
        program.WriteImport(std::string(kHeader) + "1;Kunde;;;;;;;;;;;WVW1;Golf;1;;" + c.date + "\r\n");
        ProcessOptions options = WithServerPassword();
        options.environment.insert(options.environment.end(), c.environment.begin(), c.environment.end());
        const ProcessResult r = program.Run({}, options);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(db.Query("SELECT CAST(P9_ZULDAT AS VARCHAR(10)) FROM FZG_CALLS"), (std::vector<Row>{{"2019-12-24"}}));
    }
}

}  // namespace
}  // namespace velkaro
