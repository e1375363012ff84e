// A throwaway database with the test schema on the private server that
// scripts/firebird-server started (VELKARO_FB_PORT, ISC_PASSWORD). Without
// that server the test fails; it is never skipped.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkaro::test {

using Row = std::vector<std::optional<std::string>>;  // Windows-1252 bytes, nullopt for NULL

struct TestServer {
    std::string port;
    std::string root;
    std::string password;
};

// Throws std::runtime_error when the private server's variables are missing.
const TestServer& RequireTestServer();

// A query over a connection of its own to any database, in that connection
// character set.
std::vector<Row> QueryDatabase(const std::string& dsn, const std::string& password, std::string_view sql,
                               const std::string& connectionCharset = "ISO8859_1");

// A statement over a connection of its own (in that character set),
// committed at once.
void ExecuteOnDatabase(const std::string& dsn, const std::string& password, std::string_view sql,
                       const std::string& connectionCharset = "ISO8859_1");

// The target schema: the one shipped for administrators (contrib/) alone,
// or with the tests' recording procedures on top (tests/database/).
enum class Schema { Recording, Shipped };

// Creates a database with the test schema and that default character set;
// UTF8, as README creates it, unless a test asks for another.
void CreateSchemaDatabase(const std::string& dsn, const std::string& password, const std::string& charset = "UTF8",
                          Schema schema = Schema::Recording);

// A statement executed in a transaction that stays open while the object
// lives: the locks of another user's unfinished work.
class OpenTransaction {
public:
    OpenTransaction(const std::string& dsn, const std::string& password, std::string_view sql);
    ~OpenTransaction();
    OpenTransaction(const OpenTransaction&) = delete;
    OpenTransaction& operator=(const OpenTransaction&) = delete;

private:
    struct Handles;
    std::unique_ptr<Handles> handles_;
};

// The series of the client library the tests load (3, 4, ...).
int ClientSeries();

// Whether COMMIT=BATCH gets batches here: a build with them, a client and
// the private server (VELKARO_FB_SERIES) of Firebird 4 or later.
bool BatchesAvailable();

class TestDatabase {
public:
    explicit TestDatabase(const std::string& charset = "UTF8", Schema schema = Schema::Recording);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    std::string Server() const { return "127.0.0.1/" + RequireTestServer().port; }
    const std::string& Path() const { return path_; }
    std::string Dsn() const { return Server() + ":" + path_; }

    // Over a connection of its own, committed at once; its character set is
    // the one a run takes without CHARSET, so that rows read as Windows-1252.
    void Execute(std::string_view sql) const;
    std::vector<Row> Query(std::string_view sql) const;

private:
    std::string path_;
    std::string connectionCharset_;
};

}  // namespace velkaro::test
