// A reusable statement bound to the connection and the transaction. Named
// markers (":ID") are sent as positional ones; every execution that changes
// data is committed at once: with commit retaining from the client, or by
// the server itself in server commit mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <ibase.h>

#include "database/session_options.h"
#include "database/sql_param.h"

namespace velkaro {

class DatabaseConnection;
class DatabaseTransaction;
class SqlStatement;

// A parameter of a statement's text, to be held across calls: a plain
// reference into the statement would dangle once the statement takes
// another text (or is freed), since that drops its parameters. A handle of
// an earlier text refuses to be used (std::logic_error).
class ParamHandle {
public:
    ParamHandle() = default;
    SqlParam& operator*() const { return Get(); }
    SqlParam* operator->() const { return &Get(); }

private:
    friend class SqlStatement;
    ParamHandle(SqlStatement& statement, std::size_t index, std::uint64_t text)
        : statement_(&statement), index_(index), text_(text) {}
    SqlParam& Get() const;

    SqlStatement* statement_ = nullptr;
    std::size_t index_ = 0;
    std::uint64_t text_ = 0;
};

// Owned XSQLDA storage for a number of variables.
class Sqlda {
public:
    void Resize(short count);
    XSQLDA* Get() { return reinterpret_cast<XSQLDA*>(storage_.get()); }
    short Capacity() {
        if (!storage_) return 0;
        return Get()->sqln;
    }
    short Count() {
        if (!storage_) return 0;
        return Get()->sqld;
    }

private:
    std::unique_ptr<std::max_align_t[]> storage_;
};

class SqlStatement {
public:
    SqlStatement() = default;
    ~SqlStatement() { Free(); }
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    void Bind(DatabaseConnection& connection, DatabaseTransaction& transaction);
    // A different text makes the statement unprepared; nothing is sent.
    void SetSql(std::u16string_view sql);
    void Prepare();
    void Execute();
    // Execute without the commit that follows a data-changing execution:
    // the caller commits or rolls back (a batch's calls made one at a time).
    void ExecuteUncommitted();
    // The rows the last execution deleted.
    unsigned DeletedRows();
    // A SELECT's next row, after Execute opened its cursor; false after the
    // last row, which closes the cursor.
    bool Fetch();
    // A column of the row that the last execution (a procedure's or a
    // block's outputs) or the last Fetch returned; NULL reads as 0 and as
    // the empty text.
    const SqlParam& Column(std::size_t index) const;
    std::size_t ColumnCount() const { return outputs_.size(); }
    // Both prepare first when needed.
    SqlParam& Param(std::size_t index);
    SqlParam& ParamByName(std::u16string_view name);
    // ParamByName for holding: valid while the statement keeps this text.
    ParamHandle HandleByName(std::u16string_view name);
    // Every parameter's value as it is now, and back, for a call made again
    // later with the values of now (prepared, same text).
    std::string SaveParameters() const;
    void RestoreParameters(std::string_view saved);
    // The character set of the attachment the statement is bound to.
    ConnectionCharset ConnectionCharacterSet() const;
    // Drops the statement on the server; failures are ignored.
    void Free() noexcept;

    // Parameters of the given declared types and names, with no server: for
    // work on the binding alone (the parsing benchmark). The statement
    // counts as prepared and must not be executed.
    struct DeclaredParameter {
        short type;
        short length;
        std::u16string name;
    };
    void DeclareParameters(const std::vector<DeclaredParameter>& declared);

    // For the tests: whether the text of now is prepared.
    bool IsPrepared() const { return prepared_; }

private:
    // A batch runs the prepared statement with the parameters' values.
    friend class FirebirdCallBatch;
    friend class ParamHandle;

    void DescribeOutputs();
    void CloseCursor() noexcept;
    void DescribeInputs(const std::vector<std::u16string>& names);
    int ReadStatementType();

    DatabaseConnection* connection_ = nullptr;
    DatabaseTransaction* transaction_ = nullptr;
    std::u16string sql_;
    // Counts the parameter lists: each new text, and each Free, starts one.
    std::uint64_t parameterList_ = 1;
    bool prepared_ = false;
    isc_stmt_handle handle_ = 0;
    int statementType_ = 0;
    Sqlda input_;
    Sqlda output_;
    std::vector<SqlParam> params_;
    std::vector<SqlParam> outputs_;
    bool cursorOpen_ = false;
};

}  // namespace velkaro
