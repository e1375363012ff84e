/*
 * Runs connections and SQL statements against a test database: accepted and refused attaches, the
 * commit after each execution, the text of errors, and how long a parameter stays usable. Most
 * tests create a TestDatabase, open an OpenSession on it, bind statements to that session, set the
 * text, fill parameters and execute. What was stored is then read through db.Query, not through
 * the session under test.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <utility>

#include "database/database_error.h"
#include "importpass/procedure_calls.h"
#include "tests/database/session_fixture.h"
#include "tests/support/failure_matchers.h"

namespace velkaro {
namespace {

using test::OpenSession;
using test::TestDatabase;

// Only the ID and the name are markers, so Param(0) and Param(1) are all there is to set; the
// other 30 arguments are fixed in the text.
constexpr char16_t kInsertCustomer[] =
    u"EXECUTE PROCEDURE INSERT_KD(:ID,:NAME1,NULL,NULL,NULL,NULL,NULL,1,1,NULL,NULL,NULL,NULL,NULL,NULL,NULL,"
    u"NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL)";

// Gives the message of a failed Open, or "<opened>" if it succeeds, so that a comparison with the
// expected message fails readably. Exceptions of other types pass through to the test.
std::u16string OpenFailure(DatabaseConnection& connection) {
    try {
        connection.Open();
    } catch (const DatabaseError& e) {
        EXPECT_FALSE(connection.IsOpen());
        return e.Message();
    }
    return u"<opened>";
}

// Uses a new connection for each attempt, so no setting of an earlier failure reaches the next.
// The user name is left as the connection has it.
std::u16string OpenFailure(std::u16string server, std::u16string path, std::string password) {
    DatabaseConnection connection;
    connection.SetServer(std::move(server));
    connection.SetPath(std::move(path));
    connection.SetPassword(std::move(password));
    return OpenFailure(connection);
}

// A loopback port that was free a moment ago, so nothing listens on it.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The braces leave sin_port at zero, which makes bind pick a free port; getsockname then reads
    // back which one it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

TEST(DatabaseSession, OpenThenCloseStartsNoTransaction) {
    TestDatabase db;
    OpenSession session(db);
    EXPECT_TRUE(session.connection.IsOpen());
    EXPECT_EQ(session.connection.Dialect(), 3);
    EXPECT_FALSE(session.transaction.IsStarted());
    session.connection.Close();
    EXPECT_FALSE(session.connection.IsOpen());
    EXPECT_FALSE(session.transaction.IsStarted());
}

TEST(DatabaseSession, RefusedAttachesFailOnceWithTheClientMessage) {
    TestDatabase db;
    const std::u16string server = DecodeWindows1252(db.Server());
    const std::u16string path = DecodeWindows1252(db.Path());
    const std::u16string refused = OpenFailure(server, path, "wrong");
    // rfind with position 0 can match only at the start, so the result is 0 exactly when the
    // message begins with this text. What follows is left open, and is printed on failure.
    EXPECT_EQ(refused.rfind(u"ISC ERROR CODE:335544472\r\n\r\nISC ERROR MESSAGE:\r\n", 0), 0u) << EncodeUtf8(refused);

    const std::u16string unreachable =
        OpenFailure(u"127.0.0.1/" + DecodeWindows1252(std::to_string(FreePort())), path, "x");
    EXPECT_EQ(unreachable.rfind(u"ISC ERROR CODE:335544721\r\n\r\nISC ERROR MESSAGE:\r\n", 0), 0u)
        << EncodeUtf8(unreachable);
}

TEST(DatabaseSession, BadSettingsFailBeforeAnythingIsSent) {
    // The server part points at nothing: any attempt to send would fail otherwise.
    EXPECT_EQ(OpenFailure(u"127.0.0.1/1", u"dbhost:C:\\x", ""), u"Invalid connection path");
    TestDatabase db;
    // Server and path are the real ones here, so the password, one character over the limit, is
    // the only thing wrong.
    EXPECT_EQ(OpenFailure(DecodeWindows1252(db.Server()), DecodeWindows1252(db.Path()), std::string(256, 'p')),
              u"Invalid DPB: Contents over 255 characters");
}

TEST(DatabaseSession, PrepareFailsForAProcedureTheDatabaseLacks) {
    TestDatabase db;
    OpenSession session(db);
    SqlStatement statement;
    session.Bind(statement);
    statement.SetSql(u"EXECUTE PROCEDURE NO_SUCH_PROC(:A)");
    EXPECT_THAT([&] { statement.Prepare(); },
                test::ThrowsText<DatabaseError>(::testing::Truly([](const std::u16string& m) {
                    // Only the layout's start and the missing procedure's name are required; the
                    // error number and the rest of the wording may vary.
                    return m.rfind(u"ISC ERROR CODE:", 0) == 0 && m.find(u"NO_SUCH_PROC") != std::u16string::npos;
                })));
    EXPECT_FALSE(statement.IsPrepared());
    statement.SetSql(u"");
    EXPECT_THAT([&] { statement.Prepare(); }, test::ThrowsText<DatabaseError>(u"Blank SQL statement not allowed"));
}

TEST(DatabaseSession, EachExecutionIsCommittedAtOnce) {
    TestDatabase db;
    OpenSession session(db);
    SqlStatement statement;
    session.Bind(statement);
    // The statement is executed without a call to Prepare: setting the text and the parameters is
    // enough.
    statement.SetSql(kInsertCustomer);
    statement.Param(0).SetInteger(7);
    statement.Param(1).SetText(u"Sieben");
    statement.Execute();
    // Another attachment sees it while this session is still open.
    EXPECT_EQ(db.Query("SELECT NAME1 FROM KUNDEN WHERE ID = 7"), (std::vector<test::Row>{{"Sieben"}}));
}

TEST(DatabaseSession, AFailedCallLeavesEarlierOnesCommittedAndTheSessionUsable) {
    TestDatabase db;
    // A row in FAIL_KD makes INSERT_KD refuse that customer, so of the IDs 1 to 102 only 101
    // fails.
    db.Execute("INSERT INTO FAIL_KD (ID) VALUES (101)");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child imports, then dies without closing anything.
        int failures = 0;
        try {
            OpenSession session(db);
            SqlStatement statement;
            session.Bind(statement);
            statement.SetSql(kInsertCustomer);
            for (int id = 1; id <= 102; ++id) {
                statement.Param(0).SetInteger(id);
                // The inner handler counts a refusal and goes on with the next ID. The outer one
                // ends the child with _exit, so that it never returns into the test runner it was
                // forked from.
                try {
                    statement.Execute();
                } catch (const DatabaseError&) {
                    ++failures;
                }
            }
        } catch (...) {
            _exit(3);
        }
        // The ways the child ends tell the parent what happened: a signal means exactly one
        // refusal, exit code 3 an unexpected exception, and 4 a wrong number of refusals.
        if (failures == 1) raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended with " << WEXITSTATUS(status);
    // IDs 1 to 100 and 102 make 101 rows, so the first "101" is a count and not the refused
    // customer. The maximum of 102 shows that the call after the refusal was stored too.
    EXPECT_EQ(db.Query("SELECT COUNT(*), MIN(ID), MAX(ID) FROM KUNDEN WHERE ID <> 101"),
              (std::vector<test::Row>{{"101", "1", "102"}}));
}

TEST(DatabaseSession, ExceptionOfAProcedureIsItsMessageAlone) {
    TestDatabase db;
    db.Execute("INSERT INTO FAIL_KD (ID) VALUES (42)");
    OpenSession session(db);
    SqlStatement statement;
    session.Bind(statement);
    statement.SetSql(kInsertCustomer);
    statement.Param(0).SetInteger(42);
    // Unlike the constraint violation below, the message has no ISC header and no procedure
    // position; the SQL code is still available on its own.
    EXPECT_THAT([&] { statement.Execute(); }, ::testing::Throws<DatabaseError>(::testing::AllOf(
                                                  ::testing::Property(&Failure::Message, u"Kunde 42 abgelehnt"),
                                                  ::testing::Property(&DatabaseError::SqlCode, -836))));
    // Parameters keep their values and the transaction goes on.
    EXPECT_EQ(statement.Param(0).AsInteger(), 42);
    // Only the ID is set anew before the same statement runs again, without another SetSql or
    // Bind.
    statement.Param(0).SetInteger(43);
    statement.Execute();
    EXPECT_EQ(db.Query("SELECT ID FROM KUNDEN"), (std::vector<test::Row>{{"43"}}));
}

TEST(DatabaseSession, ConstraintViolationKeepsTheFullLayout) {
    TestDatabase db;
    OpenSession session(db);
    SqlStatement statement;
    session.Bind(statement);
    statement.SetSql(kVehicleCallSql);
    // No customer 999 exists, so the vehicle breaks the foreign key, and the message names this
    // value. The line and column it ends with come from the source of INSERT_FZG, so editing that
    // procedure can change the expected text.
    statement.Param(0).SetInteger(999);
    statement.Param(1).SetInteger(5);
    statement.Param(2).SetText(u"WVWZZZ1JZX");
    statement.Param(3).SetText(u"W000001");
    EXPECT_THAT(
        [&] { statement.Execute(); },
        test::ThrowsText<DatabaseError>(u"ISC ERROR CODE:335544466\r\n\r\nISC ERROR MESSAGE:\r\n"
                                        u"violation of FOREIGN KEY constraint \"FK_FZG_KUNDEN\" on table \"FZG\"\r\n"
                                        u"Foreign key reference target does not exist\r\n"
                                        u"Problematic key value is (\"KDID\" = 999)\r\n"
                                        u"At procedure 'INSERT_FZG' line: 25, col: 3\r\n\r\n"));
}

TEST(DatabaseSession, ParamByNameAfterTheTextChanged) {
    TestDatabase db;
    OpenSession session(db);
    SqlStatement statement;
    session.Bind(statement);
    statement.SetSql(kMarkVehiclesSql);
    statement.Execute();
    statement.SetSql(kStoreImportDateSql);
    EXPECT_FALSE(statement.IsPrepared());
    // Looking up a name needs the parameters of the new text, so the statement is prepared by the
    // time the value is set. The last field is milliseconds: 9 reads back as .0090.
    statement.ParamByName(u"Datum").SetDateTime({2024, 3, 5, 6, 7, 8, 9});
    EXPECT_TRUE(statement.IsPrepared());
    statement.Execute();
    EXPECT_EQ(db.Query("SELECT CAST(LASTIMPORT AS VARCHAR(24)) FROM EINSTELLUNGEN"),
              (std::vector<test::Row>{{"2024-03-05 06:07:08.0090"}}));
}

// The pass holds the call's parameters while the vehicle statement goes on to
// the import date: a parameter of a text that is gone must refuse to be
// used, not write into freed memory.
TEST(DatabaseSession, AParameterOfATextThatIsGoneRefusesToBeUsed) {
    TestDatabase db;
    OpenSession session(db);
    SqlStatement customer;
    SqlStatement vehicle;
    session.Bind(customer);
    session.Bind(vehicle);
    customer.SetSql(kCustomerCallSql);
    vehicle.SetSql(kVehicleCallSql);
    const CallParameters params = ParametersOf(customer, vehicle);
    params.km->SetInteger(12);
    EXPECT_EQ(params.km->AsInteger(), 12);
    // The steps run in this order on one statement. The second sets the text the parameters were
    // taken from, and they must still refuse: what counts is that their text was replaced, not
    // whether an equal one is back.
    const std::pair<const char*, std::function<void()>> ends[] = {
        {"another text", [&] { vehicle.SetSql(kStoreImportDateSql); }},
        {"the same text again after another", [&] { vehicle.SetSql(kVehicleCallSql); }},
        {"freed", [&] { vehicle.Free(); }},
    };
    for (const auto& [what, end] : ends) {
        SCOPED_TRACE(what);
        end();
        // Writing and reading are both tried, on two different parameters. The error is a
        // logic_error, a misuse by the caller, not a DatabaseError from the server.
        EXPECT_THROW(params.km->SetInteger(13), std::logic_error);
        EXPECT_THROW((void)params.kdid->AsText(), std::logic_error);
    }
    // The other statement's parameters are untouched.
    params.id->SetInteger(7);
    EXPECT_EQ(params.id->AsInteger(), 7);
}

}  // namespace
}  // namespace velkaro
