/*
 * Builds the export lines and database setups on which two commit modes are compared, and reads
 * back what a run left behind. A BatchCase pairs the lines of an export with SQL that makes the
 * database refuse some of them. BatchCaseDatabase applies that SQL and can hold a row lock during
 * the run; EndStateOf then reads the tables and the recorded calls, and ExpectSameEndState
 * compares two such results. Lines, setups and triggers depend on each other through fixed
 * customer numbers, names and models, so a change to one usually needs a change to the others.
 */
#include "tests/e2e/batch_cases.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>

namespace velkaro::test {
namespace {

// Refusals the database makes on its own: a procedure's exception with a
// text of the row and with its own text, a foreign key, a CHECK constraint,
// and a lock that another user's unfinished work holds.
const char* const kRefusals[] = {
    "INSERT INTO FAIL_KD (ID, MELDUNG) VALUES (7, 'Kunde gesperrt')",
    "INSERT INTO FAIL_KD (ID) VALUES (8)",
    "CREATE EXCEPTION E_SPERRE 'Fahrzeug gesperrt'",
    "CREATE TRIGGER FZG_SPERRE FOR FZG_CALLS BEFORE INSERT AS BEGIN "
    "IF (NEW.P7_TYPBEZ = 'Sperre') THEN EXCEPTION E_SPERRE; END",
    "CREATE TRIGGER KD_SPERRE FOR KD_CALLS BEFORE INSERT AS BEGIN "
    "IF (NEW.P2_NAME1 = 'Sperre') THEN EXCEPTION E_KUNDE_ABGELEHNT 'Name gesperrt'; END",
    "ALTER TABLE FZG ADD CONSTRAINT CHK_KM CHECK (KM < 900000)",
    "CREATE TABLE GESPERRT (ID INTEGER NOT NULL PRIMARY KEY)",
    "INSERT INTO GESPERRT (ID) VALUES (5)",
    "CREATE TRIGGER KD_GESPERRT FOR KD_CALLS AFTER INSERT AS BEGIN "
    "UPDATE GESPERRT SET ID = ID WHERE ID = NEW.P1_ID; END",
};
// Sets the ID to the value it already has: no data changes, but the row stays locked until the
// transaction ends. The trigger KD_GESPERRT updates the same row when customer 5 is sent, and so
// runs into the lock.
constexpr char kLockCustomer5[] = "UPDATE GESPERRT SET ID = 5 WHERE ID = 5";

}  // namespace

// All fields but the arguments are constant, so two lines with the same number and name carry the
// same customer and differ only in the vehicle. The city is written in Windows-1252, where \xFC is
// the u with two dots.
std::string BatchLine(int customer, const std::string& name, const std::string& vin, const std::string& km,
                      const std::string& model) {
    return std::to_string(customer) + ";" + name + ";;Hauptstr. 1;80331;M\xFCnchen;D;089;;;;;" + vin + ";" + model +
           ";" + km + ";M-A 1;24.12.2019\r\n";
}

std::string BatchCustomers(int first, int last, int vehicles) {
    std::string text;
    // Vehicle numbers are the customer times 1000 plus the line, so customer 201 with 300 lines
    // gets V201000 to V201299. They stay distinct up to 1000 lines a customer. A first above last
    // gives an empty text.
    for (int c = first; c <= last; ++c) {
        for (int v = 0; v < vehicles; ++v)
            text += BatchLine(c, "Kunde " + std::to_string(c), "V" + std::to_string(c * 1000 + v));
    }
    return text;
}

namespace {

// A customer's run of lines, each with a vehicle of its own: named Sperre,
// refused on each of them.
std::string CustomerRun(int customer, const std::string& name, int lines) {
    std::string text;
    // Customer times 100 plus the line: customer 142 with two lines gets V14200 and V14201. More
    // than 100 lines would run into the next customer's numbers.
    for (int v = 0; v < lines; ++v) text += BatchLine(customer, name, "V" + std::to_string(customer * 100 + v));
    return text;
}

// Customers refused on one, two and five lines in a row: alone among
// accepted ones, back to back, and one accepted on the line after its last
// refusal.
std::string RefusedRuns(bool burst) {
    std::string text;
    // Without bursts the customers are 101 to 207, in bursts 201 to 209. The counter is raised
    // before each use, so the starting number itself does not appear.
    int customer = burst ? 200 : 100;
    const auto accepted = [&](int count) {
        for (int i = 0; i < count; ++i) {
            ++customer;
            // Odd customers get two lines and even ones one, so that accepted runs differ in
            // length too.
            text += CustomerRun(customer, "Kunde", 1 + customer % 2);
        }
    };
    for (const int lines : {1, 2, 5}) {
        accepted(burst ? 0 : 20);
        text += CustomerRun(++customer, "Sperre", lines);
    }
    accepted(burst ? 1 : 20);
    // Four refused customers directly after each other, with no accepted one between them. The
    // counter then stays on the last, 187 or 208, whose next two lines carry the name Ok and the
    // same vehicle numbers as its refused ones.
    for (const int lines : {5, 1, 1, 2}) text += CustomerRun(++customer, "Sperre", lines);
    text += CustomerRun(customer, "Ok", 2);
    accepted(burst ? 1 : 20);
    return text;
}

// INSERT_KD with every text input declared VARCHAR(8000), recording what
// the tables show.
std::string WideCustomerCall() {
    std::string inputs = "P1_ID INTEGER";
    // Builds inputs 2 to 32. Three get the longer names that the procedure body uses, and 8 and 9
    // are integers, which leaves 29 texts of 8000 characters, or 232,000 characters declared for a
    // single call.
    for (int i = 2; i <= 32; ++i) {
        const std::string name = i == 2    ? "P2_NAME1"
                                 : i == 7  ? "P7_ORT"
                                 : i == 30 ? "P30_SUCH"
                                           : "P" + std::to_string(i);
        inputs += ", " + name + (i == 8 || i == 9 ? " INTEGER" : " VARCHAR(8000)");
    }
    // UPDATE OR INSERT with MATCHING (ID) lets a customer be sent more than once without breaking
    // the primary key. This body does not look at FAIL_KD, so it refuses nobody by itself.
    return "ALTER PROCEDURE INSERT_KD (" + inputs +
           ") AS BEGIN "
           "INSERT INTO KD_CALLS (SEQ, P1_ID, P2_NAME1, P7_ORT, P30_SUCH) "
           "VALUES (NEXT VALUE FOR CALL_SEQ, :P1_ID, :P2_NAME1, :P7_ORT, :P30_SUCH); "
           "UPDATE OR INSERT INTO KUNDEN (ID, NAME1, INAS400) VALUES (:P1_ID, :P2_NAME1, 'J') MATCHING (ID); END";
}

}  // namespace

std::vector<BatchCase> BatchCases() {
    // A copy as strings, since several cases use the whole list and one picks entries 2 and 3, the
    // exception E_SPERRE and the trigger that raises it. Keep their positions when adding to the
    // list.
    std::vector<std::string> refusals(std::begin(kRefusals), std::end(kRefusals));
    std::vector<std::string> allRefused;
    // One row for each customer from 1 to 300, so that every customer call of that case is
    // refused.
    for (int c = 1; c <= 300; ++c) allRefused.push_back("INSERT INTO FAIL_KD (ID) VALUES (" + std::to_string(c) + ")");
    // The fourth member is set only for the case with every kind of refusal, since it needs
    // customer 5 to meet the lock. There, customers 7 and 8 are refused through FAIL_KD, the line
    // with 950.000 km breaks the limit of 900000, and the model Sperre raises the trigger's
    // exception.
    return {
        {"clean, groups ending inside customers", BatchCustomers(1, 200, 2) + BatchCustomers(201, 201, 300), {}},
        {"refusals of every kind",
         BatchCustomers(1, 6, 2) + BatchLine(3, "Kunde 3", "V3900", "950.000") + BatchCustomers(7, 9, 2) +
             BatchLine(9, "Kunde 9", "V9900", "1.000", "Sperre") + BatchCustomers(10, 12, 1),
         refusals, true},
        {"a customer coming back after another is sent again",
         BatchLine(1, "A", "V1") + BatchLine(2, "B", "V2") + BatchLine(1, "A", "V3"),
         {}},
        {"a customer equal to the last accepted one is not",
         BatchLine(10, "X", "V1") + BatchLine(7, "A", "V2") + BatchLine(10, "X", "V3") + BatchLine(10, "X", "V4"),
         refusals},
        {"a refused customer whose later line is accepted",
         BatchLine(20, "Sperre", "V1") + BatchLine(20, "Sperre", "V2") + BatchLine(20, "Ok", "V3") +
             BatchLine(20, "Ok", "V4") + BatchLine(21, "Y", "V5"),
         refusals},
        {"a refused customer across a group's end",
         BatchCustomers(1, 250, 1) + BatchCustomers(7, 7, 20) + BatchCustomers(300, 301, 1), refusals},
        {"more refusals in a group than a batch reports", BatchCustomers(1, 300, 1), allRefused},
        // UTF-8 throughout: a text the connection cannot carry refuses its
        // call, and a refused customer's next line is sent again.
        {"texts the connection cannot carry",
         "31;\xC5\x81ukasz;;Hauptstr. 1;80331;Berlin;D;089;;;;;V31;Golf;1.000;M-A 1;24.12.2019\r\n"
         "31;Lukasz;;Hauptstr. 1;80331;Berlin;D;089;;;;;V32;Golf;1.000;M-A 1;24.12.2019\r\n"
         "32;M\xC3\xBCller;;Hauptstr. 1;80331;Berlin;D;089;;;;;V33;\xC5\x81"
         "ada;1.000;M-A 1;24.12.2019\r\n"
         "33;\xC5\xA0ulc;;Hauptstr. 1;80331;Berlin;D;089;;;;;V34;\xC5\xA0koda;1.000;M-A 1;24.12.2019\r\n",
         {}},
        // A full group of the widest messages: the server's buffer must take it.
        {"text inputs declared VARCHAR(8000)", BatchCustomers(1, 300, 1), {WideCustomerCall()}},
        {"customers refused on one, two and five lines, each alone", RefusedRuns(false), refusals},
        {"customers refused on one, two and five lines, in bursts", RefusedRuns(true), refusals},
        // More refused vehicles in one batch than the server details: the
        // vehicle calls made again leave the numbers the customers drew as
        // one at a time gave them.
        {"600 refused vehicles in a group of customers a generator numbers",
         [] {
             std::string text;
             // Every seventh customer has a Golf, which is accepted: 100 of the 700. The other 600
             // vehicles have the model that the trigger refuses, while their customers are
             // accepted and draw numbers.
             for (int c = 1; c <= 700; ++c)
                 text += BatchLine(c, "Kunde", "V" + std::to_string(c), "1.000", c % 7 == 0 ? "Golf" : "Sperre");
             return text;
         }(),
         {refusals[2], refusals[3], "CREATE SEQUENCE KD_NR",
          "CREATE TRIGGER KD_NR FOR KUNDEN BEFORE INSERT AS BEGIN "
          "NEW.NAME1 = NEW.NAME1 || ' Nr. ' || NEXT VALUE FOR KD_NR; END"}},
        {"lines without customer or vehicle",
         BatchLine(0, "Null", "V1") + BatchLine(4, "D", "") + BatchLine(0, "", "") + BatchLine(4, "D", "V2"),
         {}},
    };
}

// The name follows from the number, so lines of one customer differ only in e-mail, telephone and
// vehicle. The e-mail takes the last of the fields that BatchLine leaves empty before the vehicle.
std::string LinkedLine(int customer, const std::string& email, const std::string& phone, const std::string& vin) {
    return std::to_string(customer) + ";Kunde " + std::to_string(customer) + ";;Hauptstr. 1;80331;Berlin;D;" + phone +
           ";;;;" + email + ";" + vin + ";Golf;1.000;M-A 1;24.12.2019\r\n";
}

namespace {

const char kUniqueEmail[] = "CREATE UNIQUE INDEX KUNDEN_EMAIL ON KUNDEN (EMAIL)";
const char kUniquePhone[] = "CREATE UNIQUE INDEX KUNDEN_TEL1 ON KUNDEN (TEL1)";
// The vehicle number is stored in two columns, so the index has to cover both: WVWZZZ1JZX and
// W000001 together make one number.
const char kUniqueVin[] = "CREATE UNIQUE INDEX FZG_VIN ON FZG (FGSTT1, FGSTT2)";

// The name Alt differs from the "Kunde" and number of the export lines, so the end state shows
// whether a row was overwritten. The values go between quotes as they are and must not contain an
// apostrophe.
std::string ExistingCustomer(int id, const std::string& email, const std::string& phone) {
    return "INSERT INTO KUNDEN (ID, NAME1, EMAIL, TEL1, INAS400) VALUES (" + std::to_string(id) + ", 'Alt', '" + email +
           "', '" + phone + "', 'J')";
}

}  // namespace

std::vector<BatchCase> LinkedRuleCases() {
    return {
        {"a unique e-mail across customers",
         LinkedLine(3, "a@x.de", "1", "V31") + LinkedLine(3, "a@x.de", "1", "V32") +
             LinkedLine(2, "b@x.de", "2", "V21") + LinkedLine(4, "c@x.de", "4", "V41"),
         {kUniqueEmail, ExistingCustomer(2, "a@x.de", "2")}},
        {"a unique VIN across customers' vehicles",
         LinkedLine(6, "f@x.de", "6", "WVWZZZ1JZXW000001") + LinkedLine(6, "f@x.de", "6", "WVWZZZ1JZXW000002") +
             LinkedLine(7, "g@x.de", "7", "WVWZZZ1JZXW000002") + LinkedLine(5, "e@x.de", "5", "WVWZZZ1JZXW000001") +
             LinkedLine(7, "g@x.de", "7", "WVWZZZ1JZXW000001"),
         {kUniqueVin, ExistingCustomer(5, "e@x.de", "5"),
          "INSERT INTO FZG (KDID, FZID, FGSTT1, FGSTT2, INAS400) VALUES (5, 1, 'WVWZZZ1JZX', 'W000001', 'J')"}},
        {"a value that moves from one customer to another",
         LinkedLine(9, "i@x.de", "111", "V91") + LinkedLine(9, "i@x.de", "111", "V92") +
             LinkedLine(8, "h@x.de", "222", "V81") + LinkedLine(9, "i@x.de", "111", "V93") +
             LinkedLine(10, "j@x.de", "222", "V10"),
         {kUniquePhone, ExistingCustomer(8, "h@x.de", "111")}},
        // Customer numbers drawn from a generator in the order of the calls,
        // the refused one's too; each number shows in the name, which the
        // end state compares.
        {"a generator that numbers the customers",
         LinkedLine(11, "k@x.de", "11", "V11") + LinkedLine(12, "l@x.de", "11", "V12") +
             LinkedLine(12, "l@x.de", "12", "V13") + LinkedLine(13, "m@x.de", "13", "V14"),
         {kUniquePhone, "CREATE SEQUENCE KD_NR",
          "CREATE TRIGGER KD_NR FOR KUNDEN BEFORE INSERT AS BEGIN "
          "NEW.NAME1 = NEW.NAME1 || ' Nr. ' || NEXT VALUE FOR KD_NR; END"}},
    };
}

std::vector<BatchCase> RandomLinkedCases(unsigned count) {
    std::vector<BatchCase> cases;
    for (unsigned seed = 1; seed <= count; ++seed) {
        // A new engine for each seed makes a case independent of those before it, so the seed in
        // its name is enough to find it again.
        std::mt19937 random(seed);
        // Gives a number from 0 to n - 1; n must be positive.
        const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        BatchCase c;
        c.what = "random export, seed " + std::to_string(seed);
        c.setup = {kUniqueEmail, kUniquePhone, kUniqueVin};
        for (int id = 1; id <= 3; ++id) {
            // Its own e-mail and number, which lines of others may want.
            if (pick(2) == 0) c.setup.push_back(ExistingCustomer(id, std::to_string(id) + "@x.de", std::to_string(id)));
        }
        // In about one case of three, one of the customers 1 to 6 is refused by its number,
        // besides the refusals that the unique indexes cause.
        if (pick(3) == 0) c.setup.push_back("INSERT INTO FAIL_KD (ID) VALUES (" + std::to_string(1 + pick(6)) + ")");
        const int lines = 4 + pick(12);
        int customer = 1 + pick(6);
        for (int i = 0; i < lines; ++i) {
            // Mostly runs of one customer, as exports are.
            if (pick(3) != 0) customer = 1 + pick(6);
            // E-mails, telephone numbers and vehicle numbers each come from a pool of four, 0 to
            // 3. The existing customers hold values 1 to 3, so clashes are frequent and only 0 is
            // free at the start. About one line in five has no vehicle.
            c.lines += LinkedLine(customer, std::to_string(pick(4)) + "@x.de", std::to_string(pick(4)),
                                  pick(5) == 0 ? "" : "WVWZZZ1JZXW00000" + std::to_string(pick(4)));
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

std::string WithoutTransactionNumbers(const std::string& out) {
    // Static, so the expression is compiled on the first call only.
    static const std::regex number("concurrent transaction number is [0-9]+");
    return std::regex_replace(out, number, "concurrent transaction number is N");
}

EndState EndStateOf(const TestDatabase& db) {
    EndState state;
    // The order is fixed by ORDER BY, because rows are compared position by position and the
    // server promises no order without it.
    state.customers = db.Query("SELECT ID, NAME1, INAS400 FROM KUNDEN ORDER BY ID");
    state.vehicles =
        db.Query("SELECT KDID, FZID, FGSTT1 || FGSTT2, KM, INAS400 FROM FZG ORDER BY KDID, FZID, FGSTT1, FGSTT2");
    // Sorted by SEQ without selecting it: the order of the calls is compared, the numbers drawn
    // are not.
    state.customerCalls = db.Query("SELECT P1_ID, P2_NAME1, P7_ORT, P30_SUCH FROM KD_CALLS ORDER BY SEQ");
    state.vehicleCalls = db.Query(
        "SELECT P1_KDID, P2_FZID, P3_FGSTT1 || P4_FGSTT2, P7_TYPBEZ, P9_ZULDAT, P10_KM FROM FZG_CALLS ORDER BY SEQ");

    // Reads only whether a date is there, since two runs happen at different times and their
    // values would differ.
    state.lastImport = db.Query("SELECT CAST(LASTIMPORT AS VARCHAR(24)) IS NOT NULL FROM EINSTELLUNGEN");
    return state;
}

void ExpectSameEndState(const EndState& batch, const EndState& client) {
    // EXPECT rather than ASSERT, so one differing part does not hide the others.
    EXPECT_EQ(batch.customers, client.customers);
    EXPECT_EQ(batch.vehicles, client.vehicles);
    EXPECT_EQ(batch.customerCalls, client.customerCalls);
    EXPECT_EQ(batch.vehicleCalls, client.vehicleCalls);
    EXPECT_EQ(batch.lastImport, client.lastImport);
}

BatchCaseDatabase::BatchCaseDatabase(const BatchCase& c) {
    // Runs in list order, as later statements rely on earlier ones, such as a trigger on the
    // exception it raises.
    for (const std::string& sql : c.setup) db_.Execute(sql);
    // Comes after the setup, which must have created GESPERRT with row 5 for the lock to have
    // something to hold.
    if (c.lockCustomer5) {
        lock_ = std::make_unique<OpenTransaction>(db_.Dsn(), RequireTestServer().password, kLockCustomer5);
    }
}

// Members are destroyed in reverse order of declaration, so a lock still held goes before the
// database it was taken in.
BatchCaseDatabase::~BatchCaseDatabase() = default;

}  // namespace velkaro::test
