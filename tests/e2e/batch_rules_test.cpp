// The rules of COMMIT=BATCH on every machine: the run driven in the test's
// own process with a batch that makes its calls one at a time, so that the
// grouping, the order of the calls, the retries of refused customers, the
// calls undone and made again, and the printing in file order are checked
// against one call at a time on a Firebird 3 server too, where real
// batches cannot be had.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/console.h"
#include "app/run.h"
#include "base/codepage.h"
#include "tests/e2e/batch_cases.h"
#include "tests/support/recording_console.h"
#include "tests/support/serial_call_batch.h"

namespace velkaro {
namespace {

struct InProcessRun {
    int exitCode = -1;
    std::string out;  // the lines as the journal gets them: UTF-8, each with its level
    test::EndState end;
};

InProcessRun RunInProcess(const char* mode, const test::BatchCase& c, bool verbose, const BatchOpener& opener) {
    test::BatchCaseDatabase db(c);
    const test::TempDir dir;
    const std::string import = dir.Write("import.txt", test::kHeader + c.lines);
    dir.Write("velkaro.ini", "[SERVERINFO]\nIP=" + db.Db().Server() + "\nPATH=" + db.Db().Path() + "\nCOMMIT=" + mode +
                                 "\n[IMPORT]\nDATEI=" + import + "\n");
    test::RecordingConsole console;
    const std::string password = test::RequireTestServer().password;
    RunEnvironment env;
    if (verbose) env.arguments = {"-v"};
    env.console = &console;
    env.executablePath = dir.File("velkaro");
    env.password = password.c_str();
    env.dateSettings = {DateOrder::DayMonthYear, u'.'};
    env.today = [] { return std::chrono::year{2025} / 6 / 15; };
    env.openBatch = opener;
    InProcessRun run;
    run.exitCode = velkaro::Run(env);
    for (std::size_t i = 0; i < console.lines.size(); ++i)
        run.out += EncodeUtf8(LaidOutLine(console.lines[i], ConsoleKind::Journal, console.levels[i]));
    db.ReleaseLock();
    run.end = test::EndStateOf(db.Db());
    return run;
}

void ExpectSameRun(const test::BatchCase& c, bool verbose,
                   const BatchOpener& opener = test::SerialCallBatch::Opener(kBatchDetailedFailures)) {
    SCOPED_TRACE(c.what + (verbose ? ", -v" : ", quiet"));
    const InProcessRun client = RunInProcess("CLIENT", c, verbose, opener);
    const InProcessRun batch = RunInProcess("BATCH", c, verbose, opener);
    EXPECT_EQ(test::WithoutTransactionNumbers(batch.out), test::WithoutTransactionNumbers(client.out));
    EXPECT_EQ(batch.exitCode, client.exitCode);
    test::ExpectSameEndState(batch.end, client.end);
}

TEST(BatchRules, BatchesMakeTheCallsOfOneAtATimeWithTheSameOutput) {
    for (const test::BatchCase& c : test::BatchCases()) {
        for (const bool verbose : {false, true}) ExpectSameRun(c, verbose);
    }
}

TEST(BatchRules, BatchesKeepTheOrderThatRulesLinkingCustomersNeed) {
    for (const test::BatchCase& c : test::LinkedRuleCases()) {
        for (const bool verbose : {false, true}) ExpectSameRun(c, verbose);
    }
}

TEST(BatchRules, RandomExportsWithLinkedRulesStoreWhatOneAtATimeStores) {
    for (const test::BatchCase& c : test::RandomLinkedCases(30)) ExpectSameRun(c, true);
}

// A vehicle batch in which more calls fail than the server details is
// undone back to its savepoint, and its vehicle calls made again in batches
// small enough for every text: the same lines and rows.
TEST(BatchRules, AGroupWithMoreFailuresThanTheServerDetailsIsMadeAgain) {
    const std::vector<test::BatchCase> all = test::BatchCases();
    for (const test::BatchCase& c : all) {
        if (c.what == "refusals of every kind" || c.what == "more refusals in a group than a batch reports")
            ExpectSameRun(c, true, test::SerialCallBatch::Opener(3));
    }
}

}  // namespace
}  // namespace velkaro
