// How a batch goes to the server in parts: Firebird 4 refuses a batch far
// beyond its buffer as too big, and of one a little beyond it executes only
// the messages that fit and reports no failure. The parts together give
// the outcomes one execution of all messages would give.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "database/call_batch.h"

namespace velkaro {

// One execution of the messages [first, first + count): their outcomes,
// perhaps of fewer than count where the rest did not fit; nothing where the
// server refused them as too many (for a single message it throws instead).
using ExecutePart = std::function<std::optional<BatchOutcomes>(std::size_t first, std::size_t count)>;

// Runs count messages in as many parts as they need: what did not fit goes
// in the next part; what was refused as too many, in halves. Ends at the
// first failure with AfterFailure::Stop and where details were lost.
BatchOutcomes ExecuteInParts(std::size_t count, AfterFailure afterFailure, const ExecutePart& executePart);

}  // namespace velkaro
