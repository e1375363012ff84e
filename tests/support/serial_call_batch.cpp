#include "tests/support/serial_call_batch.h"

#include "database/sql_statement.h"

namespace velkaro::test {

std::unique_ptr<CallBatch> SerialCallBatch::Open(SqlStatement& statement, DatabaseTransaction&) {
    return std::make_unique<SerialCallBatch>(statement);
}

std::string SerialCallBatch::TakeMessage() const { return statement_.SaveParameters(); }

std::vector<std::optional<DatabaseError>> SerialCallBatch::Execute() {
    std::vector<std::optional<DatabaseError>> outcomes;
    std::optional<DatabaseError> broken;
    // A batch leaves the statement's values alone: the caller may have bound
    // the next line already.
    const std::string bound = statement_.SaveParameters();
    for (const std::string& message : messages_) {
        if (broken) {
            outcomes.push_back(broken);
            continue;
        }
        statement_.RestoreParameters(message);
        try {
            statement_.ExecuteUncommitted();
            outcomes.emplace_back();
        } catch (const DatabaseError& failure) {
            if (failure.PoisonsSession()) broken = failure;
            outcomes.emplace_back(failure);
        }
    }
    messages_.clear();
    statement_.RestoreParameters(bound);
    return outcomes;
}

}  // namespace velkaro::test
