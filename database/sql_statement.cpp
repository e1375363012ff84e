/*
 * Runs SQL text with named markers as a prepared Firebird statement: values are bound through
 * parameters and results read as columns. SetSql only stores the text; the first call that needs
 * the server form goes through Prepare, which sends the text and rebuilds the parameter and output
 * lists from the server's descriptions. Execution passes the input descriptors, and Fetch steps
 * through the cursor that a SELECT leaves open. Bind must come before Prepare, because the client,
 * the handles and the dialect are reached through the connection and the transaction. A counter of
 * parameter lists lets a ParamHandle notice that its list has been dropped.
 */
#include "database/sql_statement.h"

#include <algorithm>
#include <stdexcept>

#include "base/codepage.h"
#include "base/messages.h"
#include "base/text.h"
#include "database/connection.h"
#include "database/database_error.h"
#include "database/fb_client.h"
#include "database/info_buffer.h"
#include "database/named_markers.h"

namespace velkaro {
namespace {

bool ChangesData(int statementType) {
    switch (statementType) {
        case isc_info_sql_stmt_insert:
        case isc_info_sql_stmt_update:
        case isc_info_sql_stmt_delete:
        case isc_info_sql_stmt_ddl:
        case isc_info_sql_stmt_exec_procedure:
            return true;
        default:
            return false;
    }
}

// Marker names are SQL identifiers: ASCII letters, compared without case.
bool EqualIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) { return AsciiUpper(a) == AsciiUpper(b); }

}  // namespace

