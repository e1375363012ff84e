/*
 * Runs a batch by calling executePart on the messages not yet done until all have outcomes or an
 * early end is reached. A refused range is halved by recursion, and outcomes are joined in message
 * order.
 */
#include "database/batch_parts.h"

#include <stdexcept>
#include <utility>

namespace velkaro {
namespace {

BatchOutcomes ExecuteFrom(std::size_t first, std::size_t count, AfterFailure afterFailure,
                          const ExecutePart& executePart) {
    BatchOutcomes result;
    std::size_t done = 0;
    while (done < count) {
        std::optional<BatchOutcomes> part = executePart(first + done, count - done);
        if (!part || (part->outcomes.empty() && !part->detailsLost)) {
            // Too many for the server's buffer, or none of them executed:
            // the first half on its own, then the rest.
            if (count - done == 1) throw std::logic_error("a batch of one message that the server did not execute");
            // With 10 messages refused, 0 to 4 run first, split again if need be, and the loop
            // then tries 5 to 9 together. At least two are left here, so the half is never empty.
            part = ExecuteFrom(first + done, (count - done) / 2, afterFailure, executePart);
        }
        done += part->outcomes.size();
        for (auto& outcome : part->outcomes) result.outcomes.push_back(std::move(outcome));
        result.detailsLost = part->detailsLost;
        const bool stopped =
            afterFailure == AfterFailure::Stop && !result.outcomes.empty() && result.outcomes.back().has_value();
        // A recursive call that ended early passes on the same last failure or flag, so each level
        // above ends too.
        if (result.detailsLost || stopped) break;
    }
    return result;
}

}  // namespace

BatchOutcomes ExecuteInParts(std::size_t count, AfterFailure afterFailure, const ExecutePart& executePart) {
    return ExecuteFrom(0, count, afterFailure, executePart);
}

}  // namespace velkaro
