// A small Firebird client for Windows: attaches to the database named on the
// command line with ISC_USER and ISC_PASSWORD from the environment, prints
// what the client and the server say about the connection, and exits 0; on
// a failure prints the client's text to standard error and exits 1. The
// session runs on a std::thread, which the toolchain's thread model must
// provide.
#include <ibase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Carries the client's text as a copy, so it outlives the status vector it came from. It has to be
// caught inside the session thread: an exception that leaves a std::thread's function ends the
// process.
struct Failure {
    std::string text;
};

// The client's texts for a status vector, one a line.
std::string Interpret(const ISC_STATUS* status) {
    std::string text;
    char line[1024];
    const ISC_STATUS* cursor = status;
    // Each call moves cursor past the message it wrote and returns 0 when none is left, which ends
    // the loop.
    while (fb_interpret(line, sizeof line, &cursor) > 0) {
        text += line;
        text += '\n';
    }
    return text;
}

void Check(const ISC_STATUS* status) {
    // A vector that starts 1, 0 is a success, even if warnings follow; an error has its nonzero
    // code in the second place.
    if (status[0] == 1 && status[1] != 0) throw Failure{Interpret(status)};
}

void AddItem(std::vector<char>& dpb, char item, std::string_view value) {
    dpb.push_back(item);
    // The length takes a single byte, so a value may have at most 255 bytes.
    dpb.push_back(static_cast<char>(value.size()));
    dpb.insert(dpb.end(), value.begin(), value.end());
}

// One row of VARCHAR columns.
std::vector<std::string> SelectRow(isc_db_handle* db, const char* sql, short columns) {
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    isc_start_transaction(status, &tr, 1, db, 0, nullptr);
    Check(status);
    isc_dsql_allocate_statement(status, db, &stmt);
    Check(status);
    // XSQLDA ends in an array of column descriptors, so its size depends on columns; the trailing
    // () zeroes it.
    std::unique_ptr<char[]> storage(new char[XSQLDA_LENGTH(columns)]());
    auto* out = reinterpret_cast<XSQLDA*>(storage.get());
    out->version = SQLDA_VERSION1;
    out->sqln = columns;
    // Preparing with out also describes the columns, which fills the sqllen values that size the
    // buffers below.
    isc_dsql_prepare(status, &tr, &stmt, 0, sql, SQL_DIALECT_V6, out);
    Check(status);
    std::vector<std::vector<char>> buffers(columns);
    std::vector<short> nulls(columns);
    for (short i = 0; i < columns; ++i) {
        XSQLVAR& var = out->sqlvar[i];
        // The added 1 marks the column as nullable, so that the fetch reports a null through
        // sqlind. A VARYING value starts with its length as a short: a sqllen of 40 needs a buffer
        // of 42 bytes.
        var.sqltype = SQL_VARYING + 1;
        buffers[i].resize(sizeof(short) + static_cast<size_t>(var.sqllen));
        var.sqldata = buffers[i].data();
        var.sqlind = &nulls[i];
    }
    isc_dsql_execute(status, &tr, &stmt, SQL_DIALECT_V6, nullptr);
    Check(status);
    std::vector<std::string> row;
    // With no row left the fetch returns 100 and row stays empty, which the callers test for; an
    // error is thrown by the Check after this block.
    if (isc_dsql_fetch(status, &stmt, SQL_DIALECT_V6, out) == 0) {
        for (short i = 0; i < columns; ++i) {
            short length = 0;
            // Copied out because a char buffer need not be aligned for a short. The text has no
            // terminating zero, so this length bounds it.
            std::memcpy(&length, buffers[i].data(), sizeof length);
            row.emplace_back(nulls[i] ? "<null>" : std::string(buffers[i].data() + sizeof(short), length));
        }
    }
    Check(status);
    isc_dsql_free_statement(status, &stmt, DSQL_drop);
    isc_commit_transaction(status, &tr);
    Check(status);
    return row;
}

// The report is handed over only at the end, so a failure at any step, the final detach included,
// leaves the caller with the error text alone.
std::string Run(const std::string& database) {
    std::string report;
    char version[256] = {};
    isc_get_client_version(version);
    report += "client: " + std::string(version) + "\n";

    // The parameter block is the version byte followed by items of tag, length and bytes.
    std::vector<char> dpb{isc_dpb_version1};
    const char* user = std::getenv("ISC_USER");
    const char* password = std::getenv("ISC_PASSWORD");
    AddItem(dpb, isc_dpb_user_name, user ? user : "");
    AddItem(dpb, isc_dpb_password, password ? password : "");
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_attach_database(status, 0, database.c_str(), &db, static_cast<short>(dpb.size()), dpb.data());
    Check(status);
    try {
        const auto row = SelectRow(&db,
                                   "select cast(rdb$get_context('SYSTEM', 'ENGINE_VERSION') as varchar(40)),"
                                   " cast(rdb$get_context('SYSTEM', 'WIRE_ENCRYPTED') as varchar(10)),"
                                   " cast(mon$auth_method as varchar(40))"
                                   " from mon$attachments where mon$attachment_id = current_connection",
                                   3);
        if (row.size() != 3) throw Failure{"no row for this attachment\n"};
        report += "server: " + row[0] + "\nwire encrypted: " + row[1] + "\nauthentication: " + row[2] + "\n";
        // The column asked for here does not exist in older servers, where preparing the query
        // would fail the whole run. A server reporting 4.0.1 is asked; for 3.0.7 the line is left
        // out.
        if (row[0].starts_with("4.")) {
            const auto crypt = SelectRow(&db,
                                         "select cast(mon$wire_crypt_plugin as varchar(40)) from mon$attachments"
                                         " where mon$attachment_id = current_connection",
                                         1);
            report += "wire crypt plugin: " + (crypt.empty() ? std::string("<none>") : crypt[0]) + "\n";
        }
    } catch (const Failure&) {
        // Reusing status is harmless here, as the Failure already holds its text; the first error
        // is the one reported, whatever the detach returns.
        isc_detach_database(status, &db);
        throw;
    }
    isc_detach_database(status, &db);
    Check(status);
    return report;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: smoke DATABASE\n", stderr);
        return 2;
    }
    std::string report;
    std::string failure;
    std::thread session([&] {
        try {
            report = Run(argv[1]);
        } catch (const Failure& f) {
            failure = f.text;
        }
    });
    // The thread writes report and failure by reference, so neither may be read before this join.
    session.join();
    std::fputs(report.c_str(), stdout);
    if (!failure.empty()) {
        std::fputs(failure.c_str(), stderr);
        return 1;
    }
    return 0;
}
