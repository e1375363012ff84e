// Many executions of one prepared procedure call in one round trip: the
// batches of the Firebird 4 client interface (IBatch). Each message carries
// the values its parameters had when it was taken; each is executed on its
// own, a failed one undone alone and reported with the status vector a
// single execution gives. A batch commits nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/database_error.h"

namespace velkaro {

class SqlStatement;
class DatabaseTransaction;

// The server details the failure of at most this many messages of one
// execution.
inline constexpr std::size_t kBatchDetailedFailures = 256;

// How a batch goes on after a failed message.
enum class AfterFailure {
    Continue,  // every message runs and reports its own outcome
    Stop,      // the messages after the first failed one are not executed
};

// What an execution gave, for each message executed in order: nothing or
// its failure. With AfterFailure::Stop the outcomes end at the first
// failure. detailsLost: the server ran every message but did not detail
// every failure (more than kBatchDetailedFailures); the outcomes then end
// before the first failure without its text, and the work is to be rolled
// back and made again in smaller batches.
struct BatchOutcomes {
    std::vector<std::optional<DatabaseError>> outcomes;
    bool detailsLost = false;
};

class CallBatch {
public:
    // Null where batches cannot be had: a build without the Firebird 4
    // headers, a client library before Firebird 4, a server before 4.0, or
    // a statement whose parameters a message cannot carry. The statement
    // must be prepared and must not be executed on its own while the batch
    // lives. maxMessages: the most messages one execution will hold, for
    // the size of the server's buffer.
    static std::unique_ptr<CallBatch> Open(SqlStatement& statement, DatabaseTransaction& transaction,
                                           AfterFailure afterFailure, std::size_t maxMessages);
    virtual ~CallBatch() = default;

    // The bytes of one message.
    virtual std::size_t MessageLength() const = 0;
    // How many failed messages of one execution are detailed
    // (kBatchDetailedFailures).
    virtual std::size_t DetailedFailures() const = 0;
    // The statement's parameter values as they are now, as a message.
    virtual std::string TakeMessage() const = 0;
    // The message stays the caller's and must live until the execution.
    virtual void Add(const std::string& message) = 0;
    virtual std::size_t Size() const = 0;
    // Executes the messages added since the last execution, in order, each
    // undone alone when it fails; where the server finds them too many for
    // its buffer, in halves (and so on). A failure of the batch as a whole
    // is thrown. The messages are gone afterwards, executed or not.
    virtual BatchOutcomes Execute() = 0;
    // One message as a single execution of the statement, with no message
    // added and not executed: one round trip where a batch takes two. Its
    // failure is returned as a message's would be; one of the batch or the
    // connection as a whole is thrown.
    virtual std::optional<DatabaseError> ExecuteOne(const std::string& message) = 0;
};

}  // namespace velkaro
