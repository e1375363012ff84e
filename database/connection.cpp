/*
 * Attaches to a Firebird database and runs transactions on the attachment, through the client
 * library's function table. Opening may attach twice: the connection charset can depend on what
 * the database itself declares, and that can only be read once attached. A transaction borrows its
 * connection and starts on demand; its handle is reset to 0 when it ends, which makes a second
 * commit or rollback do nothing. The transaction has to end while the connection is still open, so
 * the session functions at the end free or commit it first and detach afterwards.
 */
#include "database/connection.h"

#include <array>
#include <string>
#include <string_view>

#include "base/codepage.h"
#include "base/messages.h"
#include "database/attach_parameters.h"
#include "database/database_error.h"
#include "database/fb_client.h"
#include "database/info_buffer.h"
#include "database/sql_statement.h"

namespace velkaro {
namespace {

// Falls back to dialect 3 when the reply holds no dialect item or a value below 1.
unsigned short QueryDialect(const FbClient& client, isc_db_handle* db) {
    ISC_STATUS_ARRAY status{};
    const char items[] = {isc_info_db_sql_dialect, isc_info_end};
    char result[32] = {};
    client.database_info(status, db, sizeof items, items, sizeof result, result);
    CheckStatus(client, status);
    const auto dialect = ReadInfoInteger(result, sizeof result, isc_info_db_sql_dialect);
    return dialect && *dialect >= 1 ? static_cast<unsigned short>(*dialect) : 3;
}

// COALESCE turns a NULL charset name into the text NONE, so the reader gets a name either way.
constexpr std::u16string_view kDatabaseCharsetSql =
    u"SELECT COALESCE(RDB$CHARACTER_SET_NAME, 'NONE') FROM RDB$DATABASE";

}  // namespace

DatabaseConnection::~DatabaseConnection() { Free(); }

// With no charset chosen, attaches as Win1252 and reads the database's own. If CharsetFor maps
// that to Win1252 too, the first attachment stays; otherwise it is closed and a second one made.
void DatabaseConnection::Open() {
    if (IsOpen()) return;
    if (!IsValidConnectionPath(path_)) throw DatabaseError(messages::kInvalidConnectionPath);
    client_ = &LoadFbClient();
    Attach(chosen_.value_or(ConnectionCharset::Win1252));
    if (chosen_) return;
    std::u16string database;
    try {
        database = ReadDatabaseCharset();
    } catch (...) {
        // Left open, the connection would make the next Open return at once, with the charset
        // never settled.
        Close();
        throw;
    }
    if (CharsetFor(database) == charset_) return;
    Close();
    Attach(CharsetFor(database));
}

void DatabaseConnection::Attach(ConnectionCharset charset) {
    const std::string dpb = BuildDpb(user_, password_, CharsetName(charset));
    const std::string attachBytes = EncodeWindows1252(AttachString(server_, path_));

    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = 0;
    client_->attach_database(status, static_cast<short>(attachBytes.size()), attachBytes.c_str(), &handle,
                             static_cast<short>(dpb.size()), dpb.data());
    CheckStatus(*client_, status);
    // Stored only after a successful attach, so a refused one leaves the connection closed.
    handle_ = handle;
    charset_ = charset;
    try {
        dialect_ = QueryDialect(*client_, &handle_);
    } catch (...) {
        Close();
        throw;
    }
}

// In a read-only transaction of its own, ended before the attachment is used.
std::u16string DatabaseConnection::ReadDatabaseCharset() {
    DatabaseTransaction look;
    look.BindTo(*this);
    look.SetReadOnly();
    std::u16string name;
    {
        // The inner block destroys the statement before the transaction it is bound to is rolled
        // back.
        SqlStatement statement;
        statement.Bind(*this, look);
        statement.SetSql(kDatabaseCharsetSql);
        statement.Execute();
        while (statement.Fetch()) name = statement.Column(0).AsText();
    }
    look.Rollback();
    return name;
}

void DatabaseConnection::Close() noexcept {
    if (!IsOpen()) return;
    // A failed detach leaves the attachment to the server: the connection
    // counts as closed either way.
    ISC_STATUS_ARRAY status{};
    client_->detach_database(status, &handle_);
    handle_ = 0;
}

DatabaseTransaction::~DatabaseTransaction() { Free(); }

void DatabaseTransaction::BindTo(DatabaseConnection& connection) { connection_ = &connection; }

// The parameters are read-committed and nowait: a lock conflict is reported at once instead of
// waited for. A writing transaction in CommitMode::Server sends six bytes, the last being
// autocommit.
void DatabaseTransaction::EnsureStarted() {
    if (IsStarted()) return;
    std::string tpb = {isc_tpb_version3, static_cast<char>(readOnly_ ? isc_tpb_read : isc_tpb_write),
                       isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    if (commitMode_ == CommitMode::Server) tpb += static_cast<char>(isc_tpb_autocommit);
    const FbClient& client = connection_->Client();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = connection_->RawHandle();
    client.start_transaction(status, &handle_, 1, &db, static_cast<unsigned short>(tpb.size()), tpb.data());
    if (Failed(status)) {
        // Zeroed so that the next EnsureStarted tries again.
        handle_ = 0;
        throw ErrorFromStatus(client, status);
    }
}

// The handle stays valid: work goes on in the same transaction context after the commit.
void DatabaseTransaction::CommitRetaining() {
    const FbClient& client = connection_->Client();
    ISC_STATUS_ARRAY status{};
    client.commit_retaining(status, &handle_);
    CheckStatus(client, status);
}

namespace {

void ExecuteInTransaction(const FbClient& client, isc_db_handle database, isc_tr_handle& transaction,
                          unsigned short dialect, const std::string& sql) {
    ISC_STATUS_ARRAY status{};
    client.dsql_execute_immediate(status, &database, &transaction, static_cast<unsigned short>(sql.size()), sql.c_str(),
                                  dialect, nullptr);
    CheckStatus(client, status);
}

}  // namespace

// The name goes into the SQL text unquoted, so it must be a plain identifier.
void DatabaseTransaction::SetSavepoint(std::string_view name) {
    EnsureStarted();
    ExecuteInTransaction(connection_->Client(), connection_->RawHandle(), handle_, connection_->Dialect(),
                         "SAVEPOINT " + std::string(name));
}

// Starts no transaction, since a savepoint exists only within the one that set it.
void DatabaseTransaction::RollBackToSavepoint(std::string_view name) {
    ExecuteInTransaction(connection_->Client(), connection_->RawHandle(), handle_, connection_->Dialect(),
                         "ROLLBACK TO SAVEPOINT " + std::string(name));
}

// A refused commit is not reported: the work is rolled back and the call returns normally. It
// throws only when the rollback fails too, with the rollback's error.
void DatabaseTransaction::CommitElseRollBack() {
    if (!IsStarted()) return;
    const FbClient& client = connection_->Client();
    ISC_STATUS_ARRAY status{};
    client.commit_transaction(status, &handle_);
    if (!Failed(status)) {
        handle_ = 0;
        return;
    }
    ISC_STATUS_ARRAY rollbackStatus{};
    client.rollback_transaction(rollbackStatus, &handle_);
    CheckStatus(client, rollbackStatus);
    handle_ = 0;
}

// A refused commit throws and keeps the handle, so the caller can still call Rollback.
void DatabaseTransaction::Commit() {
    if (!IsStarted()) return;
    const FbClient& client = connection_->Client();
    ISC_STATUS_ARRAY status{};
    client.commit_transaction(status, &handle_);
    CheckStatus(client, status);
    handle_ = 0;
}

void DatabaseTransaction::Rollback() {
    if (!IsStarted()) return;
    const FbClient& client = connection_->Client();
    ISC_STATUS_ARRAY status{};
    client.rollback_transaction(status, &handle_);
    CheckStatus(client, status);
    handle_ = 0;
}

// Commits pending work rather than discarding it, also from the destructor. Once the connection is
// closed, only the handle is forgotten.
void DatabaseTransaction::Free() noexcept {
    if (!IsStarted() || connection_ == nullptr || !connection_->IsOpen()) {
        handle_ = 0;
        return;
    }
    try {
        CommitElseRollBack();
    } catch (...) {
        // Freeing never fails; the server ends the transaction with the attachment.
    }
    handle_ = 0;
}

// Detaches even when ending the transaction fails, then passes that failure on.
void CloseSession(DatabaseTransaction& transaction, DatabaseConnection& connection) {
    try {
        transaction.CommitElseRollBack();
    } catch (...) {
        connection.Close();
        throw;
    }
    connection.Close();
}

void FreeSession(DatabaseTransaction& transaction, DatabaseConnection& connection) noexcept {
    // In the other order, Free would find the connection closed and drop the handle without a
    // commit.
    transaction.Free();
    connection.Free();
}

}  // namespace velkaro
