// A batch in parts gives the outcomes of one execution, each message
// executed once and in order, whatever the server's buffer lets through: a
// server simulated as Firebird 4 behaves, refusing batches far beyond its
// buffer and executing what fits of those a little beyond it.
#include "database/batch_parts.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace velkaro {
namespace {

struct SimulatedServer {
    std::size_t fits;          // messages its buffer holds
    std::size_t refusedAbove;  // batches of more are refused as too big
    std::set<std::size_t> failing;
    AfterFailure afterFailure;
    std::size_t detailsLostAt = SIZE_MAX;  // the first failure it does not detail
    std::vector<std::size_t> executed;

    std::optional<BatchOutcomes> Execute(std::size_t first, std::size_t count) {
        if (count > refusedAbove) return std::nullopt;
        BatchOutcomes result;
        for (std::size_t i = first; i < first + std::min(count, fits); ++i) {
            executed.push_back(i);
            if (!failing.contains(i)) {
                result.outcomes.emplace_back();
                continue;
            }
            if (i >= detailsLostAt) {
                result.detailsLost = true;
                break;
            }
            result.outcomes.emplace_back(DatabaseError(u"refused"));
            if (afterFailure == AfterFailure::Stop) break;
        }
        return result;
    }
};

std::vector<std::size_t> FailedIndices(const BatchOutcomes& result) {
    std::vector<std::size_t> failed;
    for (std::size_t i = 0; i < result.outcomes.size(); ++i)
        if (result.outcomes[i]) failed.push_back(i);
    return failed;
}

TEST(BatchParts, GiveTheOutcomesOfOneExecutionWhateverTheBufferLetsThrough) {
    struct Case {
        std::string what;
        std::size_t fits, refusedAbove;
        AfterFailure afterFailure;
        std::size_t expectedOutcomes;
        std::vector<std::size_t> expectedFailed;
    };
    const std::vector<Case> cases = {
        {"everything fits", 600, 600, AfterFailure::Continue, 600, {7, 257, 507}},
        {"a little beyond the buffer", 524, 600, AfterFailure::Continue, 600, {7, 257, 507}},
        {"far beyond the buffer", 131, 150, AfterFailure::Continue, 600, {7, 257, 507}},
        {"one message at a time", 1, 1, AfterFailure::Continue, 600, {7, 257, 507}},
        {"stopping, everything fits", 600, 600, AfterFailure::Stop, 8, {7}},
        {"stopping, far beyond the buffer", 131, 150, AfterFailure::Stop, 8, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedServer server{c.fits, c.refusedAbove, {7, 257, 507}, c.afterFailure, SIZE_MAX, {}};
        const BatchOutcomes result = ExecuteInParts(
            600, c.afterFailure, [&](std::size_t first, std::size_t count) { return server.Execute(first, count); });
        EXPECT_FALSE(result.detailsLost);
        EXPECT_EQ(result.outcomes.size(), c.expectedOutcomes);
        EXPECT_EQ(FailedIndices(result), c.expectedFailed);
        std::vector<std::size_t> once;
        for (std::size_t i = 0; i < c.expectedOutcomes; ++i) once.push_back(i);
        EXPECT_EQ(server.executed, once);
    }
}

TEST(BatchParts, StopWhereAPartLostDetails) {
    SimulatedServer server{131, 150, {7, 257, 507}, AfterFailure::Continue, 257, {}};
    const BatchOutcomes result = ExecuteInParts(600, AfterFailure::Continue, [&](std::size_t first, std::size_t count) {
        return server.Execute(first, count);
    });
    EXPECT_TRUE(result.detailsLost);
    EXPECT_EQ(result.outcomes.size(), 257u);
    EXPECT_EQ(FailedIndices(result), std::vector<std::size_t>{7});
    EXPECT_EQ(server.executed.back(), 257u);
}

// A server that executes nothing of one message would otherwise hold the
// run in a loop.
TEST(BatchParts, AMessageTheServerNeverExecutesEndsTheBatch) {
    SimulatedServer server{0, 600, {}, AfterFailure::Continue, SIZE_MAX, {}};
    EXPECT_THROW(ExecuteInParts(3, AfterFailure::Continue,
                                [&](std::size_t first, std::size_t count) { return server.Execute(first, count); }),
                 std::logic_error);
}

}  // namespace
}  // namespace velkaro
