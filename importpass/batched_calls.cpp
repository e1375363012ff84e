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
    line.id = id;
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
    while (!lines_.empty()) {
        const std::size_t end = RunGroup();
        KeepFrom(end);
    }
}

std::size_t BatchedCalls::RunGroup() {
    // Each customer's first call, up to one whose refusal, known before the
    // call, brings a retry on its next line.
    std::size_t end = lines_.size();
    std::vector<CustomerRun*> called;
    for (CustomerRun& run : runs_) {
        if (!run.needsCall) continue;
        Line& line = lines_[run.lines.front()];
        line.customerCalled = true;
        if (line.customerRefusal) {
            // Refused as the database's refusal would be, without the call.
            line.customerError = line.customerRefusal;
            if (run.lines.size() > 1) {
                end = run.lines.front() + 1;
                break;
            }
            continue;
        }
        called.push_back(&run);
    }
    std::vector<std::optional<DatabaseError>> outcomes = CallCustomers(called);
    for (;;) {
        // The first refused customer that has more lines in the group.
        std::size_t refused = 0;
        while (refused < called.size() && (!outcomes[refused] || called[refused]->lines.size() == 1)) ++refused;
        if (refused == called.size()) break;
        end = called[refused]->lines.front() + 1;
        if (refused + 1 == called.size()) break;
        // The calls after it came too early: undone, and the batch made
        // again up to it (its outcomes are those of before unless the
        // database changed meanwhile, which the loop sees).
        transaction_.RollbackRetaining();
        called.resize(refused + 1);
        outcomes = CallCustomers(called);
    }
    // The lines after the end are the next group's.
    for (std::size_t i = end; i < lines_.size(); ++i) {
        lines_[i].customerCalled = false;
        lines_[i].customerError.reset();
    }
    for (std::size_t i = 0; i < called.size(); ++i) {
        Line& line = lines_[called[i]->lines.front()];
        if (!outcomes[i]) {
            called[i]->accepted = true;
            ++counters_.customers;
        } else {
            line.customerError = outcomes[i]->Message();
        }
    }
    for (std::size_t i = 0; i < end; ++i) {
        if (lines_[i].customerError) ++counters_.errors;
    }
    CallVehicles(end);
    transaction_.CommitRetaining();
    for (const CustomerRun& run : runs_) {
        if (run.lines.front() < end && run.accepted) lastCustomer_ = run.id;
    }
    PrintGroup(end);
    return end;
}

std::vector<std::optional<DatabaseError>> BatchedCalls::CallCustomers(const std::vector<CustomerRun*>& called) {
    if (called.empty()) return {};
    for (const CustomerRun* run : called) customers_.Add(lines_[run->lines.front()].customerMessage);
    auto outcomes = customers_.Execute();
    ThrowIfDatabaseWide(outcomes);
    return outcomes;
}

// Every line's vehicle up to the group's end, in the order of the file:
// each after its customer's calls on the lines up to its own.
void BatchedCalls::CallVehicles(std::size_t end) {
    std::vector<Line*> called;
    for (std::size_t i = 0; i < end; ++i) {
        Line& line = lines_[i];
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
void BatchedCalls::PrintGroup(std::size_t end) {
    for (std::size_t i = 0; i < end; ++i) {
        const Line& line = lines_[i];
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

// The rest of a customer cut at the end needs its call again (refused
// there), unless it continues the last successful customer.
void BatchedCalls::KeepFrom(std::size_t end) {
    std::vector<Line> rest(std::make_move_iterator(lines_.begin() + static_cast<std::ptrdiff_t>(end)),
                           std::make_move_iterator(lines_.end()));
    lines_.clear();
    runs_.clear();
    for (Line& line : rest) {
        if (runs_.empty() || runs_.back().id != line.id) {
            CustomerRun run;
            run.id = line.id;
            run.needsCall = !(runs_.empty() && lastCustomer_ == line.id);
            runs_.push_back(run);
        }
        runs_.back().lines.push_back(lines_.size());
        lines_.push_back(std::move(line));
    }
}

}  // namespace velkaro
