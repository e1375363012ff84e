/*
 * Runs each stored message as an execution of its own. A message is the statement's saved
 * parameter values: it is restored into the shared statement, executed without a commit, and the
 * caller's values are put back afterwards. Failures become outcomes in message order, cut short as
 * by a server that details only so many.
 */
#include "tests/support/serial_call_batch.h"

#include <stdexcept>

#include "database/sql_statement.h"

namespace velkaro::test {

// The returned function keeps its own copy of the limit and ignores the transaction and the size
// it is handed.
std::function<std::unique_ptr<CallBatch>(SqlStatement&, DatabaseTransaction&, AfterFailure, std::size_t)>
SerialCallBatch::Opener(std::size_t detailedFailures) {
    return [detailedFailures](SqlStatement& statement, DatabaseTransaction&, AfterFailure afterFailure,
                              std::size_t) -> std::unique_ptr<CallBatch> {
        return std::make_unique<SerialCallBatch>(statement, afterFailure, detailedFailures);
    };
}

std::size_t SerialCallBatch::MessageLength() const { return statement_.SaveParameters().size(); }

std::string SerialCallBatch::TakeMessage() const { return statement_.SaveParameters(); }

std::optional<DatabaseError> SerialCallBatch::ExecuteOne(const std::string& message) {
    if (!messages_.empty()) throw std::logic_error("a single execution among a batch's messages");
    const std::string bound = statement_.SaveParameters();
    statement_.RestoreParameters(message);
    std::optional<DatabaseError> failure;
    try {
        statement_.ExecuteUncommitted();
    } catch (const DatabaseError& refused) {
        failure = refused;
    }
    // Put back before the throw below, so the caller finds its own values even when the session is
    // lost.
    statement_.RestoreParameters(bound);
    if (failure && failure->PoisonsSession()) throw *failure;
    return failure;
}

BatchOutcomes SerialCallBatch::Execute() {
    BatchOutcomes result;
    std::optional<DatabaseError> broken;
    // A batch leaves the statement's values alone: the caller may have bound
    // the next line already.
    const std::string bound = statement_.SaveParameters();
    for (const std::string& message : messages_) {
        if (broken) {
            result.outcomes.push_back(broken);
            continue;
        }
        statement_.RestoreParameters(message);
        try {
            statement_.ExecuteUncommitted();
            result.outcomes.emplace_back();
        } catch (const DatabaseError& failure) {
            if (failure.PoisonsSession()) broken = failure;
            result.outcomes.emplace_back(failure);
            // The refused message's outcome is then the last one; later messages are dropped
            // without having run.
            if (afterFailure_ == AfterFailure::Stop) break;
        }
    }
    messages_.clear();
    statement_.RestoreParameters(bound);
    // Every message ran; the outcomes end before the first failure the
    // server would not detail.
    std::size_t failures = 0;
    // With a limit of 1, the outcomes ok, failed, ok, failed, ok are cut to the first three. After
    // a session failure nothing is cut.
    for (std::size_t i = 0; i < result.outcomes.size() && !broken; ++i) {
        if (result.outcomes[i] && ++failures > detailedFailures_) {
            result.outcomes.resize(i);
            result.detailsLost = true;
        }
    }
    return result;
}

}  // namespace velkaro::test
