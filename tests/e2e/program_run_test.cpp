// The run up to the database: command line, settings, import file checks,
// console failures. None of these cases contacts a server.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "tests/e2e/export_fixture.h"

namespace velkaro {
namespace {

using test::ProcessOptions;
using test::ProcessResult;
using test::StdoutMode;

constexpr char kBanner[] = "Velkaro Version 1.0.0.6\r\nIni oeffnen\r\n";
constexpr char kConnecting[] = "Verbindung zu Interbase/Firebird herstellen.\r\n";

// Settings whose database cannot be reached: a run that gets past the file
// checks ends at the attach, after printing the connecting line with -v.
std::string IniFor(const std::string& importFile) {
    return "[SERVERINFO]\r\nIP=127.0.0.1/1\r\nPATH=/nonexistent.fdb\r\n[IMPORT]\r\nDATEI=" + importFile + "\r\n";
}

TEST(ProgramRun, MissingSettingsFile) {
    test::ProgramFolder program;
    const ProcessResult quiet = program.Run();
    EXPECT_EQ(quiet.out, "Datei nicht gefunden\r\n");
    EXPECT_EQ(quiet.exitCode, 1);
    const ProcessResult verbose = program.Run({"-v"});
    EXPECT_EQ(verbose.out, std::string(kBanner) + "Datei nicht gefunden\r\n");
    EXPECT_EQ(verbose.exitCode, 1);
    EXPECT_EQ(verbose.err, "");
}

TEST(ProgramRun, ImportFileThatIsNoFile) {
    test::ProgramFolder program;
    const std::string settings[] = {
        "[IMPORT]\nDATEI=\n",
        "[SERVERINFO]\nIP=x\n",
        "[IMPORT]\nDATEI=" + program.WorkDir() + "\n",
        "[IMPORT]\nDATEI=" + program.WorkDir() + "/missing.txt\n",
    };
    for (const auto& ini : settings) {
        SCOPED_TRACE(ini);
        program.WriteIni(ini);
        const ProcessResult r = program.Run();
        EXPECT_EQ(r.out, "Datei nicht gefunden\r\n");
        EXPECT_EQ(r.exitCode, 1);
    }
}

TEST(ProgramRun, RelativeImportFileIsFoundFromTheCurrentDirectoryOnly) {
    test::ProgramFolder program;
    program.WriteImport(test::Export(1));
    program.WriteIni(IniFor("import.txt"));
    const ProcessResult fromWork = program.Run({"-v"});
    EXPECT_EQ(fromWork.out.rfind(std::string(kBanner) + kConnecting, 0), 0u) << fromWork.out;
    EXPECT_EQ(fromWork.exitCode, 1);
    ProcessOptions elsewhere;
    elsewhere.workingDirectory = program.BinDir();
    const ProcessResult fromBin = program.Run({"-v"}, elsewhere);
    EXPECT_EQ(fromBin.out, std::string(kBanner) + "Datei nicht gefunden\r\n");
}

TEST(ProgramRun, VerboseOnlyForDashVInAnyCaseAndPosition) {
    test::ProgramFolder program;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-v"}, {"-V"}, {"x", "-V", "y"}, {"/v", "-v"}}) {
        EXPECT_EQ(program.Run(args).out, std::string(kBanner) + "Datei nicht gefunden\r\n");
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/v"}, {"--v"}, {"-vv"}, {"-verbose"}, {"v"}, {"-v "}, {""}}) {
        const ProcessResult r = program.Run(args);
        EXPECT_EQ(r.out, "Datei nicht gefunden\r\n") << args[0];
        EXPECT_EQ(r.exitCode, 1);
    }
}

TEST(ProgramRun, SettingsBelongToTheRealExecutableName) {
    test::ProgramFolder program;
    program.WriteImport(test::Export(1));
    program.WriteIni(IniFor(program.WorkDir() + "/import.txt"));
    // A link of another name still reads velkaro.ini beside the real file.
    const std::string link = program.Root().File("importer");
    ASSERT_EQ(symlink(program.Executable().c_str(), link.c_str()), 0);
    program.Root().Write("importer.ini", IniFor("missing.txt"));
    const ProcessResult viaLink = program.Run({"-v"}, {}, link);
    EXPECT_EQ(viaLink.out.rfind(std::string(kBanner) + kConnecting, 0), 0u) << viaLink.out;
    // A copy of another name reads the settings of that name.
    const std::string renamed = program.BinDir() + "/renamed.bin";
    std::filesystem::copy_file(program.Executable(), renamed);
    const ProcessResult viaCopy = program.Run({"-v"}, {}, renamed);
    EXPECT_EQ(viaCopy.out, std::string(kBanner) + "Datei nicht gefunden\r\n");
}

TEST(ProgramRun, SettingsFileReachedThroughALink) {
    // As the package lays it out: /usr/lib/velkaro/velkaro.ini -> /etc/velkaro/velkaro.ini.
    test::ProgramFolder program;
    program.WriteImport(test::Export(1));
    const std::string target = program.Root().Write("velkaro-etc.ini", IniFor("import.txt"));
    ASSERT_EQ(symlink(target.c_str(), (program.BinDir() + "/velkaro.ini").c_str()), 0);
    const ProcessResult r = program.Run({"-v"});
    EXPECT_EQ(r.out.rfind(std::string(kBanner) + kConnecting, 0), 0u) << r.out;
    // A link to nothing is no settings file.
    std::filesystem::remove(target);
    EXPECT_EQ(program.Run().out, "Datei nicht gefunden\r\n");
}

TEST(ProgramRun, RefusedStandardOutputEndsWithExitCodeOne) {
    test::ProgramFolder program;
    const std::pair<StdoutMode, const char*> cases[] = {
        {StdoutMode::DevFull, "E/A-Fehler 28"},
        {StdoutMode::Closed, "E/A-Fehler 105"},
        {StdoutMode::ClosedPipe, "E/A-Fehler 32"},
    };
    for (const auto& [mode, message] : cases) {
        SCOPED_TRACE(message);
        for (const std::vector<std::string>& args : {std::vector<std::string>{"-v"}, {}}) {
            ProcessOptions options;
            options.stdoutMode = mode;
            const ProcessResult r = program.Run(args, options);
            EXPECT_EQ(r.exitCode, 1);
            // Not even the failure could be printed: the report goes to stderr.
            EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        }
    }
}

TEST(ProgramRun, SettingsFileThatIsNoRegularFileNeitherHangsNorGrows) {
    test::ProgramFolder program;
    const std::string ini = program.BinDir() + "/velkaro.ini";
    ASSERT_EQ(mkfifo(ini.c_str(), 0644), 0);
    ProcessOptions options;
    options.timeoutSeconds = 30;
    const ProcessResult fifo = program.Run({}, options);
    EXPECT_FALSE(fifo.timedOut);
    EXPECT_EQ(fifo.out, "Datei nicht gefunden\r\n");
    std::filesystem::remove(ini);
    ASSERT_EQ(symlink("/dev/zero", ini.c_str()), 0);
    const ProcessResult zero = program.Run({}, options);
    EXPECT_FALSE(zero.timedOut);
    EXPECT_EQ(zero.out, "Einstellungsdatei " + ini +
                            " nicht lesbar: gr\xF6\xDF"
                            "er als 1 MiB\r\n");
    EXPECT_LT(zero.peakRssKb, 64 * 1024);
}

// Limits a service manager or ulimit can set: each ends the run with its
// own message, never a silent death or a wrong one.
TEST(ProgramRun, ProcessLimitsGiveTheirOwnMessages) {
    test::ProgramFolder program;
    program.WriteIni("[SERVERINFO]\nIP=127.0.0.1/1\nPATH=/x.fdb\n[IMPORT]\nDATEI=import.txt\n");
    program.WriteImport(test::Export(1));
    const std::string out = program.Root().File("out.txt");
    const struct {
        const char* limit;
        const char* redirect;
        const char* stdoutBytes;
        const char* stderrBytes;
    } cases[] = {
        // A write past a file-size limit fails as EFBIG, not by SIGXFSZ.
        {"--fsize=20", " > \"$1\"", "Velkaro Version 1.0.", "velkaro: E/A-Fehler 27\n"},
        // No descriptor left for the settings file: that is no missing file.
        {"--nofile=4", "",
         "Velkaro Version 1.0.0.6\r\nIni oeffnen\r\nZu viele ge\xF6"
         "ffnete Dateien\r\n",
         ""},
        // None left for the client library: that is no missing library.
        {"--nofile=5", "",
         "Velkaro Version 1.0.0.6\r\nIni oeffnen\r\nVerbindung zu Interbase/Firebird herstellen.\r\nZu viele ge\xF6"
         "ffnete Dateien: die Client-Bibliothek libfbclient kann nicht geladen werden\r\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        if (VELKARO_SANITIZED && std::string(c.limit).rfind("--nofile", 0) == 0) {
            // The sanitizers' runtime checks memory through a pipe of its own.
            std::cout << "[ SKIPPED  ] " << c.limit << ": not under the sanitizers, whose runtime needs descriptors\n";
            continue;
        }
        std::filesystem::remove(out);
        const ProcessResult limited = test::RunProcess(
            // Descriptors the test runner left open would count against the limit.
            {"bash", "-c",
             std::string("fd=3; while [ $fd -lt 64 ]; do eval \"exec $fd>&-\"; fd=$((fd + 1)); done; exec prlimit ") +
                 c.limit + " \"$0\" -v" + c.redirect,
             program.Executable(), out},
            [&] {
                ProcessOptions o;
                o.workingDirectory = program.WorkDir();
                o.environment = {{"LC_ALL", std::nullopt}, {"LANG", std::nullopt}, {"LC_TIME", "de_DE.UTF-8"}};
                return o;
            }());
        EXPECT_EQ(limited.exitCode, 1);
        EXPECT_EQ(*c.redirect ? test::ReadFileBytes(out) : limited.out, c.stdoutBytes);
        EXPECT_EQ(limited.err, c.stderrBytes);
    }
}

// An address space too small (ulimit -v) is named as memory wherever it
// strikes: at the program's own threads, at the load of the client library
// or at the client library's threads, never as the process limit or a
// missing library. Every size up to where the run reaches the server.
TEST(ProgramRun, AnAddressSpaceLimitIsNamedAsMemory) {
    if (VELKARO_SANITIZED) {
        std::cout << "[ SKIPPED  ] not under the sanitizers, whose runtime reserves terabytes of address space\n";
        return;
    }
    test::ProgramFolder program;
    program.WriteIni(IniFor("import.txt"));
    program.WriteImport(test::Export(1));
    std::size_t namedMemory = 0;
    bool reachedTheServer = false;
    for (int megabytes = 8; megabytes <= 128 && !reachedTheServer; ++megabytes) {
        SCOPED_TRACE(std::to_string(megabytes) + " MiB");
        const ProcessResult r =
            test::RunProcess({"prlimit", "--as=" + std::to_string(megabytes << 20), program.Executable(), "-v"}, [&] {
                ProcessOptions o;
                o.workingDirectory = program.WorkDir();
                o.environment = {{"LC_ALL", std::nullopt}, {"LANG", std::nullopt}, {"LC_TIME", "de_DE.UTF-8"}};
                return o;
            }());
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_EQ(r.out.find("Prozessgrenze"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Unable to load client library"), std::string::npos) << r.out;
        if (r.out.find("Arbeitsspeicher") != std::string::npos) ++namedMemory;
        reachedTheServer = r.out.find("Unable to complete network request") != std::string::npos;
    }
    EXPECT_TRUE(reachedTheServer);
    EXPECT_GT(namedMemory, 0u);
}

// A text the client library takes from the operating system (here the C
// library's German "no such device", for a local database path that names
// a socket) is in the locale's character set; it reaches the output in the
// output's code page like every other text.
TEST(ProgramRun, AnOperatingSystemTextReachesTheOutputInItsCodePage) {
    test::ProgramFolder program;
    program.WriteImport(test::Export(1));
    // Without a host the path is the local file ":/s", from the working folder.
    std::filesystem::create_directory(program.WorkDir() + "/:");
    const std::string socketPath = program.WorkDir() + "/:/s";
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    program.WriteIni("[SERVERINFO]\nIP=\nPATH=/s\n[IMPORT]\nDATEI=import.txt\n");
    const ProcessResult r = program.Run({}, test::WithEnvironment({{"LANG", "de_DE.UTF-8"}}));
    close(listener);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("Ger\xE4t"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\xC3"), std::string::npos) << r.out;
}

TEST(ProgramRun, HelpAndVersionNeverStartAnImport) {
    test::ProgramFolder program;
    program.WriteImport(test::Export(1));
    program.WriteIni(IniFor("import.txt"));
    const ProcessResult version = program.Run({"x", "--version"});
    EXPECT_EQ(version.out, "Velkaro Version 1.0.0.6\r\n");
    EXPECT_EQ(version.exitCode, 0);
    const ProcessResult help = program.Run({"-v", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Aufruf: velkaro [-v]\r\n       velkaro --check\r\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("\r\nEinstellungen: " + program.BinDir() + "/velkaro.ini\r\n"), std::string::npos);
    for (const char* mention : {"ISC_PASSWORD", "LC_TIME", "man velkaro"}) {
        EXPECT_NE(help.out.find(mention), std::string::npos) << mention;
    }
    EXPECT_EQ(help.out.find("Verbindung"), std::string::npos);
    // Only the exact words count; anything else is ignored and the run starts.
    const ProcessResult other = program.Run({"-v", "--helpme", "-help"});
    EXPECT_EQ(other.out.rfind(std::string(kBanner) + kConnecting, 0), 0u) << other.out;
    EXPECT_EQ(other.exitCode, 1);
}

// Each mode answers the arguments after its flag by its own rules: the
// monitoring check in ASCII with LF and 3 for any bad argument, the
// program's own modes in its output with CR LF.
TEST(ProgramRun, EachModeAnswersItsArgumentsByItsOwnRules) {
    test::ProgramFolder program;
    program.WriteImport(test::Export(1));
    program.WriteIni(IniFor("import.txt"));
    const std::string pluginUsage = "Usage: velkaro --lastimport [-w HOURS] [-c HOURS] [-t SECONDS] [-h] [-V]\n";
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string begin;  // the output's first bytes
        std::string within;
    };
    const Case cases[] = {
        {{"--lastimport", "--help"}, 0, pluginUsage, " More: man velkaro\n"},
        {{"--lastimport", "-h", "--version"}, 0, pluginUsage, ""},
        {{"--lastimport", "--version"}, 0, "Velkaro Version 1.0.0.6\n", ""},
        {{"-v", "--lastimport", "-V"}, 0, "Velkaro Version 1.0.0.6\n", ""},
        // A bad argument is UNKNOWN, never a run of another mode.
        {{"--lastimport", "-w", "--check"},
         3,
         "VELKARO UNKNOWN - -w takes a whole number, not '--check'\n" + pluginUsage,
         ""},
        {{"--lastimport", "-w", "1", "--check"}, 3, "VELKARO UNKNOWN - unknown argument --check\n" + pluginUsage, ""},
        {{"--lastimport", "-v"}, 3, "VELKARO UNKNOWN - unknown argument -v\n" + pluginUsage, ""},
        {{"--help", "--lastimport"}, 0, "Aufruf: velkaro [-v]\r\n", "\r\n       velkaro --lastimport "},
        {{"--check", "--version"}, 0, "Velkaro Version 1.0.0.6\r\n", ""},
        {{"--database-host", "--check", "--lastimport"}, 0, "127.0.0.1\r\n", ""},
        {{"--check", "--lastimport", "-w", "x"},
         1,
         "",
         "Pr\xFC"
         "fung nicht bestanden"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) shown += argument + " ";
        SCOPED_TRACE(shown);
        const ProcessResult r = program.Run(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out.rfind(c.begin, 0), 0u) << r.out;
        EXPECT_NE(r.out.find(c.within), std::string::npos) << r.out;
        // The plugin's lines never carry the program's line end.
        if (c.arguments.front() == "--lastimport") {
            EXPECT_EQ(r.out.find('\r'), std::string::npos) << r.out;
        }
    }
}

}  // namespace
}  // namespace velkaro
