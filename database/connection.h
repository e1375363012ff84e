// The attachment and its transactions (a run has two: the import's, and the
// guard's, which holds the run's row lock to the end). A transaction refers
// to its connection, never the reverse; whoever owns them ends the
// transactions before the connection closes (CloseSession, FreeSession).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <ibase.h>

#include "database/session_options.h"

namespace velkaro {

struct FbClient;
class DatabaseTransaction;

// User SYSDBA (unless SetUser) and dialect 3 are built in; one attach
// attempt, no prompt. Without a chosen character set the connection takes
// the one that suits the database's default character set (CharsetFor): it
// attaches with WIN1252, reads the default and attaches again with
// ISO8859_1 for an ISO8859_1 or NONE database, whose bytes stay as always.
class DatabaseConnection {
public:
    DatabaseConnection() = default;
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    void SetServer(std::u16string server) { server_ = std::move(server); }
    void SetPath(std::u16string path) { path_ = std::move(path); }
    // The bytes as they are: no character set stands between them and the
    // server's comparison.
    void SetPassword(std::string password) { password_ = std::move(password); }
    // SYSDBA unless set: the import always runs as SYSDBA, the monitoring
    // check as a user of its own.
    void SetUser(std::u16string user) { user_ = std::move(user); }
    // nullopt: the character set follows the database's.
    void SetCharset(std::optional<ConnectionCharset> charset) { chosen_ = charset; }

    // Throws DatabaseError; does nothing when already open.
    void Open();
    // Detaches; the transaction must have ended (CloseSession does both).
    void Close() noexcept;
    // Close, for the end of the object's life.
    void Free() noexcept { Close(); }

    bool IsOpen() const { return handle_ != 0; }
    unsigned short Dialect() const { return dialect_; }
    // The character set of the open attachment.
    ConnectionCharset Charset() const { return charset_; }

private:
    // The transaction and the statements use the attachment; only the
    // connection attaches and detaches it.
    friend class DatabaseTransaction;
    friend class SqlStatement;
    friend class FirebirdCallBatch;
    isc_db_handle RawHandle() const { return handle_; }
    const FbClient& Client() const { return *client_; }
    void Attach(ConnectionCharset charset);
    std::u16string ReadDatabaseCharset();
    std::u16string server_;
    std::u16string path_;
    std::string password_;
    std::u16string user_ = u"SYSDBA";
    std::optional<ConnectionCharset> chosen_;
    ConnectionCharset charset_ = ConnectionCharset::Iso8859_1;
    const FbClient* client_ = nullptr;
    isc_db_handle handle_ = 0;
    unsigned short dialect_ = 3;
};

// Read committed, record versions, no wait, read-write; started on demand.
// In client commit mode every data-changing execution is committed with
// commit retaining; in server commit mode the server commits each one.
class DatabaseTransaction {
public:
    DatabaseTransaction() = default;
    ~DatabaseTransaction();
    DatabaseTransaction(const DatabaseTransaction&) = delete;
    DatabaseTransaction& operator=(const DatabaseTransaction&) = delete;

    void BindTo(DatabaseConnection& connection);
    // Before the transaction starts.
    void SetCommitMode(CommitMode mode) { commitMode_ = mode; }
    // Each data-changing execution is followed by a commit retaining.
    bool CommitsEachExecution() const { return commitMode_ == CommitMode::Client || commitMode_ == CommitMode::Batch; }
    bool Batches() const { return commitMode_ == CommitMode::Batch; }
    // Before the transaction starts: read only, which the server holds to
    // (a look that must change nothing).
    void SetReadOnly() { readOnly_ = true; }
    void EnsureStarted();
    void CommitRetaining();
    // A savepoint of the given name (a constant of the program's), which
    // replaces an earlier one of that name; and the undoing of what was done
    // since. One round trip each.
    void SetSavepoint(std::string_view name);
    void RollBackToSavepoint(std::string_view name);
    // Full commit; when that fails, a rollback, whose failure is thrown.
    void CommitElseRollBack();
    // Full commit, whose failure is thrown: work that must be stored (the
    // import date). The transaction stays as it was after a failure.
    void Commit();
    // Undoes everything; a failure is thrown.
    void Rollback();
    void Free() noexcept;

    bool IsStarted() const { return handle_ != 0; }

private:
    // The statements and their batches execute in the transaction; only the
    // transaction starts and ends it.
    friend class SqlStatement;
    friend class FirebirdCallBatch;
    isc_tr_handle RawHandle() const { return handle_; }

    DatabaseConnection* connection_ = nullptr;
    isc_tr_handle handle_ = 0;
    CommitMode commitMode_ = CommitMode::Client;
    bool readOnly_ = false;
};

// Ends the transaction (commit, else rollback, whose failure is thrown) and
// then closes the connection: the one way a session is closed.
void CloseSession(DatabaseTransaction& transaction, DatabaseConnection& connection);
// The same without failures, for the top-level failure path.
void FreeSession(DatabaseTransaction& transaction, DatabaseConnection& connection) noexcept;

}  // namespace velkaro
