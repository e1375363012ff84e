// Faults an unattended import must survive: a killed process, a server that
// goes away, an output that is closed, huge files and random bytes.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "importpass/batched_calls.h"
#include "tests/e2e/export_fixture.h"
#include "tests/e2e/program_fixture.h"
#include "tests/support/private_server.h"
#include "tests/support/test_database.h"

namespace velkaro {
namespace {

// The exports, setups and process helpers of the fault tests.
using namespace test;

constexpr char kCustomerTable[] = "SELECT ID, NAME1, STRASSE, ORT, TEL1, SUCH, INAS400 FROM KUNDEN ORDER BY ID";
constexpr char kVehicleTable[] =
    "SELECT KDID, FZID, FGSTT1, FGSTT2, ZULDAT, KM, KENNZ, INAS400 FROM FZG ORDER BY KDID, FZID, FGSTT1, FGSTT2";

// With the client's commits and with the server's: every call announced
// before the kill is visible from a new connection.
class KilledMidImport : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(CommitModes, KilledMidImport, ::testing::Values("CLIENT", "SERVER", "BATCH"));

TEST_P(KilledMidImport, KeepsEveryCallAndASecondRunCompletes) {
    const std::string session = std::string("COMMIT=") + GetParam() + "\n";
    ImportSetup setup(1500, session);
    const test::TestDatabase& db = setup.db;
    test::ProgramFolder& program = setup.program;
    ProcessOptions options = WithServerPassword();
    // Somewhere among the 2,250 vehicles, another point each run.
    const auto killAt = static_cast<std::size_t>(50 + std::random_device{}() % 1500);
    SCOPED_TRACE("killed after vehicle " + std::to_string(killAt));
    options.onOutput = [killAt](const std::string& out, pid_t child) {
        if (Count(out, "Import Fahrzeug:") >= killAt) kill(child, SIGKILL);
        return Watch::Continue;
    };
    const ProcessResult killed = program.Run({"-v"}, options);
    ASSERT_EQ(killed.exitCode, 128 + SIGKILL);
    const auto announced = static_cast<long>(Count(killed.out, "Import Fahrzeug:"));
    const long recorded = std::stol(CountOf(db, "FZG_CALLS"));
    if (std::string(GetParam()) == "BATCH" && test::BatchesAvailable()) {
        // A group's lines are printed after its commit: every printed call is
        // committed, and at most the group being printed beyond them.
        EXPECT_GE(recorded, announced);
        EXPECT_LE(recorded, announced + static_cast<long>(kMaxGroupLines));
    } else {
        // Every call announced before the kill is committed, but perhaps the last.
        EXPECT_GE(recorded, announced - 1);
        EXPECT_LE(recorded, announced);
    }

    const ProcessResult again = program.Run({}, WithServerPassword());
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, "");

    test::TestDatabase reference;
    program.WriteIni(SettingsFor(reference.Server(), reference.Path(), session));
    ASSERT_EQ(program.Run({}, WithServerPassword()).exitCode, 0);
    EXPECT_EQ(db.Query(kCustomerTable), reference.Query(kCustomerTable));
    EXPECT_EQ(db.Query(kVehicleTable), reference.Query(kVehicleTable));
}

TEST(Faults, ClosedOutputEndsTheRunAndKeepsWhatWasCommitted) {
    ImportSetup setup(1000);
    const test::TestDatabase& db = setup.db;
    test::ProgramFolder& program = setup.program;
    ProcessOptions options = WithServerPassword();
    std::size_t seen = 0;
    options.onOutput = [&seen](const std::string& out, pid_t) {
        seen = Count(out, "Import Kunde:");
        return seen >= 100 ? Watch::CloseStdout : Watch::Continue;
    };
    const ProcessResult r = program.Run({"-v"}, options);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("E/A-Fehler 32"), std::string::npos) << r.err;
    EXPECT_GE(std::stoul(CountOf(db, "KD_CALLS")), seen - 1);
    EXPECT_LT(std::stoul(CountOf(db, "KD_CALLS")), 1000u);
}

