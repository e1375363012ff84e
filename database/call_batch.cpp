#include "database/call_batch.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "database/batch_parts.h"
#include "database/call_timeout.h"
#include "database/connection.h"
#include "database/fb_client.h"
#include "database/interface_ref.h"
#include "database/sql_statement.h"

#if VELKARO_HAVE_BATCH
#include <firebird/Interface.h>
#endif

namespace velkaro {

#if VELKARO_HAVE_BATCH

namespace {

// The server's buffer for one batch: its default, or what a full batch of
// messages of this length needs twice over (the server keeps each
// aligned), up to the server's largest.
std::size_t BatchBufferBytes(std::size_t messageLength, std::size_t maxMessages) {
    constexpr std::size_t kDefault = std::size_t{16} << 20;
    constexpr std::size_t kLargest = std::size_t{256} << 20;
    return std::min(kLargest, std::max(kDefault, 2 * messageLength * maxMessages));
}

// isc_batch_det_err: the server details no more failures of this batch.
constexpr ISC_STATUS kBatchDetailsMissing = 335545172;
// isc_batch_too_big: the messages do not fit the server's buffer.
constexpr ISC_STATUS kBatchTooBig = 335545198;

// A status vector of the object interface with the wrapper its calls take.
struct OwnStatus {
    explicit OwnStatus(Firebird::IMaster* master) : owner(master->getStatus()), wrapper(owner.Get()) {}
    bool HasFailed() const { return (owner->getState() & Firebird::IStatus::STATE_ERRORS) != 0; }

    InterfaceRef<Firebird::IStatus> owner;
    Firebird::CheckStatusWrapper wrapper;
};

// The batch on the server, reached only through this: every method that
// talks to the server is a ServerCall by construction, as FbClient's
// functions are. Closed by its owner (Close); where that never came, the
// local object is still released.
class ServerBatch {
public:
    void Create(Firebird::IStatement* statement, Firebird::CheckStatusWrapper* status,
                Firebird::IMessageMetadata* metadata, unsigned length, const unsigned char* parameters) {
        const ServerCall call;
        batch_.Reset(statement->createBatch(status, metadata, length, parameters));
    }
    bool IsOpen() const { return static_cast<bool>(batch_); }
    void Add(Firebird::CheckStatusWrapper* status, const void* message) {
        const ServerCall call;
        batch_->add(status, 1, message);
    }
    // Each of its calls may take TIMEOUT, as one at a time.
    InterfaceRef<Firebird::IBatchCompletionState> Execute(Firebird::CheckStatusWrapper* status,
                                                          Firebird::ITransaction* transaction, std::size_t calls) {
        const ServerCall call(calls);
        return InterfaceRef<Firebird::IBatchCompletionState>(batch_->execute(status, transaction));
    }
    // Drops the messages added since the last execution, here and on the server.
    void Cancel(Firebird::CheckStatusWrapper* status) {
        const ServerCall call;
        batch_->cancel(status);
    }
    // Closes the batch on the server; where that fails, only the local object goes.
    void Close(Firebird::CheckStatusWrapper* status) noexcept {
        if (!batch_) return;
        {
            const ServerCall call;
            batch_->close(status);
        }
        // A close that succeeded has released the batch itself.
        if ((status->getState() & Firebird::IStatus::STATE_ERRORS) == 0) batch_.Forget();
        batch_.Reset();
    }

private:
    InterfaceRef<Firebird::IBatch> batch_;
};

}  // namespace

// Reached as a friend of SqlStatement and SqlParam, for the handle and the
// stored values.
class FirebirdCallBatch final : public CallBatch {
public:
    static std::unique_ptr<CallBatch> Open(SqlStatement& statement, DatabaseTransaction& transaction,
                                           AfterFailure afterFailure, std::size_t maxMessages);
    ~FirebirdCallBatch() override;

    std::size_t MessageLength() const override { return messageLength_; }
    std::size_t DetailedFailures() const override { return kBatchDetailedFailures; }
    std::string TakeMessage() const override;
    void Add(const std::string& message) override { pending_.push_back(&message); }
    std::size_t Size() const override { return pending_.size(); }
    BatchOutcomes Execute() override;
    std::optional<DatabaseError> ExecuteOne(const std::string& message) override;

private:
    FirebirdCallBatch(SqlStatement& statement, DatabaseTransaction& transaction, Firebird::IMaster* master)
        : statement_(statement),
          parameterList_(statement.parameterList_),
          transaction_(transaction),
          master_(master),
          own_(master) {}
    bool HasFailed() const { return own_.HasFailed(); }
    bool TooBig() const { return HasFailed() && status_.getErrors()[1] == kBatchTooBig; }
    [[noreturn]] void ThrowStatus() const;
    // Nothing where the server found the messages too many; a single
    // message too big for it throws the server's failure.
    std::optional<BatchOutcomes> ExecuteOnce(Firebird::ITransaction* transaction, const std::string* const* messages,
                                             std::size_t count);

