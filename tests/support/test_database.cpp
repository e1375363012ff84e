/*
 * Creates, fills, queries and drops throwaway Firebird databases through the C API. Port, root
 * folder and password come from the environment; statements and queries then each get an
 * attachment and transaction of their own, and a checked call that fails becomes an exception with
 * the server's messages. Whatever is not committed explicitly is rolled back when its session
 * object goes, which cleans up after an exception and also ends a transaction held open on
 * purpose. The schema scripts run through isql as a child process.
 */
#include "tests/support/test_database.h"

#include <ibase.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "tests/support/process.h"

namespace velkaro::test {
namespace {

// fb_interpret writes one message per call, moves the cursor on and returns 0 at the end, so the
// text gets one line per message.
std::string StatusText(const ISC_STATUS* status) {
    std::string text;
    char buffer[1024];
    const ISC_STATUS* cursor = status;
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0) text += std::string(buffer) + "\n";
    return text;
}

// An error vector starts with 1 followed by a nonzero code. Success has zero there, even if
// warnings follow, and passes.
void Check(const ISC_STATUS* status, std::string_view what) {
    if (status[0] == 1 && status[1] != 0) throw std::runtime_error(std::string(what) + ": " + StatusText(status));
}

// Each entry is a code byte, a length byte and the text without a terminator: SYSDBA becomes its
// code, 6 and the six letters. The single length byte limits a value to 255 bytes.
std::string Dpb(const std::string& password, const std::string& charset = "ISO8859_1") {
    std::string dpb(1, isc_dpb_version1);
    for (const auto& [code, text] : {std::pair<int, std::string>{isc_dpb_user_name, "SYSDBA"},
                                     {isc_dpb_password, password},
                                     {isc_dpb_lc_ctype, charset}}) {
        dpb += static_cast<char>(code);
        dpb += static_cast<char>(text.size());
        dpb += text;
    }
    return dpb;
}

// One attachment and transaction for one helper call.
class Session {
public:
    Session(const std::string& dsn, const std::string& password, const std::string& charset = "ISO8859_1") {
        ISC_STATUS_ARRAY status{};
        const std::string dpb = Dpb(password, charset);
        isc_attach_database(status, 0, dsn.c_str(), &db_, static_cast<short>(dpb.size()), dpb.data());
        Check(status, "attach " + dsn);
        isc_start_transaction(status, &tr_, 1, &db_, 0, nullptr);
        Check(status, "start transaction");
    }
    ~Session() {
        ISC_STATUS_ARRAY status{};
        // Commit leaves tr_ at 0, so only unfinished work is rolled back. The status goes unread,
        // as a destructor must not throw.
        if (tr_ != 0) isc_rollback_transaction(status, &tr_);
        isc_detach_database(status, &db_);
    }
    void Commit() {
        ISC_STATUS_ARRAY status{};
        isc_commit_transaction(status, &tr_);
        // A failed commit throws before tr_ is cleared, so the destructor still rolls back.
        Check(status, "commit");
        tr_ = 0;
    }
    isc_db_handle db_ = 0;
    isc_tr_handle tr_ = 0;
};

// The process id keeps test programs running side by side apart, the counter the databases of one
// program: process 4711 makes test-4711-0.fdb, then test-4711-1.fdb.
std::string NextDatabasePath() {
    static std::atomic<int> counter{0};
    return RequireTestServer().root + "/data/test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) +
           ".fdb";
}

}  // namespace

const TestServer& RequireTestServer() {
    // Read once and kept; if the lambda throws, the static stays uninitialised and the next call
    // tries again.
    static const TestServer server = [] {
        const char* port = std::getenv("VELKARO_FB_PORT");
        const char* root = std::getenv("VELKARO_FB_ROOT");
        const char* password = std::getenv("ISC_PASSWORD");
        if (!port || !root || !password) {
            throw std::runtime_error(
                "the private Firebird server is not running: start it with "
                "eval \"$(scripts/firebird-server start DIR)\" before the database tests");
        }
        return TestServer{port, root, password};
    }();
    return server;
}

