// Exports for comparing COMMIT=BATCH with COMMIT=CLIENT: every rule of when
// a customer is sent, every kind of refusal, groups ending inside
// customers, more refusals than a batch reports. The end state is read the
// same way for both.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/export_fixture.h"

namespace velkaro::test {

std::string BatchLine(int customer, const std::string& name, const std::string& vin, const std::string& km = "1.000",
                      const std::string& model = "Golf");
// Customers first..last, each with `vehicles` lines.
std::string BatchCustomers(int first, int last, int vehicles);

// A line with an e-mail and a first telephone number of its own.
std::string LinkedLine(int customer, const std::string& email, const std::string& phone, const std::string& vin);

struct BatchCase {
    std::string what;
    std::string lines;
    std::vector<std::string> setup;
    bool lockCustomer5 = false;
};
std::vector<BatchCase> BatchCases();
// Rules that link customers: a refused customer's retry must reach the
// server before any later line's call, or another record is stored.
std::vector<BatchCase> LinkedRuleCases();
// Random exports over small pools of customers, e-mails, telephone numbers
// and VINs, each unique in the database, some customers refused; the same
// for every seed.
std::vector<BatchCase> RandomLinkedCases(unsigned count);

// The number of the transaction that holds the lock depends on how many the
// server started in that database before, which is none of the run's doing.
std::string WithoutTransactionNumbers(const std::string& out);

// What a run left: the tables, the customer calls in the order the server
// saw them and so the vehicle calls, LASTIMPORT. The two procedures draw
// each call's number from one sequence, so the order is the sequence's;
// its numbers are not compared: a group's customer calls precede its
// vehicle calls, and calls undone and made again draw new numbers.
struct EndState {
    std::vector<Row> customers, vehicles, customerCalls, vehicleCalls, lastImport;
    bool operator==(const EndState&) const = default;
};
EndState EndStateOf(const TestDatabase& db);
// Each part compared on its own, for a readable failure.
void ExpectSameEndState(const EndState& batch, const EndState& client);

// A database set up for the case, the lock held while it lives.
class BatchCaseDatabase {
public:
    explicit BatchCaseDatabase(const BatchCase& c);
    ~BatchCaseDatabase();
    BatchCaseDatabase(const BatchCaseDatabase&) = delete;
    BatchCaseDatabase& operator=(const BatchCaseDatabase&) = delete;
    const TestDatabase& Db() const { return db_; }
    void ReleaseLock() { lock_.reset(); }

private:
    TestDatabase db_;
    std::unique_ptr<OpenTransaction> lock_;
};

}  // namespace velkaro::test
