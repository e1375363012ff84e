// COMMIT=BATCH makes the calls of COMMIT=CLIENT: the same standard output,
// byte for byte, and the same end state, for exports that exercise every
// rule of when a customer is sent. Where the client library or the server
// cannot batch (a Firebird 3 build, client or server), the run says so in
// one progress line and makes its calls as CLIENT does.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "tests/e2e/batch_cases.h"

namespace velkaro {
namespace {

using test::ProcessResult;

constexpr char kMarksDone[] = "Markierung der alten Fahrzeugdaten\r\n";
constexpr char kNoBatches[] =
    "Keine Stapelaufrufe m\xF6glich (Firebird 4 n\xF6tig): Aufrufe einzeln wie COMMIT=CLIENT\r\n";

struct ModeRun {
    ProcessResult result;
    test::EndState end;
};

ModeRun RunIn(const char* mode, const test::BatchCase& c, bool verbose, const std::string& settings = "") {
    test::BatchCaseDatabase db(c);
    test::ProgramFolder program;
    program.WriteIni(
        test::SettingsFor(db.Db().Server(), db.Db().Path(), settings + std::string("COMMIT=") + mode + "\n"));
    program.WriteImport(test::kHeader + c.lines);
    ModeRun run;
    run.result =
        program.Run(verbose ? std::vector<std::string>{"-v"} : std::vector<std::string>{}, test::WithServerPassword());
    db.ReleaseLock();
    run.end = test::EndStateOf(db.Db());
    return run;
}

// Each family of cases is a test of its own, so that they run side by side
// and none comes near the harness's limit on a loaded machine.
void ExpectSameRuns(const std::vector<test::BatchCase>& cases, bool verboseToo) {
    const bool batches = test::BatchesAvailable();
    std::cout << "[   INFO   ] batches " << (batches ? "expected" : "not available: CLIENT with its notice") << "\n";
    for (const test::BatchCase& c : cases) {
        for (const bool verbose : {false, true}) {
            if (verbose && !verboseToo) continue;
            SCOPED_TRACE(c.what + (verbose ? ", -v" : ", quiet"));
            const ModeRun client = RunIn("CLIENT", c, verbose);
            const ModeRun batch = RunIn("BATCH", c, verbose);
            std::string expected = test::WithoutTransactionNumbers(client.result.out);
            if (!batches && verbose) expected.insert(expected.find(kMarksDone) + sizeof kMarksDone - 1, kNoBatches);
            EXPECT_EQ(test::WithoutTransactionNumbers(batch.result.out), expected);
            EXPECT_EQ(batch.result.exitCode, client.result.exitCode);
            test::ExpectSameEndState(batch.end, client.end);
        }
    }
}

TEST(BatchMode, MakesTheCallsOfOneAtATimeWithTheSameOutput) { ExpectSameRuns(test::BatchCases(), true); }

TEST(BatchMode, KeepsTheOrderThatRulesLinkingCustomersNeed) { ExpectSameRuns(test::LinkedRuleCases(), true); }

// Quiet only: the rules' test goes through them verbose on every machine.
TEST(BatchMode, RandomExportsWithLinkedRulesStoreWhatOneAtATimeStores) {
    ExpectSameRuns(test::RandomLinkedCases(30), false);
}

// TIMEOUT bounds each call: four calls of a second each, with a limit of
// three seconds, end the run in neither mode, though the batch of them takes
// longer than the limit. Two seconds to spare on each call and on every
// other server call (an attach, a commit's write): a loaded machine's disk
// took more than a second for one.
TEST(BatchMode, CallsEachFasterThanTheTimeoutEndTheRunInNeitherMode) {
    const test::BatchCase slow{
        "customer calls of a second each",
        test::BatchCustomers(1, 4, 1),
        {"CREATE TRIGGER KD_CALLS_SLOW FOR KD_CALLS BEFORE INSERT AS DECLARE UNTIL_T TIMESTAMP; BEGIN "
         "UNTIL_T = DATEADD(1000 MILLISECOND TO CAST('NOW' AS TIMESTAMP)); "
         "WHILE (CAST('NOW' AS TIMESTAMP) < UNTIL_T) DO UNTIL_T = UNTIL_T; END"}};
    const ModeRun client = RunIn("CLIENT", slow, false, "TIMEOUT=3\n");
    const ModeRun batch = RunIn("BATCH", slow, false, "TIMEOUT=3\n");
    EXPECT_EQ(client.result.exitCode, 0) << client.result.out;
    EXPECT_EQ(batch.result.exitCode, 0) << batch.result.out;
    EXPECT_EQ(test::WithoutTransactionNumbers(batch.result.out), test::WithoutTransactionNumbers(client.result.out));
    EXPECT_EQ(client.end.customerCalls.size(), 4u);
    test::ExpectSameEndState(batch.end, client.end);
}

}  // namespace
}  // namespace velkaro