void CreateSchemaDatabase(const std::string& dsn, const std::string& password, const std::string& charset,
                          Schema schema) {
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    const std::string create =
        "CREATE DATABASE '" + dsn + "' USER 'SYSDBA' PASSWORD '" + password + "' DEFAULT CHARACTER SET " + charset;
    // CREATE DATABASE starts from a zero handle and leaves db attached to the new database. The 3
    // is the SQL dialect.
    isc_dsql_execute_immediate(status, &db, &tr, 0, create.c_str(), 3, nullptr);
    Check(status, "create database " + dsn);
    isc_detach_database(status, &db);
    // No synchronous writes: the tests ask nothing of a power cut, and a disk
    // that other jobs of a loaded machine keep busy held one commit's write
    // longer than a TIMEOUT that the run must outlast.
    std::string dpb = Dpb(password);
    // An entry of one byte with the value 0. The braces append all three bytes, where a C string
    // would end at the zero.
    dpb += {static_cast<char>(isc_dpb_force_write), 1, 0};
    isc_attach_database(status, 0, dsn.c_str(), &db, static_cast<short>(dpb.size()), dpb.data());
    Check(status, "forced writes off " + dsn);
    isc_detach_database(status, &db);
    std::vector<const char*> scripts{VELKARO_SCHEMA_SQL};
    if (schema == Schema::Recording) scripts.push_back(VELKARO_RECORDING_SQL);
    for (const char* script : scripts) {
        const ProcessResult isql = RunProcess({"isql-fb", "-q", "-b", "-i", script, dsn},
                                              WithEnvironment({{"ISC_USER", "SYSDBA"}, {"ISC_PASSWORD", password}}));
        // Anything on the error output counts as a failure, even with exit code 0.
        if (isql.exitCode != 0 || !isql.err.empty()) {
            throw std::runtime_error(std::string("schema failed: ") + script + ": " + isql.out + isql.err);
        }
    }
}

TestDatabase::TestDatabase(const std::string& charset, Schema schema)
    : path_(NextDatabasePath()),
      connectionCharset_(charset == "ISO8859_1" || charset == "NONE" ? "ISO8859_1" : "WIN1252") {
    CreateSchemaDatabase(Dsn(), RequireTestServer().password, charset, schema);
}

TestDatabase::~TestDatabase() {
    try {
        ISC_STATUS_ARRAY status{};
        Session session(Dsn(), RequireTestServer().password);
        // The transaction has to end before the drop; clearing tr_ keeps the session's destructor
        // from rolling back a second time.
        isc_rollback_transaction(status, &session.tr_);
        session.tr_ = 0;
        isc_drop_database(status, &session.db_);
    } catch (...) {
        // A database that cannot be dropped is left in the server's folder.
    }
}

void ExecuteOnDatabase(const std::string& dsn, const std::string& password, std::string_view sql,
                       const std::string& connectionCharset) {
    Session session(dsn, password, connectionCharset);
    ISC_STATUS_ARRAY status{};
    const std::string text(sql);
    isc_dsql_execute_immediate(status, &session.db_, &session.tr_, 0, text.c_str(), 3, nullptr);
    Check(status, text);
    session.Commit();
}

void TestDatabase::Execute(std::string_view sql) const {
    ExecuteOnDatabase(Dsn(), RequireTestServer().password, sql, connectionCharset_);
}

std::vector<Row> TestDatabase::Query(std::string_view sql) const {
    return QueryDatabase(Dsn(), RequireTestServer().password, sql, connectionCharset_);
}

