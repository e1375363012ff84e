// A batch that makes its calls one at a time, on any server: the seam where
// Firebird's batches are one implementation, so that the rules of
// COMMIT=BATCH (the block, grouping, order, printing, the groups made again
// smaller) are tested on every machine, Firebird 3 included.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/call_batch.h"

namespace velkaro {
class DatabaseTransaction;
class SqlStatement;
}  // namespace velkaro

namespace velkaro::test {

// What the server of a real batch would refuse or leave undetailed.
struct SerialBatchLimits {
    std::size_t detailedFailures = kBatchDetailedFailures;
    // More messages in one execution are refused as too big, unexecuted.
    std::size_t maxMessages = std::numeric_limits<std::size_t>::max();
};

class SerialCallBatch final : public CallBatch {
public:
    SerialCallBatch(SqlStatement& statement, SerialBatchLimits limits) : statement_(statement), limits_(limits) {}
    // For RunEnvironment::openBatch.
    static std::unique_ptr<CallBatch> Open(SqlStatement& statement, DatabaseTransaction& transaction);
    static std::function<std::unique_ptr<CallBatch>(SqlStatement&, DatabaseTransaction&)> Opener(
        SerialBatchLimits limits);

    std::size_t MessageLength() const override;
    std::size_t DetailedFailures() const override { return limits_.detailedFailures; }
    std::string TakeMessage() const override;
    void Add(const std::string& message) override { messages_.push_back(message); }
    std::size_t Size() const override { return messages_.size(); }
    // Each message in order, as its own execution: a refused one is undone
    // alone, nothing is committed. After a failure of the database as a
    // whole, every later message reports that failure, as nothing can run
    // any more.
    BatchExecution Execute() override;

private:
    SqlStatement& statement_;
    SerialBatchLimits limits_;
    std::vector<std::string> messages_;
};

}  // namespace velkaro::test
