#include "importpass/batched_calls.h"

#include <algorithm>

#include "base/messages.h"
#include "base/text.h"
#include "database/call_batch.h"
#include "database/connection.h"
#include "database/sql_param.h"
#include "importpass/import_pass.h"

namespace velkaro {
namespace {

// The record errors of an execution; a failure of the database as a whole
// leaves at once, as it does for a single call.
void ThrowIfDatabaseWide(const std::vector<std::optional<DatabaseError>>& outcomes) {
    for (const auto& outcome : outcomes) {
        if (outcome && outcome->PoisonsSession()) throw *outcome;
    }
}

}  // namespace

BatchedCalls::BatchedCalls(CallBatch& customers, CallBatch& vehicles, DatabaseTransaction& transaction, bool verbose,
                           std::function<void(std::u16string_view)> print, ImportCounters& counters,
                           std::optional<std::int32_t>& lastCustomer)
    : customers_(customers),
      vehicles_(vehicles),
      transaction_(transaction),
      verbose_(verbose),
      print_(std::move(print)),
      counters_(counters),
      lastCustomer_(lastCustomer) {}

void BatchedCalls::AddLine(const CallParameters& p, bool hasVin, const std::optional<std::u16string>& customerRefusal,
                           const std::optional<std::u16string>& vehicleRefusal) {
    const std::int32_t id = p.id->AsInteger();
    if (id == 0) return;  // no calls, and the last customer stays
    const bool continuesRun = !runs_.empty() && runs_.back().id == id;
    if (!continuesRun) {
        const bool seen = std::any_of(runs_.begin(), runs_.end(), [id](const CustomerRun& r) { return r.id == id; });
        if (seen || (!runs_.empty() && lastCustomer_ == id)) Flush();
    }
    if (lines_.size() == kMaxBatchMessages) Flush();

    Line line;
    line.idText = p.id->AsText();
    line.kdidText = p.kdid->AsText();
    line.hasVin = hasVin;
    line.customerRefusal = customerRefusal;
    line.vehicleRefusal = vehicleRefusal;
    line.customerMessage = customers_.TakeMessage();
    if (hasVin) {
        line.vin = p.fgstt1->AsText() + p.fgstt2->AsText();
        line.vehicleMessage = vehicles_.TakeMessage();
    }
    lines_.push_back(std::move(line));
    if (runs_.empty() || runs_.back().id != id) {
        CustomerRun run;
        run.id = id;
        // Sequentially no call is made for a customer equal to the last
        // successful one, which here can only be the group's first.
        run.needsCall = !(runs_.empty() && lastCustomer_ == id);
        runs_.push_back(run);
    }
    runs_.back().lines.push_back(lines_.size() - 1);
}

void BatchedCalls::Flush() {
    if (lines_.empty()) return;
    bool more = true;
    while (more) {
        more = CallCustomers();
        CallVehicles();
    }
    transaction_.CommitRetaining();
    for (const CustomerRun& run : runs_) {
        if (run.accepted) lastCustomer_ = run.id;
    }
    PrintGroup();
    lines_.clear();
    runs_.clear();
}

// One round of customer calls: the next pending call of every customer.
// Returns whether any was made.
bool BatchedCalls::CallCustomers() {
    std::vector<CustomerRun*> called;
    bool refusedBefore = false;
    for (CustomerRun& run : runs_) {
        if (!run.needsCall || run.accepted || run.nextCall >= run.lines.size()) continue;
        Line& line = lines_[run.lines[run.nextCall]];
        line.customerCalled = true;
        if (line.customerRefusal) {
            // Refused as the database's refusal would be, without the call.
            line.customerError = line.customerRefusal;
            ++counters_.errors;
            ++run.nextCall;
            refusedBefore = true;
            continue;
        }
        customers_.Add(line.customerMessage);
        called.push_back(&run);
    }
    if (called.empty()) return refusedBefore;
    const auto outcomes = customers_.Execute();
    ThrowIfDatabaseWide(outcomes);
    for (std::size_t i = 0; i < called.size(); ++i) {
        CustomerRun& run = *called[i];
        if (!outcomes[i]) {
            run.accepted = true;
            ++counters_.customers;
        } else {
            lines_[run.lines[run.nextCall]].customerError = outcomes[i]->Message();
            ++counters_.errors;
        }
        ++run.nextCall;
    }
    return true;
}

// The vehicles of every line whose customer call, if any, is settled: all
// of a customer accepted (or needing none), up to the next retry of one
// refused.
void BatchedCalls::CallVehicles() {
    std::vector<Line*> called;
    for (CustomerRun& run : runs_) {
        const std::size_t settled = run.accepted || !run.needsCall ? run.lines.size() : run.nextCall;
        for (; run.vehiclesSent < settled; ++run.vehiclesSent) {
            Line& line = lines_[run.lines[run.vehiclesSent]];
            if (!line.hasVin) continue;
            line.vehicleCalled = true;
            if (line.vehicleRefusal) {
                line.vehicleError = line.vehicleRefusal;
                ++counters_.errors;
                continue;
            }
            vehicles_.Add(line.vehicleMessage);
            called.push_back(&line);
        }
    }
    if (called.empty()) return;
    const auto outcomes = vehicles_.Execute();
    ThrowIfDatabaseWide(outcomes);
    for (std::size_t i = 0; i < called.size(); ++i) {
        if (!outcomes[i]) {
            ++counters_.vehicles;
        } else {
            called[i]->vehicleError = outcomes[i]->Message();
            ++counters_.errors;
        }
    }
}

// In file order, as one call at a time prints them.
void BatchedCalls::PrintGroup() {
    for (const Line& line : lines_) {
        if (line.customerCalled) {
            if (verbose_) print_(std::u16string(messages::kImportCustomer) + line.idText);
            if (line.customerError)
                print_(FormatText(messages::kCustomerErrorFormat, {line.idText, *line.customerError}));
        }
        if (line.vehicleCalled) {
            if (verbose_) print_(std::u16string(messages::kImportVehicle) + line.vin);
            if (line.vehicleError)
                print_(FormatText(messages::kVehicleErrorFormat, {line.kdidText, *line.vehicleError}));
        }
    }
}

}  // namespace velkaro
