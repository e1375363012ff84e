// The command line: the first mode flag decides, what follows it belongs to
// that mode, and the program's own modes keep the program's rule.
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace velkaro {
namespace {

std::string Joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) text += (text.empty() ? "" : " ") + argument;
    return "[" + text + "]";
}

TEST(CommandLine, TheFirstModeFlagDecidesAndWhatFollowsBelongsToIt) {
    using Arguments = std::vector<std::string>;
    struct Case {
        Arguments arguments;
        CommandLine expected;
    };
    const Case cases[] = {
        {{}, {Mode::Import, false, {}}},
        {{"-v"}, {Mode::Import, true, {}}},
        {{"x", "-V", "y"}, {Mode::Import, true, {}}},
        // Only the exact words count; everything else is ignored.
        {{"/v", "--v", "-vv", "-verbose", "v", "--helpme", "-help", "--Check"}, {Mode::Import, false, {}}},
        {{"x", "--version"}, {Mode::Version, false, {}}},
        {{"-v", "--help"}, {Mode::Help, true, {}}},
        {{"--version", "--help"}, {Mode::Version, false, {}}},
        // The program's own modes: --help and --version anywhere answer,
        // other mode flags after the first are ignored.
        {{"--check"}, {Mode::Check, false, {}}},
        {{"--check", "--lastimport", "-w", "1"}, {Mode::Check, false, {}}},
        {{"--check", "--help"}, {Mode::Help, false, {}}},
        {{"--database-host", "--check", "-v"}, {Mode::DatabaseHost, true, {}}},
        {{"--database-host", "--version"}, {Mode::Version, false, {}}},
        {{"--help", "--lastimport"}, {Mode::Help, false, {}}},
        // The monitoring check takes every argument after its flag, as it is.
        {{"--lastimport"}, {Mode::LastImport, false, {}}},
        {{"--lastimport", "--help"}, {Mode::LastImport, false, {"--help"}}},
        {{"--lastimport", "--version"}, {Mode::LastImport, false, {"--version"}}},
        {{"--lastimport", "-w", "--check"}, {Mode::LastImport, false, {"-w", "--check"}}},
        {{"--lastimport", "-v", "-c", "5", "--database-host"},
         {Mode::LastImport, false, {"-v", "-c", "5", "--database-host"}}},
        {{"x", "--lastimport", "--lastimport"}, {Mode::LastImport, false, {"--lastimport"}}},
        // The instance belongs to every mode, wherever it stands, and its
        // value is never read as a flag.
        {{"--instance", "f2"}, {Mode::Import, false, {}, "f2"}},
        {{"-v", "--instance", "f2", "--check"}, {Mode::Check, true, {}, "f2"}},
        {{"--instance", "--check"}, {Mode::Import, false, {}, "--check"}},
        {{"--lastimport", "-w", "3", "--instance", "f2", "-c", "5"},
         {Mode::LastImport, false, {"-w", "3", "-c", "5"}, "f2"}},
        {{"--instance", "f2", "--lastimport", "-t", "4"}, {Mode::LastImport, false, {"-t", "4"}, "f2"}},
        {{"--database-host", "--instance"}, {Mode::DatabaseHost, false, {}, ""}},
        {{"--instance", "f2", "--instance", "f2"}, {Mode::Import, false, {}, "f2"}},
        {{"--instance", "f2", "--instance", "f3"}, {Mode::Import, false, {}, "f3", true}},
        {{"--Instance", "f2", "--instance=f2"}, {Mode::Import, false, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.arguments));
        const CommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.mode, c.expected.mode);
        EXPECT_EQ(line.verbose, c.expected.verbose);
        EXPECT_EQ(line.modeArguments, c.expected.modeArguments);
        EXPECT_EQ(line.instance, c.expected.instance);
        EXPECT_EQ(line.instanceRepeated, c.expected.instanceRepeated);
    }
}

}  // namespace
}  // namespace velkaro
