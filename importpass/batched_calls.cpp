#include "importpass/batched_calls.h"

#include <algorithm>

#include "base/messages.h"
#include "base/text.h"
#include "database/call_batch.h"
#include "database/connection.h"
#include "database/sql_param.h"
#include "importpass/batch_block.h"
#include "importpass/import_pass.h"

namespace velkaro {
namespace {

// A failure of the database as a whole leaves at once, as it does for a
// single call.
void ThrowIfDatabaseWide(const std::vector<std::optional<DatabaseError>>& outcomes) {
    for (const auto& outcome : outcomes) {
        if (outcome && outcome->PoisonsSession()) throw *outcome;
    }
}

}  // namespace

BatchedCalls::BatchedCalls(CallBatch& batch, BatchBlock& block, DatabaseTransaction& transaction, bool verbose,
                           std::function<void(std::u16string_view)> print, ImportCounters& counters,
                           std::optional<std::int32_t>& lastCustomer)
    : batch_(batch),
      block_(block),
      transaction_(transaction),
      verbose_(verbose),
      print_(std::move(print)),
      counters_(counters),
      lastCustomer_(lastCustomer),
      // A line sends at most two messages.
      maxLines_(std::clamp<std::size_t>(kMaxGroupBytes / (2 * std::max<std::size_t>(batch.MessageLength(), 1)), 1,
                                        kMaxGroupLines)) {}

void BatchedCalls::AddLine(const CallParameters& p, bool hasVin, const std::optional<std::u16string>& customerRefusal,
                           const std::optional<std::u16string>& vehicleRefusal) {
    const std::int32_t id = p.id->AsInteger();
    if (id == 0) return;  // no calls, and the last customer stays
    Line line;
    line.id = id;
    line.idText = p.id->AsText();
    line.kdidText = p.kdid->AsText();
    line.hasVin = hasVin;
    line.customerRefusal = customerRefusal;
    line.vehicleRefusal = vehicleRefusal;
    if (!customerRefusal) {
        block_.SetCustomerCall(id);
        line.customerMessage = batch_.TakeMessage();
    }
    if (hasVin) {
        line.vin = p.fgstt1->AsText() + p.fgstt2->AsText();
        if (!vehicleRefusal) {
            block_.SetVehicleCall();
            line.vehicleMessage = batch_.TakeMessage();
        }
    }
    lines_.push_back(std::move(line));
    if (lines_.size() >= maxLines_) Flush();
}

void BatchedCalls::Flush() {
    if (lines_.empty()) return;
    Run(0, lines_.size());
    lines_.clear();
}

// The lines as one batch, committed and printed; or, where the server could
// not take or detail it, undone and made again in smaller ones, each of
// which fails at most as many calls as the server details.
void BatchedCalls::Run(std::size_t begin, std::size_t end) {
    block_.SetLastCustomer(lastCustomer_);
    batch_.Add(batch_.TakeMessage());
    for (std::size_t i = begin; i < end; ++i) {
        if (!lines_[i].customerMessage.empty()) batch_.Add(lines_[i].customerMessage);
        if (!lines_[i].vehicleMessage.empty()) batch_.Add(lines_[i].vehicleMessage);
    }
    const BatchExecution execution = batch_.Execute();
    if (execution.incomplete) {
        transaction_.RollbackRetaining();
        if (end - begin == 1) throw *execution.incomplete;
        const std::size_t piece =
            std::clamp<std::size_t>(std::min((end - begin + 1) / 2, batch_.DetailedFailures() / 2), 1, end - begin);
        for (std::size_t first = begin; first < end; first += piece) Run(first, std::min(end, first + piece));
        return;
    }
    ThrowIfDatabaseWide(execution.outcomes);
    Settle(begin, end, execution.outcomes);
    transaction_.CommitRetaining();
    Print(begin, end);
}

// Goes through the lines as one at a time does, taking each call's outcome
// from the batch. The block left out a customer call exactly where one at a
// time does (the customer accepted last), so its message succeeded without
// a call.
void BatchedCalls::Settle(std::size_t begin, std::size_t end,
                          const std::vector<std::optional<DatabaseError>>& outcomes) {
    std::size_t next = 1;  // after the last customer's message
    for (std::size_t i = begin; i < end; ++i) {
        Line& line = lines_[i];
        const bool sent = !line.customerMessage.empty();
        const std::optional<DatabaseError>* outcome = sent ? &outcomes.at(next++) : nullptr;
        if (!lastCustomer_ || line.id != *lastCustomer_) {
            line.customerCalled = true;
            if (line.customerRefusal) {
                line.customerError = line.customerRefusal;
                ++counters_.errors;
            } else if (!*outcome) {
                lastCustomer_ = line.id;
                ++counters_.customers;
            } else {
                line.customerError = (*outcome)->Message();
                ++counters_.errors;
            }
        }
        if (!line.hasVin) continue;
        if (line.vehicleRefusal) {
            line.vehicleError = line.vehicleRefusal;
            ++counters_.errors;
        } else if (const std::optional<DatabaseError>& vehicle = outcomes.at(next++); !vehicle) {
            ++counters_.vehicles;
        } else {
            line.vehicleError = vehicle->Message();
            ++counters_.errors;
        }
    }
}

// In file order, as one call at a time prints them.
void BatchedCalls::Print(std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        const Line& line = lines_[i];
        if (line.customerCalled) {
            if (verbose_) print_(std::u16string(messages::kImportCustomer) + line.idText);
            if (line.customerError)
                print_(FormatText(messages::kCustomerErrorFormat, {line.idText, *line.customerError}));
        }
        if (line.hasVin) {
            if (verbose_) print_(std::u16string(messages::kImportVehicle) + line.vin);
            if (line.vehicleError)
                print_(FormatText(messages::kVehicleErrorFormat, {line.kdidText, *line.vehicleError}));
        }
    }
}

}  // namespace velkaro