// Nothing here commits, so whatever the query itself changes is rolled back with the session.
std::vector<Row> QueryDatabase(const std::string& dsn, const std::string& password, std::string_view sql,
                               const std::string& connectionCharset) {
    Session session(dsn, password, connectionCharset);
    ISC_STATUS_ARRAY status{};
    isc_stmt_handle stmt = 0;
    isc_dsql_allocate_statement(status, &session.db_, &stmt);
    Check(status, "allocate");
    constexpr short kMaxColumns = 64;
    // An XSQLDA ends in a variable number of column entries, hence the raw storage. Units of
    // max_align_t give it the alignment, and the extra one makes up for the division rounding
    // down.
    auto storage = std::make_unique<std::max_align_t[]>(XSQLDA_LENGTH(kMaxColumns) / sizeof(std::max_align_t) + 1);
    auto* out = reinterpret_cast<XSQLDA*>(storage.get());
    out->version = SQLDA_VERSION1;
    out->sqln = kMaxColumns;
    const std::string text(sql);
    isc_dsql_prepare(status, &session.tr_, &stmt, 0, text.c_str(), 3, out);
    Check(status, text);
    // Every column arrives as text, so a test compares what it reads.
    constexpr short kWidth = 4000;
    // Sized before the loop, because the descriptor keeps pointers into both vectors until the
    // last fetch.
    std::vector<std::vector<char>> buffers(static_cast<std::size_t>(out->sqld));
    std::vector<short> nulls(static_cast<std::size_t>(out->sqld));
    for (short i = 0; i < out->sqld; ++i) {
        XSQLVAR& var = out->sqlvar[i];
        // The added 1 marks the column as nullable, which makes the client report NULL through
        // sqlind.
        var.sqltype = SQL_VARYING + 1;
        var.sqllen = kWidth;
        var.sqlscale = 0;
        buffers[static_cast<std::size_t>(i)].resize(kWidth + sizeof(short));
        var.sqldata = buffers[static_cast<std::size_t>(i)].data();
        var.sqlind = &nulls[static_cast<std::size_t>(i)];
    }
    isc_dsql_execute(status, &session.tr_, &stmt, 3, nullptr);
    Check(status, text);
    std::vector<Row> rows;
    while (isc_dsql_fetch(status, &stmt, 3, out) == 0) {
        Row row;
        for (short i = 0; i < out->sqld; ++i) {
            const auto index = static_cast<std::size_t>(i);
            if (nulls[index] != 0) {
                row.emplace_back(std::nullopt);
                continue;
            }
            short length;
            // A varying value is a two-byte length followed by its bytes: "AB" arrives as 2, A, B.
            // Copying the length avoids reading a short through a char buffer.
            std::memcpy(&length, buffers[index].data(), sizeof length);
            row.emplace_back(std::string(buffers[index].data() + sizeof(short), static_cast<std::size_t>(length)));
        }
        rows.push_back(std::move(row));
    }
    // The loop ends on any nonzero result, so this tells an error from the end of the rows.
    Check(status, "fetch");
    isc_dsql_free_statement(status, &stmt, DSQL_drop);
    return rows;
}

struct OpenTransaction::Handles {
    Handles(const std::string& dsn, const std::string& password) : session(dsn, password) {}
    Session session;
};

OpenTransaction::OpenTransaction(const std::string& dsn, const std::string& password, std::string_view sql)
    : handles_(std::make_unique<Handles>(dsn, password)) {
    ISC_STATUS_ARRAY status{};
    const std::string text(sql);
    // Left uncommitted, so the locks it takes last as long as the session.
    isc_dsql_execute_immediate(status, &handles_->session.db_, &handles_->session.tr_, 0, text.c_str(), 3, nullptr);
    Check(status, text);
}

// Defaulted here because unique_ptr needs the complete Handles to delete it; the session inside
// rolls back and detaches.
OpenTransaction::~OpenTransaction() = default;

int ClientSeries() {
    // "LI-V6.3.11.33703 Firebird 3.0": the numbers before the name are the
    // old InterBase ones, 6 for every series.
    char version[256] = {};
    isc_get_client_version(version);
    const std::string text = version;
    const std::size_t at = text.find("Firebird ");
    // The name and its space are 9 characters; stoi then reads "3.0" up to the dot and gives 3.
    // Without the name the result is 0, which BatchesAvailable takes as too old.
    return at == std::string::npos ? 0 : std::stoi(text.substr(at + 9));
}

bool BatchesAvailable() {
    const char* server = std::getenv("VELKARO_FB_SERIES");
    return VELKARO_HAVE_BATCH && ClientSeries() >= 4 && server != nullptr && std::atoi(server) >= 4;
}

}  // namespace velkaro::test
