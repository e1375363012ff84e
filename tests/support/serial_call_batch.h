// A batch that makes its calls one at a time, on any server: the seam where
// Firebird's batches are one implementation, so that the rules of
// COMMIT=BATCH (grouping, order, retries, printing, groups made again
// smaller) are tested on every machine, Firebird 3 included.
#pragma once

#include <cstddef>
#include <functional>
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

class SerialCallBatch final : public CallBatch {
public:
    // detailedFailures: how many failures of one execution it details, as
    // the server does.
    SerialCallBatch(SqlStatement& statement, AfterFailure afterFailure, std::size_t detailedFailures)
        : statement_(statement), afterFailure_(afterFailure), detailedFailures_(detailedFailures) {}
    // For RunEnvironment::openBatch.
    static std::function<std::unique_ptr<CallBatch>(SqlStatement&, DatabaseTransaction&, AfterFailure, std::size_t)>
    Opener(std::size_t detailedFailures);

    std::size_t MessageLength() const override;
    std::size_t DetailedFailures() const override { return detailedFailures_; }
    std::string TakeMessage() const override;
    void Add(const std::string& message) override { messages_.push_back(message); }
    std::size_t Size() const override { return messages_.size(); }
    // Each message in order, as its own execution: a refused one is undone
    // alone, nothing is committed. After a failure of the database as a
    // whole, every later message reports that failure, as nothing can run
    // any more.
    BatchOutcomes Execute() override;
    std::optional<DatabaseError> ExecuteOne(const std::string& message) override;

private:
    SqlStatement& statement_;
    AfterFailure afterFailure_;
    std::size_t detailedFailures_;
    std::vector<std::string> messages_;
};

}  // namespace velkaro::test