    SqlStatement& statement_;
    // The statement's parameters when the batch was made: messages are laid
    // out for them.
    std::uint64_t parameterList_;
    DatabaseTransaction& transaction_;
    Firebird::IMaster* master_;
    OwnStatus own_;
    Firebird::CheckStatusWrapper& status_ = own_.wrapper;
    InterfaceRef<Firebird::IStatement> istatement_;
    InterfaceRef<Firebird::IMessageMetadata> metadata_;
    // Declared after what it is made of, so that it goes first.
    ServerBatch batch_;
    std::vector<unsigned> offsets_;
    std::vector<unsigned> nullOffsets_;
    unsigned messageLength_ = 0;
    // Added and not yet executed; the caller keeps them until the execution.
    std::vector<const std::string*> pending_;
    // For single executions (ExecuteOne).
    std::unique_ptr<SqlStatement> single_;
    AfterFailure afterFailure_ = AfterFailure::Continue;
};

std::unique_ptr<CallBatch> FirebirdCallBatch::Open(SqlStatement& statement, DatabaseTransaction& transaction,
                                                   AfterFailure afterFailure, std::size_t maxMessages) {
    const FbClient& client = statement.connection_->Client();
    if (client.get_master_interface == nullptr || statement.handle_ == 0) return nullptr;
    auto* master = static_cast<Firebird::IMaster*>(client.get_master_interface());
    std::unique_ptr<FirebirdCallBatch> batch(new FirebirdCallBatch(statement, transaction, master));
    batch->afterFailure_ = afterFailure;
    const ServerCall call;
    ISC_STATUS_ARRAY status{};
    client.get_statement_interface(status, static_cast<void*>(batch->istatement_.Out()), &statement.handle_);
    if (velkaro::Failed(status) || !batch->istatement_) return nullptr;

    // The message as the program stores the values: text as VARCHAR.
    const InterfaceRef<Firebird::IMessageMetadata> declared(batch->istatement_->getInputMetadata(&batch->status_));
    if (batch->HasFailed()) return nullptr;
    const InterfaceRef<Firebird::IMetadataBuilder> builder(declared->getBuilder(&batch->status_));
    if (batch->HasFailed()) return nullptr;
    const std::vector<SqlParam>& params = statement.params_;
    for (unsigned i = 0; i < params.size(); ++i)
        builder->setType(&batch->status_, i, static_cast<unsigned>(params[i].Type() | 1));
    if (batch->HasFailed()) return nullptr;
    batch->metadata_.Reset(builder->getMetadata(&batch->status_));
    if (batch->HasFailed() || !batch->metadata_ || batch->metadata_->getCount(&batch->status_) != params.size())
        return nullptr;
    for (unsigned i = 0; i < params.size(); ++i) {
        if (batch->metadata_->getLength(&batch->status_, i) + (params[i].Type() == SQL_VARYING ? 2u : 0u) !=
            params[i].StoredBytes())
            return nullptr;
        batch->offsets_.push_back(batch->metadata_->getOffset(&batch->status_, i));
        batch->nullOffsets_.push_back(batch->metadata_->getNullOffset(&batch->status_, i));
    }
    // The client library copies each message at its aligned length, which
    // may be a few bytes beyond the message's own.
    batch->messageLength_ = batch->metadata_->getAlignedLength(&batch->status_);

    const InterfaceRef<Firebird::IXpbBuilder> parameters(
        master->getUtilInterface()->getXpbBuilder(&batch->status_, Firebird::IXpbBuilder::BATCH, nullptr, 0));
    if (batch->HasFailed()) return nullptr;
    parameters->insertInt(&batch->status_, Firebird::IBatch::TAG_MULTIERROR,
                          afterFailure == AfterFailure::Continue ? 1 : 0);
    parameters->insertInt(&batch->status_, Firebird::IBatch::TAG_DETAILED_ERRORS,
                          static_cast<int>(kBatchDetailedFailures));
    parameters->insertInt(&batch->status_, Firebird::IBatch::TAG_BUFFER_BYTES_SIZE,
                          static_cast<int>(BatchBufferBytes(batch->messageLength_, maxMessages)));
    const unsigned length = parameters->getBufferLength(&batch->status_);
    const unsigned char* buffer = parameters->getBuffer(&batch->status_);
    batch->batch_.Create(batch->istatement_.Get(), &batch->status_, batch->metadata_.Get(), length, buffer);
    // A server before 4.0, or a client speaking an older protocol to it.
    if (batch->HasFailed() || !batch->batch_.IsOpen()) return nullptr;
    return batch;
}

FirebirdCallBatch::~FirebirdCallBatch() { batch_.Close(&status_); }

std::string FirebirdCallBatch::TakeMessage() const {
    if (statement_.parameterList_ != parameterList_) throw std::logic_error("batch of a statement text that is gone");
    std::string message(messageLength_, '\0');
    const std::vector<SqlParam>& params = statement_.params_;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const short null = params[i].IsNull() ? -1 : 0;
        std::memcpy(message.data() + nullOffsets_[i], &null, sizeof null);
        if (null == 0) std::memcpy(message.data() + offsets_[i], params[i].Stored(), params[i].StoredBytes());
    }
    return message;
}

