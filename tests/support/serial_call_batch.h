// A batch that makes its calls one at a time, on any server: the seam where
// Firebird's batches are one implementation, so that the rules of
// COMMIT=BATCH (grouping, order, retries, printing) are tested on every
// machine, Firebird 3 included.
#pragma once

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
    explicit SerialCallBatch(SqlStatement& statement) : statement_(statement) {}
    // For RunEnvironment::openBatch.
    static std::unique_ptr<CallBatch> Open(SqlStatement& statement, DatabaseTransaction& transaction);

    std::string TakeMessage() const override;
    void Add(const std::string& message) override { messages_.push_back(message); }
    std::size_t Size() const override { return messages_.size(); }
    // Each message in order, as its own execution: a refused one is undone
    // alone, nothing is committed. After a failure of the database as a
    // whole, every later message reports that failure, as nothing can run
    // any more.
    std::vector<std::optional<DatabaseError>> Execute() override;

private:
    SqlStatement& statement_;
    std::vector<std::string> messages_;
};

}  // namespace velkaro::test
