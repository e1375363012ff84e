// The procedure calls of COMMIT=BATCH: the calls of one at a time, in its
// order, with the same values, outcomes, counters and lines, sent in groups
// of lines as one batch of the block that makes either call (batch_block.h).
// Each group is committed with commit retaining and its lines are printed
// after that commit. A group the server refuses as too big, or in which
// more calls fail than it details, is rolled back and made again in smaller
// groups.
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

class BatchBlock;
class CallBatch;
class DatabaseTransaction;
struct ImportCounters;

// At most this many lines a group, and this many bytes of messages (half
// the server's buffer).
inline constexpr std::size_t kMaxGroupLines = 4096;
inline constexpr std::size_t kMaxGroupBytes = std::size_t{8} << 20;

class BatchedCalls {
public:
    BatchedCalls(CallBatch& batch, BatchBlock& block, DatabaseTransaction& transaction, bool verbose,
                 std::function<void(std::u16string_view)> print, ImportCounters& counters,
                 std::optional<std::int32_t>& lastCustomer);

    // The line whose values the parameters hold now; a refusal is known
    // before the call (a text the connection cannot carry), and that call is
    // not made.
    void AddLine(const CallParameters& p, bool hasVin, const std::optional<std::u16string>& customerRefusal,
                 const std::optional<std::u16string>& vehicleRefusal);
    // Makes, commits and prints the calls of the lines added so far. A
    // failure of the database as a whole is thrown; the lines of the group
    // not yet committed are then lost.
    void Flush();

private:
    struct Line {
        std::int32_t id = 0;
        std::u16string idText;
        std::u16string kdidText;
        std::u16string vin;
        bool hasVin = false;
        std::optional<std::u16string> customerRefusal;
        std::optional<std::u16string> vehicleRefusal;
        // Empty where no message is sent: refused before the call.
        std::string customerMessage;
        std::string vehicleMessage;
        // What one at a time would have done and met.
        bool customerCalled = false;
        std::optional<std::u16string> customerError;
        std::optional<std::u16string> vehicleError;
    };

    void Run(std::size_t begin, std::size_t end);
    void Settle(std::size_t begin, std::size_t end, const std::vector<std::optional<DatabaseError>>& outcomes);
    void Print(std::size_t begin, std::size_t end);

    CallBatch& batch_;
    BatchBlock& block_;
    DatabaseTransaction& transaction_;
    bool verbose_;
    std::function<void(std::u16string_view)> print_;
    ImportCounters& counters_;
    std::optional<std::int32_t>& lastCustomer_;
    std::size_t maxLines_;
    std::vector<Line> lines_;
};

}  // namespace velkaro
