// The attachment and the one transaction of a run.
#pragma once

#include <cstdint>
#include <string>

#include <ibase.h>

namespace velkaro {

struct FbClient;
class DatabaseTransaction;

// User SYSDBA, character set ISO8859_1 and dialect 3 are built in; one
// attach attempt, no prompt.
class DatabaseConnection {
public:
    DatabaseConnection() = default;
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    void SetServer(std::u16string server) { server_ = std::move(server); }
    void SetPath(std::u16string path) { path_ = std::move(path); }
    void SetPassword(std::u16string password) { password_ = std::move(password); }

    // Throws DatabaseError; does nothing when already open.
    void Open();
    // Ends the transaction (commit, else rollback, which may throw) and detaches.
    void Close();
    // Close without failures, for the end of the object's life.
    void Free() noexcept;

    bool IsOpen() const { return handle_ != 0; }
    isc_db_handle* Handle() { return &handle_; }
    unsigned short Dialect() const { return dialect_; }
    const FbClient& Client() const { return *client_; }

private:
    friend class DatabaseTransaction;

    std::u16string server_;
    std::u16string path_;
    std::u16string password_;
    const FbClient* client_ = nullptr;
    isc_db_handle handle_ = 0;
    unsigned short dialect_ = 3;
    DatabaseTransaction* transaction_ = nullptr;
};

// Read committed, record versions, no wait, read-write; started on demand
// and committed with commit retaining after every data-changing execution.
class DatabaseTransaction {
public:
    DatabaseTransaction() = default;
    ~DatabaseTransaction();
    DatabaseTransaction(const DatabaseTransaction&) = delete;
    DatabaseTransaction& operator=(const DatabaseTransaction&) = delete;

    void BindTo(DatabaseConnection& connection);
    void EnsureStarted();
    void CommitRetaining();
    // Full commit; when that fails, a rollback, whose failure is thrown.
    void End();
    void Free() noexcept;

    bool IsStarted() const { return handle_ != 0; }
    isc_tr_handle* Handle() { return &handle_; }
    DatabaseConnection& Connection() { return *connection_; }

private:
    friend class DatabaseConnection;

    DatabaseConnection* connection_ = nullptr;
    isc_tr_handle handle_ = 0;
};

}  // namespace velkaro
