/*
 * Holds a run inside a trigger and lets the test talk to it through two tables. The constructor
 * installs the tables and then the trigger that uses them, WaitReached polls for the row the
 * trigger reports with, and Go inserts the row that ends the trigger's loop. The database must
 * outlive the object, as the destructor calls Go too.
 */
#include "tests/support/server_pause.h"

#include <chrono>
#include <thread>

namespace velkaro::test {

ServerPause::ServerPause(const TestDatabase& db, const std::string& table, const std::string& event,
                         const std::string& condition)
    : db_(db) {
    db.Execute("CREATE TABLE GO (X INTEGER)");
    db.Execute("CREATE TABLE REACHED (X INTEGER)");
    const std::string look =
        "IN AUTONOMOUS TRANSACTION DO BEGIN R = RDB$SET_CONTEXT('USER_TRANSACTION', 'SERVER_PAUSE', 1); "
        "SELECT COUNT(*) FROM GO INTO N; END ";
    // The first look comes before the report: once GO has a row, N is above 0 and later firings
    // neither report nor wait.
    db.Execute("CREATE TRIGGER WAIT_HERE FOR " + table + " " + event +
               " AS DECLARE N INTEGER = 0; DECLARE R INTEGER; BEGIN IF (" + condition + ") THEN BEGIN " + look +
               "IF (N = 0) THEN IN AUTONOMOUS TRANSACTION DO BEGIN "
               "R = RDB$SET_CONTEXT('USER_TRANSACTION', 'SERVER_PAUSE', 1); INSERT INTO REACHED VALUES (1); END "
               "WHILE (N = 0) DO " +
               look + "END END");
}

ServerPause::~ServerPause() {
    try {
        Go();
    } catch (...) {
        // The database may be gone with a failed test; the server ends the wait with it.
    }
}

bool ServerPause::WaitReached() const {
    for (int i = 0; i < 3000; ++i) {
        if (db_.Query("SELECT COUNT(*) FROM REACHED") != std::vector<Row>{{"0"}}) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void ServerPause::Go() const { db_.Execute("INSERT INTO GO VALUES (1)"); }

}  // namespace velkaro::test
