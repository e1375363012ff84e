// A point where the server holds a run, for tests that act while the run
// waits there: a trigger that, the first time its condition holds, says so
// in a row of REACHED and then waits until the test writes a row into GO.
// Each look is a transaction of its own, so that it sees the row whatever
// the server's read consistency; those transactions carry the context
// variable SERVER_PAUSE (USER_TRANSACTION), for triggers on commit to pass
// them by.
#pragma once

#include <string>

#include "tests/support/test_database.h"

namespace velkaro::test {

class ServerPause {
public:
    // table and event ("BEFORE UPDATE", "BEFORE INSERT") name the trigger's
    // place, condition a PSQL condition on OLD or NEW.
    ServerPause(const TestDatabase& db, const std::string& table, const std::string& event,
                const std::string& condition);
    // Lets a run still held go, so that no server thread waits for ever.
    ~ServerPause();
    ServerPause(const ServerPause&) = delete;
    ServerPause& operator=(const ServerPause&) = delete;
    // Waits up to 30 s for the run to reach the point; true when it did.
    bool WaitReached() const;
    // Lets the run go on.
    void Go() const;

private:
    const TestDatabase& db_;
};

}  // namespace velkaro::test
