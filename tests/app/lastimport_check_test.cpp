// The monitoring check's rules: its arguments and the verdict on an age.
#include "app/lastimport_check.h"

#include <gtest/gtest.h>

#include "base/failure.h"

namespace velkaro {
namespace {

using namespace std::chrono_literals;

// Without arguments the limits are 26 and 50 hours; short and long option names may be mixed.
TEST(LastImportCheck, ArgumentsFollowThePluginRules) {
    const LastImportRequest defaults = ParseLastImportArguments({});
    EXPECT_EQ(defaults.kind, LastImportRequest::Kind::Check);
    EXPECT_EQ(defaults.warnHours, 26);
    EXPECT_EQ(defaults.critHours, 50);
    EXPECT_LE(defaults.timeoutSeconds, kMaxDefaultTimeout);

    const LastImportRequest set = ParseLastImportArguments({"-w", "2", "--critical", "5", "-t", "3"});
    EXPECT_EQ(set.warnHours, 2);
    EXPECT_EQ(set.critHours, 5);
    EXPECT_EQ(set.timeoutSeconds, 3);
    // A help request wins even after a valid limit has been read.
    EXPECT_EQ(ParseLastImportArguments({"-w", "2", "-h"}).kind, LastImportRequest::Kind::Help);
    EXPECT_EQ(ParseLastImportArguments({"--version"}).kind, LastImportRequest::Kind::Version);

    // Refused are values that are not whole numbers, a missing value, a negative limit, a zero or
    // very large timeout, a warning limit above the critical one, and the option -f.
    const std::vector<std::vector<std::string>> refused = {
        {"-w", "abc"},          {"-w"},
        {"-c", "-1"},           {"-t", "0"},
        {"-w", "5", "-c", "2"}, {"-f", "/etc/velkaro/velkaro.ini"},
        {"-w", "1e3"},          {"-t", "99999999"},
    };
    for (const auto& arguments : refused) {
        // The trace shows at most the first two arguments.
        SCOPED_TRACE(arguments.front() + (arguments.size() > 1 ? " " + arguments[1] : ""));
        EXPECT_THROW(ParseLastImportArguments(arguments), Failure);
    }
}

TEST(LastImportCheck, TheAgeDecidesTheStateAndEveryStateHasPerformanceData) {
    const LastImportRequest limits = ParseLastImportArguments({"-w", "26", "-c", "50"});
    struct Case {
        // Empty when no import has been stored, which is critical rather than unknown.
        std::optional<std::chrono::seconds> age;
        int exitCode;
        std::string line;
    };
    // Limits are inclusive: 26 h is 93600 s and already warns, while one second less is still OK
    // and shows 25 h because hours are cut off. Performance data holds the age and both limits in
    // seconds. An age of -60 s counts as 0, but -2 h gives UNKNOWN; that line and the one without
    // an import carry no performance data.
    const Case cases[] = {
        {3h, 0, "VELKARO OK - last import 3 h ago | age=10800s;93600;180000;0"},
        {26h - 1s, 0, "VELKARO OK - last import 25 h ago | age=93599s;93600;180000;0"},
        {26h, 1, "VELKARO WARNING - last import 26 h ago | age=93600s;93600;180000;0"},
        {50h, 2, "VELKARO CRITICAL - last import 50 h ago | age=180000s;93600;180000;0"},
        // Clocks a little apart are no future.
        {-60s, 0, "VELKARO OK - last import 0 h ago | age=0s;93600;180000;0"},
        {-2h, 3, "VELKARO UNKNOWN - the last import lies in the future"},
        {std::nullopt, 2, "VELKARO CRITICAL - no import stored yet"},
    };
    for (const Case& c : cases) {
        const PluginVerdict verdict = JudgeLastImport(c.age, limits);
        EXPECT_EQ(verdict.exitCode, c.exitCode) << c.line;
        EXPECT_EQ(verdict.line, c.line);
    }
}

}  // namespace
}  // namespace velkaro
