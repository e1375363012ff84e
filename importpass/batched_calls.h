// The procedure calls of COMMIT=BATCH: the same calls, values, outcomes,
// counters and lines as one call at a time, made in groups of up to 4096
// lines, each group committed with commit retaining and its lines printed
// after that commit.
//
// The customer calls go to the server in the order one at a time makes
// them. A batch holds the calls one at a time would make if each were
// accepted, and the server stops it at the first refused one; the next
// batch goes on from there as one at a time would. A refused customer's
// retry on its next line goes on its own, a single execution, and so does
// each retry while it is refused: a batch would cost two round trips for a
// call that is likely refused again. The vehicle calls go in the order of
// the file, in batches between the customer calls: every vehicle of a
// customer's line before that customer's next call, so that each
// customer's own calls keep the order of the file; calls of different
// customers may reach the server in another order. A single vehicle call
// due goes on its own too. A vehicle batch that can fail more calls than
// the server details runs under a savepoint; where it did, the vehicle
// calls alone are undone and made again in batches small enough for every
// text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/line_level.h"
#include "database/database_error.h"
#include "importpass/procedure_calls.h"
#include "importpass/record_rules.h"

namespace velkaro {

class CallBatch;
class DatabaseTransaction;
struct ImportCounters;

// At most this many lines a group, and this many bytes of their messages.
inline constexpr std::size_t kMaxGroupLines = 4096;
inline constexpr std::size_t kMaxGroupBytes = std::size_t{8} << 20;

class BatchedCalls {
public:
    // customers: stops at its first failure; vehicles: goes on.
    BatchedCalls(CallBatch& customers, CallBatch& vehicles, DatabaseTransaction& transaction, bool verbose,
                 std::function<void(std::u16string_view, LineLevel)> print, ImportCounters& counters,
                 std::optional<std::int32_t>& lastCustomer);

    // The line whose values the parameters hold now, as the record rules
    // see it (record_rules.h).
    void AddLine(const CallParameters& p, LineRecord record);
    // Makes, commits and prints the calls of the lines added so far. A
    // failure of the database as a whole is thrown; the group is then lost.
    void Flush();

private:
    struct Line {
        LineRecord record;
        std::u16string idText;
        std::u16string kdidText;
        std::u16string vin;
        std::string customerMessage;
        std::string vehicleMessage;
        // What one at a time made and met.
        bool customerCalled = false;
        std::optional<std::u16string> customerError;
        std::optional<std::u16string> vehicleError;
    };

    void RunGroup();
    // The customer call of a line on its own; false where it was refused.
    bool CallCustomerAlone(Line& line);
    void CallVehicles(std::size_t begin, std::size_t end);
    // Executes the vehicle calls added; false where the server did not
    // detail every failure.
    bool ExecuteVehicles(const std::vector<Line*>& called);
    // The size of the next customer batch after one the server stopped.
    void ShrinkAfterStop();
    void PrintGroup();

    CallBatch& customers_;
    CallBatch& vehicles_;
    DatabaseTransaction& transaction_;
    bool verbose_;
    std::function<void(std::u16string_view, LineLevel)> print_;
    ImportCounters& counters_;
    std::optional<std::int32_t>& lastCustomer_;
    std::size_t maxLines_;
    // The most customer calls the next batch holds.
    std::size_t customerBatch_ = kMaxGroupLines;
    // Customer calls accepted since the server last stopped a batch, and
    // the mean of that run over the stops, recent ones weighing most: the
    // calls a batch may expect to make before the next stop.
    std::size_t acceptedSinceStop_ = 0;
    std::size_t runBetweenStops_ = kMaxGroupLines;
    std::vector<Line> lines_;
};

}  // namespace velkaro