TEST(Faults, ServerStoppedMidImportEndsTheRunSoonAndKeepsCommittedRecords) {
    test::PrivateServer server;
    test::CreateSchemaDatabase(server.Server() + ":" + server.Path(), server.Password());
    test::ProgramFolder program;
    program.WriteIni(SettingsFor(server.Server(), server.Path()));
    program.WriteImport(Export(3000));
    ProcessOptions options = WithPassword(server.Password());
    options.timeoutSeconds = 120;
    std::size_t announced = 0;
    options.onOutput = [&](const std::string& out, pid_t) {
        if (announced == 0 && Count(out, "Import Kunde:") >= 200) {
            announced = Count(out, "Import Kunde:");
            server.Stop();
        }
        return Watch::Continue;
    };
    const ProcessResult r = program.Run({"-v"}, options);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("ISC ERROR CODE:"), std::string::npos);
    // The loss ends the run at once, not as one record error per line left.
    EXPECT_LE(Count(r.out, "ISC ERROR CODE:"), 2u) << r.out.substr(r.out.size() - 2000);

    server.Start();
    const auto rows =
        test::QueryDatabase(server.Server() + ":" + server.Path(), server.Password(), "SELECT COUNT(*) FROM KD_CALLS");
    EXPECT_GE(std::stoul(*rows.at(0).at(0)), announced - 1);
}

// AddressSanitizer keeps freed memory in quarantine (256 MB by default),
// which a long line's growth would fill; its own peak is not the program's.
ProcessOptions LowQuarantine() {
    ProcessOptions options = WithServerPassword();
    options.environment.emplace_back("ASAN_OPTIONS", "quarantine_size_mb=1");
    return options;
}

// What reading up to the longest line may take: the line in UTF-16 and its
// growth. The sanitizers' allocator keeps far more (about 240 MB measured);
// the 200 MB line read whole would still need more than 400 MB.
constexpr long kLineMemoryBoundKb = VELKARO_SANITIZED ? 320 * 1024 : 64 * 1024;

TEST(Faults, HugeFilesCompleteWithFlatMemory) {
    test::TestDatabase db;
    test::ProgramFolder program;
    program.WriteIni(SettingsFor(db.Server(), db.Path()));
    // Lines with customer number 0 are read, split and bound but call nothing.
    const auto write = [&](std::size_t lines) {
        std::ofstream out(program.WorkDir() + "/import.txt", std::ios::binary | std::ios::trunc);
        out << kHeader;
        const std::string skipped =
            "0;Name;Zusatz;Strasse 1;12345;Ort;D;1;2;3;4;a@b.de;WVWZZZ1JZXW000001;Golf;1.000;M-A 1;1.1.2020\r\n";
        for (std::size_t i = 1; i <= lines; ++i) {
            if (i % 1000 == 0) {
                out << i / 1000 << ";Kunde;;;;;;;;;;;VIN" << i << ";;;;\r\n";
            } else {
                out << skipped;
            }
        }
    };
    write(1000);
    const ProcessResult small = program.Run({}, WithServerPassword());
    ASSERT_EQ(small.exitCode, 0) << small.out;
    write(1000000);
    const ProcessResult large = program.Run({}, WithServerPassword());
    ASSERT_EQ(large.exitCode, 0) << large.out;
    EXPECT_EQ(CountOf(db, "FZG_CALLS"), "1001");
    EXPECT_LT(large.peakRssKb - small.peakRssKb, 2048) << small.peakRssKb << " KiB, then " << large.peakRssKb << " KiB";

    // A line up to the bound is read whole, its name cut to the parameter's
    // length; one beyond it (or a file without line ends) ends the run
    // before it can take the machine's memory.
    struct WideLine {
        std::size_t nameBytes;
        const char* out;
        int exitCode;
    };
    const std::string vinPart = ";;;;;;;;;;;VIN77;;;;";
    const std::size_t fixedBytes = std::string("777777;").size() + vinPart.size();
    for (const WideLine& wideLine : {WideLine{(4u << 20) - fixedBytes, "", 0},
                                     WideLine{(4u << 20) - fixedBytes + 1, "Fehler in der Importdatei!\r\n", 1},
                                     WideLine{200u << 20, "Fehler in der Importdatei!\r\n", 1}}) {
        SCOPED_TRACE(wideLine.nameBytes);
        db.Execute("DELETE FROM KD_CALLS");
        {
            std::ofstream out(program.WorkDir() + "/import.txt", std::ios::binary | std::ios::trunc);
            out << kHeader << "777777;" << std::string(wideLine.nameBytes, 'x') << vinPart << "\r\n";
        }
        const ProcessResult wide = program.Run({}, LowQuarantine());
        EXPECT_EQ(wide.out, wideLine.out);
        EXPECT_EQ(wide.exitCode, wideLine.exitCode);
        EXPECT_LT(wide.peakRssKb - small.peakRssKb, kLineMemoryBoundKb) << "KiB";
        EXPECT_EQ(db.Query("SELECT P2_NAME1 FROM KD_CALLS WHERE P1_ID = 777777"),
                  wideLine.exitCode == 0 ? std::vector<Row>{{std::string(40, 'x')}} : std::vector<Row>{});
    }
}