void FirebirdCallBatch::ThrowStatus() const {
    throw ErrorFromStatus(statement_.connection_->Client(), status_.getErrors());
}

BatchOutcomes FirebirdCallBatch::Execute() {
    std::vector<const std::string*> messages;
    messages.swap(pending_);
    if (messages.empty()) return {};
    const FbClient& client = statement_.connection_->Client();
    transaction_.EnsureStarted();
    InterfaceRef<Firebird::ITransaction> transaction;
    ISC_STATUS_ARRAY status{};
    isc_tr_handle handle = transaction_.RawHandle();
    client.get_transaction_interface(status, static_cast<void*>(transaction.Out()), &handle);
    CheckStatus(client, status);
    return ExecuteInParts(messages.size(), afterFailure_, [&](std::size_t first, std::size_t count) {
        return ExecuteOnce(transaction.Get(), messages.data() + first, count);
    });
}

// A twin of the statement, prepared on the first single execution: the
// client library refuses to execute a statement on its own while it has a
// batch. The message goes back into the parameters' stored form.
std::optional<DatabaseError> FirebirdCallBatch::ExecuteOne(const std::string& message) {
    if (!pending_.empty()) throw std::logic_error("a single execution among a batch's messages");
    if (!single_) {
        single_ = std::make_unique<SqlStatement>();
        single_->Bind(*statement_.connection_, *statement_.transaction_);
        single_->SetSql(statement_.sql_);
        single_->Prepare();
    }
    std::string values;
    const std::vector<SqlParam>& params = statement_.params_;
    for (std::size_t i = 0; i < params.size(); ++i) {
        values.append(message, nullOffsets_[i], sizeof(short));
        values.append(message, offsets_[i], params[i].StoredBytes());
    }
    single_->RestoreParameters(values);
    try {
        single_->ExecuteUncommitted();
    } catch (const DatabaseError& failure) {
        if (failure.PoisonsSession()) throw;
        return failure;
    }
    return std::nullopt;
}

std::optional<BatchOutcomes> FirebirdCallBatch::ExecuteOnce(Firebird::ITransaction* transaction,
                                                            const std::string* const* messages, std::size_t count) {
    // Cancels the messages added so far where the server found them too
    // many, and throws any other failure.
    const auto droppedAsTooBig = [&]() -> bool {
        if (!TooBig() || count == 1) ThrowStatus();
        OwnStatus cancelled(master_);
        batch_.Cancel(&cancelled.wrapper);
        if (cancelled.HasFailed()) ThrowStatus();
        return true;
    };
    status_.init();
    for (std::size_t i = 0; i < count; ++i) {
        batch_.Add(&status_, messages[i]->data());
        if (HasFailed() && droppedAsTooBig()) return std::nullopt;
    }
    const FbClient& client = statement_.connection_->Client();
    BatchOutcomes result;
    const InterfaceRef<Firebird::IBatchCompletionState> state = batch_.Execute(&status_, transaction, count);
    if (HasFailed() && droppedAsTooBig()) return std::nullopt;
    const InterfaceRef<Firebird::IStatus> failure(master_->getStatus());
    const unsigned executed = std::min<unsigned>(state->getSize(&status_), static_cast<unsigned>(count));
    for (unsigned i = 0; i < executed; ++i) {
        if (state->getState(&status_, i) != Firebird::IBatchCompletionState::EXECUTE_FAILED) {
            result.outcomes.emplace_back();
            continue;
        }
        failure->init();
        state->getStatus(&status_, failure.Get(), i);
        const ISC_STATUS* errors = status_.getErrors();
        const bool missing = HasFailed() ? errors[0] == isc_arg_gds && errors[1] == kBatchDetailsMissing
                                         : (failure->getState() & Firebird::IStatus::STATE_ERRORS) == 0;
        if (missing) {
            // Never reported without its text: made again in smaller batches.
            result.detailsLost = true;
            break;
        }
        if (HasFailed()) ThrowStatus();
        result.outcomes.emplace_back(ErrorFromStatus(client, failure->getErrors()));
        if (afterFailure_ == AfterFailure::Stop) break;
    }
    return result;
}

std::unique_ptr<CallBatch> CallBatch::Open(SqlStatement& statement, DatabaseTransaction& transaction,
                                           AfterFailure afterFailure, std::size_t maxMessages) {
    return FirebirdCallBatch::Open(statement, transaction, afterFailure, maxMessages);
}

#else

std::unique_ptr<CallBatch> CallBatch::Open(SqlStatement&, DatabaseTransaction&, AfterFailure, std::size_t) {
    return nullptr;
}

#endif

}  // namespace velkaro
