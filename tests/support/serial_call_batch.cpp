#include "tests/support/serial_call_batch.h"

#include "database/sql_statement.h"

namespace velkaro::test {

std::unique_ptr<CallBatch> SerialCallBatch::Open(SqlStatement& statement, DatabaseTransaction&) {
    return std::make_unique<SerialCallBatch>(statement, SerialBatchLimits{});
}

std::function<std::unique_ptr<CallBatch>(SqlStatement&, DatabaseTransaction&)> SerialCallBatch::Opener(
    SerialBatchLimits limits) {
    return [limits](SqlStatement& statement, DatabaseTransaction&) -> std::unique_ptr<CallBatch> {
        return std::make_unique<SerialCallBatch>(statement, limits);
    };
}

std::size_t SerialCallBatch::MessageLength() const { return statement_.SaveParameters().size(); }

std::string SerialCallBatch::TakeMessage() const { return statement_.SaveParameters(); }

BatchExecution SerialCallBatch::Execute() {
    BatchExecution execution;
    if (messages_.size() > limits_.maxMessages) {
        messages_.clear();
        execution.incomplete = DatabaseError(u"batch too big");
        return execution;
    }
    std::optional<DatabaseError> broken;
    std::size_t failures = 0;
    // A batch leaves the statement's values alone: the caller may have bound
    // the next line already.
    const std::string bound = statement_.SaveParameters();
    for (const std::string& message : messages_) {
        if (broken) {
            execution.outcomes.push_back(broken);
            continue;
        }
        statement_.RestoreParameters(message);
        try {
            statement_.ExecuteUncommitted();
            execution.outcomes.emplace_back();
        } catch (const DatabaseError& failure) {
            if (failure.PoisonsSession()) broken = failure;
            execution.outcomes.emplace_back(failure);
            ++failures;
        }
    }
    messages_.clear();
    statement_.RestoreParameters(bound);
    if (failures > limits_.detailedFailures && !broken) {
        execution.outcomes.clear();
        execution.incomplete = DatabaseError(u"undetailed");
    }
    return execution;
}

}  // namespace velkaro::test
