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

// At most this many messages a batch: the server keeps the status of at
// most 256 failed messages per execution.
inline constexpr std::size_t kMaxBatchMessages = 256;

class CallBatch {
public:
    // Null where batches cannot be had: a build without the Firebird 4
    // headers, a client library before Firebird 4, a server before 4.0, or
    // a statement whose parameters a message cannot carry. The statement
    // must be prepared and must not be executed on its own while the batch
    // lives.
    static std::unique_ptr<CallBatch> Open(SqlStatement& statement, DatabaseTransaction& transaction);
    virtual ~CallBatch() = default;

    // The statement's parameter values as they are now, as a message.
    virtual std::string TakeMessage() const = 0;
    virtual void Add(const std::string& message) = 0;
    virtual std::size_t Size() const = 0;
    // Executes the messages added since the last execution, in order: for
    // each, nothing or its failure. A failure of the batch as a whole is
    // thrown.
    virtual std::vector<std::optional<DatabaseError>> Execute() = 0;
};

}  // namespace velkaro
