// An open session of the program's own classes on a throwaway test database.
#pragma once

#include <string>

#include "base/codepage.h"
#include "database/connection.h"
#include "database/sql_statement.h"
#include "tests/support/test_database.h"

namespace velkaro::test {

struct OpenSession {
    explicit OpenSession(const TestDatabase& db) {
        transaction.BindTo(connection);
        connection.SetServer(DecodeWindows1252(db.Server()));
        connection.SetPath(DecodeWindows1252(db.Path()));
        connection.SetPassword(RequireTestServer().password);
        connection.Open();
    }
    void Bind(SqlStatement& statement) { statement.Bind(connection, transaction); }

    DatabaseConnection connection;
    DatabaseTransaction transaction;
};

}  // namespace velkaro::test