// XSQLDA already contains one XSQLVAR, so a count of 3 adds two more, while 0 and 1 take the same
// space. The size is rounded up to whole max_align_t units. The new storage is zeroed and replaces
// the old one, so earlier descriptors are lost and must be described again.
void Sqlda::Resize(short count) {
    const auto bytes = sizeof(XSQLDA) + static_cast<std::size_t>(count > 0 ? count - 1 : 0) * sizeof(XSQLVAR);
    storage_ = std::make_unique<std::max_align_t[]>((bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
    XSQLDA* da = Get();
    da->version = SQLDA_VERSION1;
    da->sqln = count;
    da->sqld = 0;
}

// Only the pointers are stored; neither object is owned. The connection must outlive a statement
// that still has a server handle, since the destructor asks it whether it is open.
void SqlStatement::Bind(DatabaseConnection& connection, DatabaseTransaction& transaction) {
    connection_ = &connection;
    transaction_ = &transaction;
}

// The same text keeps the prepared state and the values already bound. Another text drops the
// parameters and raises the counter, but keeps the server handle for the next Prepare.
void SqlStatement::SetSql(std::u16string_view sql) {
    if (sql == sql_) return;
    sql_ = std::u16string(sql);
    prepared_ = false;
    params_.clear();
    ++parameterList_;
}

void SqlStatement::Prepare() {
    if (prepared_) return;
    if (Trim(sql_).empty()) throw DatabaseError(messages::kBlankSql);
    transaction_->EnsureStarted();
    const FbClient& client = connection_->Client();
    const PositionalSql positional = RewriteNamedMarkers(sql_);
    const std::string bytes = EncodeWindows1252(positional.sql);
    ISC_STATUS_ARRAY status{};
    // One handle is allocated and then reused for later texts, until Free sets it back to 0.
    if (handle_ == 0) {
        isc_db_handle db = connection_->RawHandle();
        client.dsql_allocate_statement(status, &db, &handle_);
        CheckStatus(client, status);
    }
    // A cursor still open from the previous text has to be closed before the same handle is
    // prepared again.
    CloseCursor();
    output_.Resize(1);
    isc_tr_handle tr = transaction_->RawHandle();
    client.dsql_prepare(status, &tr, &handle_, 0, bytes.c_str(), connection_->Dialect(), output_.Get());
    CheckStatus(client, status);
    DescribeOutputs();
    DescribeInputs(positional.names);
    statementType_ = ReadStatementType();
    // Set last, so that an exception in any step above leaves the statement unprepared and the
    // next call starts over.
    prepared_ = true;
}

void SqlStatement::DescribeOutputs() {
    const FbClient& client = connection_->Client();
    ISC_STATUS_ARRAY status{};
    // Prepare leaves room for one column. With five columns the server reports a count of 5
    // against a capacity of 1, so the area grows to 5 and is described a second time.
    if (output_.Count() > output_.Capacity()) {
        output_.Resize(output_.Count());
        client.dsql_describe(status, &handle_, connection_->Dialect(), output_.Get());
        CheckStatus(client, status);
    }
    // The outputs are stored like parameters: text as VARCHAR, each with
    // its indicator, so that reading them needs no other conversions.
    outputs_.clear();
    outputs_.reserve(static_cast<std::size_t>(output_.Count()));
    for (short i = 0; i < output_.Count(); ++i) outputs_.emplace_back(output_.Get()->sqlvar[i], std::u16string());
}

void SqlStatement::DescribeInputs(const std::vector<std::u16string>& names) {
    const FbClient& client = connection_->Client();
    ISC_STATUS_ARRAY status{};
    input_.Resize(static_cast<short>(std::max<std::size_t>(names.size(), 1)));
    client.dsql_describe_bind(status, &handle_, connection_->Dialect(), input_.Get());
    CheckStatus(client, status);
    if (input_.Count() > input_.Capacity()) {
        input_.Resize(input_.Count());
        client.dsql_describe_bind(status, &handle_, connection_->Dialect(), input_.Get());
        CheckStatus(client, status);
    }
    params_.clear();
    params_.reserve(static_cast<std::size_t>(input_.Count()));
    // Names belong to variables by position; a variable beyond the list of names gets an empty
    // name.
    for (short i = 0; i < input_.Count(); ++i) {
        const auto index = static_cast<std::size_t>(i);
        params_.emplace_back(input_.Get()->sqlvar[i], index < names.size() ? names[index] : std::u16string());
    }
}

int SqlStatement::ReadStatementType() {
    const FbClient& client = connection_->Client();
    ISC_STATUS_ARRAY status{};
    const char items[] = {isc_info_sql_stmt_type};
    char result[16] = {};
    client.dsql_sql_info(status, &handle_, sizeof items, items, sizeof result, result);
    CheckStatus(client, status);
    // A missing answer becomes 0, which neither commits nor opens a cursor.
    return static_cast<int>(ReadInfoInteger(result, sizeof result, isc_info_sql_stmt_type).value_or(0));
}

void SqlStatement::Execute() {
    ExecuteUncommitted();
    // A SELECT is not committed here, and an exception from the execution skips the commit.
    if (ChangesData(statementType_) && transaction_->CommitsEachExecution()) transaction_->CommitRetaining();
}

void SqlStatement::ExecuteUncommitted() {
    Prepare();
    CloseCursor();
    // Needed again although Prepare does it too: Prepare returns early for a prepared statement,
    // whose transaction may have ended since.
    transaction_->EnsureStarted();
    const FbClient& client = connection_->Client();
    ISC_STATUS_ARRAY status{};
    XSQLDA* in = params_.empty() ? nullptr : input_.Get();
    isc_tr_handle tr = transaction_->RawHandle();
    // These types hand back their outputs with the execution itself, so Column can be read without
    // a Fetch.
    if (statementType_ == isc_info_sql_stmt_exec_procedure || statementType_ == isc_info_sql_stmt_insert) {
        XSQLDA* out = output_.Count() > 0 ? output_.Get() : nullptr;
        client.dsql_execute2(status, &tr, &handle_, connection_->Dialect(), in, out);
    } else {
        client.dsql_execute(status, &tr, &handle_, connection_->Dialect(), in);
    }
    CheckStatus(client, status);
    cursorOpen_ = statementType_ == isc_info_sql_stmt_select || statementType_ == isc_info_sql_stmt_select_for_upd;
}

ConnectionCharset SqlStatement::ConnectionCharacterSet() const { return connection_->Charset(); }

unsigned SqlStatement::DeletedRows() {
    const FbClient& client = connection_->Client();
    ISC_STATUS_ARRAY status{};
    const char items[] = {isc_info_sql_records};
    char result[64] = {};
    client.dsql_sql_info(status, &handle_, sizeof items, items, sizeof result, result);
    CheckStatus(client, status);
    return ReadInfoCount(result, sizeof result, isc_info_sql_records, isc_info_req_delete_count).value_or(0);
}

bool SqlStatement::Fetch() {
    if (!cursorOpen_) return false;
    const FbClient& client = connection_->Client();
    ISC_STATUS_ARRAY status{};
    // The return value tells a row (0) from the end of the rows (100); the end is not an error in
    // the status vector.
    const ISC_STATUS result = client.dsql_fetch(status, &handle_, connection_->Dialect(), output_.Get());
    CheckStatus(client, status);
    if (result == 0) return true;
    CloseCursor();
    return false;
}

const SqlParam& SqlStatement::Column(std::size_t index) const {
    if (index >= outputs_.size()) throw std::logic_error("column beyond the statement's outputs");
    return outputs_[index];
}

// The flag is cleared before anything is sent, so a second call does nothing. DSQL_close ends the
// cursor but keeps the statement prepared, and the resulting status is ignored.
void SqlStatement::CloseCursor() noexcept {
    if (!cursorOpen_) return;
    cursorOpen_ = false;
    if (handle_ == 0 || connection_ == nullptr || !connection_->IsOpen()) return;
    ISC_STATUS_ARRAY status{};
    connection_->Client().dsql_free_statement(status, &handle_, DSQL_close);
}

SqlParam& SqlStatement::Param(std::size_t index) {
    Prepare();
    if (index >= params_.size()) {
        throw DatabaseError(
            FormatText(messages::kParameterMissingFormat, {DecimalText(static_cast<long long>(index))}));
    }
    return params_[index];
}

SqlParam& SqlStatement::ParamByName(std::u16string_view name) {
    Prepare();
    for (auto& param : params_) {
        if (EqualIgnoringAsciiCase(param.Name(), name)) return param;
    }
    throw DatabaseError(FormatText(messages::kParameterMissingFormat, {name}));
}

ParamHandle SqlStatement::HandleByName(std::u16string_view name) {
    SqlParam& param = ParamByName(name);
    // The parameters lie contiguously in the vector, so the pointer difference is the index.
    // Holding an index instead of an address keeps the handle usable when the same text is
    // prepared again.
    return ParamHandle(*this, static_cast<std::size_t>(&param - params_.data()), parameterList_);
}

std::string SqlStatement::SaveParameters() const {
    std::string saved;
    for (const SqlParam& param : params_) param.SaveTo(saved);
    return saved;
}

// Values follow each other in parameter order, without names, so the list must have the same types
// and order as when saved. Leftover bytes are noticed only after the parameters have been
// overwritten.
void SqlStatement::RestoreParameters(std::string_view saved) {
    for (SqlParam& param : params_) saved.remove_prefix(param.LoadFrom(saved));
    if (!saved.empty()) throw std::logic_error("saved parameter values of another statement");
}

SqlParam& ParamHandle::Get() const {
    // A handle taken at count 4 is refused once SetSql or Free has raised the count to 5. The
    // index check covers a list emptied by a failed preparation, which leaves the count alone.
    if (statement_ == nullptr || statement_->parameterList_ != text_ || index_ >= statement_->params_.size())
        throw std::logic_error("parameter of a statement text that is gone");
    return statement_->params_[index_];
}

void SqlStatement::DeclareParameters(const std::vector<DeclaredParameter>& declared) {
    // Empties the old list and raises the counter, so handles to earlier parameters are refused.
    Free();
    input_.Resize(static_cast<short>(std::max<std::size_t>(declared.size(), 1)));
    input_.Get()->sqld = static_cast<short>(declared.size());
    params_.reserve(declared.size());
    for (std::size_t i = 0; i < declared.size(); ++i) {
        XSQLVAR& var = input_.Get()->sqlvar[i];
        // The lowest bit of an XSQLVAR type marks it as nullable: SQL_VARYING, 448, becomes 449.
        var.sqltype = static_cast<short>(declared[i].type | 1);
        var.sqllen = declared[i].length;
        params_.emplace_back(var, declared[i].name);
    }
    prepared_ = true;
}

// With the connection closed only the local state is reset. The text stays, so a later Prepare
// allocates a new handle and sends it again.
void SqlStatement::Free() noexcept {
    if (handle_ != 0 && connection_ != nullptr && connection_->IsOpen()) {
        ISC_STATUS_ARRAY status{};
        connection_->Client().dsql_free_statement(status, &handle_, DSQL_drop);
    }
    handle_ = 0;
    cursorOpen_ = false;
    prepared_ = false;
    params_.clear();
    ++parameterList_;
}

}  // namespace velkaro
