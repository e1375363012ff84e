// The procedure calls of COMMIT=BATCH: the same calls, values, outcomes,
// counters and lines as one call at a time, made in groups of up to 256
// lines, each group committed with commit retaining and its lines printed
// after that commit.
//
// Within a group the customer calls go first, each customer's first one,
// in the order of the file; then the vehicle calls, in the order of the
// file. A refused customer with more lines in the group retries on its
// next line, and one at a time makes that retry before any later line's
// call: so the group ends at the refused line, and where calls of later
// customers were already made in the same batch, they are rolled back and
// the batch is made again up to the refused call. A group is also cut
// before a customer number that comes back after others (or equals the
// last successful customer before the group), whose call would depend on
// an outcome not yet known.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/database_error.h"
#include "importpass/procedure_calls.h"

namespace velkaro {

class CallBatch;
class DatabaseTransaction;
struct ImportCounters;

class BatchedCalls {
public:
    BatchedCalls(CallBatch& customers, CallBatch& vehicles, DatabaseTransaction& transaction, bool verbose,
                 std::function<void(std::u16string_view)> print, ImportCounters& counters,
                 std::optional<std::int32_t>& lastCustomer);

    // The line whose values the parameters hold now; a refusal is known
    // before the call (a text the connection cannot carry), and that call is
    // not made.
    void AddLine(const CallParameters& p, bool hasVin, const std::optional<std::u16string>& customerRefusal,
                 const std::optional<std::u16string>& vehicleRefusal);
    // Makes, commits and prints the calls of the lines added so far. A
    // failure of the database as a whole is thrown; the group is then lost.
    void Flush();

private:
    struct Line {
        std::int32_t id = 0;
        std::u16string idText;
        std::u16string kdidText;
        std::u16string vin;
        bool hasVin = false;
        std::string customerMessage;
        std::string vehicleMessage;
        bool customerCalled = false;
        bool vehicleCalled = false;
        std::optional<std::u16string> customerError;
        std::optional<std::u16string> vehicleError;
        std::optional<std::u16string> customerRefusal;
        std::optional<std::u16string> vehicleRefusal;
    };
    // Consecutive lines of one customer in the group.
    struct CustomerRun {
        std::int32_t id = 0;
        std::vector<std::size_t> lines;
        bool needsCall = true;  // false when it continues the last successful customer
        bool accepted = false;
    };

    // Makes the calls of the group's first lines, up to where it must end;
    // returns that end (a count of lines).
    std::size_t RunGroup();
    std::vector<std::optional<DatabaseError>> CallCustomers(const std::vector<CustomerRun*>& called);
    void CallVehicles(std::size_t end);
    void PrintGroup(std::size_t end);
    // The lines after a group's end, as the next group.
    void KeepFrom(std::size_t end);

    CallBatch& customers_;
    CallBatch& vehicles_;
    DatabaseTransaction& transaction_;
    bool verbose_;
    std::function<void(std::u16string_view)> print_;
    ImportCounters& counters_;
    std::optional<std::int32_t>& lastCustomer_;
    std::vector<Line> lines_;
    std::vector<CustomerRun> runs_;
};

}  // namespace velkaro
