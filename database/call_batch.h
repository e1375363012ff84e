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
// execution; a batch in which more fail is to be made again in smaller ones.
inline constexpr std::size_t kBatchDetailedFailures = 256;
// The server's buffer for the messages of one execution.
inline constexpr std::size_t kBatchBufferBytes = std::size_t{16} << 20;

// What an execution gave: for each message, nothing or its failure. Where
// the server refused the batch as too big, or ran it without detailing
// every failure, there are no outcomes but the reason: the transaction's
// work since its last commit is then to be rolled back and the messages
// made again in smaller batches.
struct BatchExecution {
    std::vector<std::optional<DatabaseError>> outcomes;
    std::optional<DatabaseError> incomplete;
};

class CallBatch {
public:
    // Null where batches cannot be had: a build without the Firebird 4
    // headers, a client library before Firebird 4, a server before 4.0, or
    // a statement whose parameters a message cannot carry. The statement
    // must be prepared and must not be executed on its own while the batch
    // lives.
    static std::unique_ptr<CallBatch> Open(SqlStatement& statement, DatabaseTransaction& transaction);
    virtual ~CallBatch() = default;

    // The bytes of one message.
    virtual std::size_t MessageLength() const = 0;
    // How many failed messages an execution details (kBatchDetailedFailures).
    virtual std::size_t DetailedFailures() const = 0;
    // The statement's parameter values as they are now, as a message.
    virtual std::string TakeMessage() const = 0;
    virtual void Add(const std::string& message) = 0;
    virtual std::size_t Size() const = 0;
    // Executes the messages added since the last execution, in order, each
    // undone alone when it fails. A failure of the batch as a whole is
    // thrown; the messages are gone either way.
    virtual BatchExecution Execute() = 0;
};

}  // namespace velkaro