// A line of millions of fields (empty, of one byte, quoted) costs no more
// than the line: the fields beyond the last mapped column are not kept.
// The peak is measured by time(1), whose own small process starts the
// program: a child forked from the test would count the test's memory too.
// What the program adds over a small export is little: the fields after
// the last mapped column are not even kept in the line.
TEST(Faults, ALineOfMillionsOfFieldsTakesNoMoreMemoryThanTheLine) {
    test::TestDatabase db;
    test::ProgramFolder program;
    program.WriteIni(test::SettingsFor(db.Server(), db.Path()));
    const auto peakKiB = [&program] {
        const ProcessResult r = program.Run({"-f", "%M", program.Executable()}, LowQuarantine(), "/usr/bin/time");
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return std::stol(r.err.substr(r.err.find_last_of('\n', r.err.size() - 2) + 1));
    };
    program.WriteImport(std::string(kHeader) + "777777;x\r\n");
    const long base = peakKiB();
    db.Execute("DELETE FROM KD_CALLS");
    const std::size_t room = (std::size_t{4} << 20) - 16;
    const std::pair<const char*, std::string> fields[] = {{"empty", ";"}, {"one byte", "x;"}, {"quoted", "\"a\";"}};
    for (const auto& [what, field] : fields) {
        SCOPED_TRACE(what);
        {
            std::ofstream out(program.WorkDir() + "/import.txt", std::ios::binary | std::ios::trunc);
            out << kHeader << "777777;";
            for (std::size_t i = 0; i < room / field.size(); ++i) out << field;
            out << "\r\n";
        }
        const long peak = peakKiB();
        EXPECT_EQ(CountOf(db, "KD_CALLS"), "1");
        db.Execute("DELETE FROM KD_CALLS");
        // The sanitizers' allocator keeps memory of its own.
        if (!VELKARO_SANITIZED) {
            EXPECT_LT(peak - base, 2 * 1024) << "KiB over " << base << " KiB";
            EXPECT_LT(peak, 16 * 1024) << "KiB";
        }
    }
}

TEST(Faults, RandomBytesGiveAMessageOrACleanRunNeverACrash) {
    test::TestDatabase db;
    test::ProgramFolder program;
    std::mt19937 random(4711);
    const auto bytes = [&random](std::size_t n) {
        std::string b(n, '\0');
        for (auto& c : b) c = static_cast<char>(random());
        return b;
    };
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // Even rounds: random data lines under a valid header; odd: random bytes alone.
        program.WriteImport(round % 2 == 0 ? kHeader + bytes(1 << 16) : bytes(1 << 16));
        program.WriteIni(SettingsFor(db.Server(), db.Path()));
        ProcessOptions options = WithServerPassword();
        options.timeoutSeconds = 120;
        const ProcessResult r = program.Run({"-v"}, options);
        EXPECT_FALSE(r.timedOut);
        EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.exitCode << r.err;
        EXPECT_EQ(r.err, "");
        if (round % 2 == 1) {
            EXPECT_NE(r.out.find("Fehler in der Importdatei!\r\n"), std::string::npos);
        }

        program.WriteIni(bytes(4096));
        const ProcessResult settings = program.Run({}, options);
        EXPECT_FALSE(settings.timedOut);
        EXPECT_EQ(settings.exitCode, 1);
        // Bytes that are no text (these hold NUL bytes) are named as such.
        EXPECT_EQ(settings.out, "Einstellungsdatei " + program.BinDir() +
                                    "/velkaro.ini nicht lesbar: Nullbytes, keine Textdatei (gelesen werden UTF-8 und "
                                    "Windows-1252)\r\n");
    }
}

}  // namespace
}  // namespace velkaro
