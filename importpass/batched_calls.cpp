#include "importpass/batched_calls.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "database/call_batch.h"
#include "database/connection.h"
#include "database/sql_param.h"
#include "importpass/import_pass.h"

namespace velkaro {
namespace {

// The savepoint of a vehicle batch that may be made again.
constexpr char kVehicleSavepoint[] = "VELKARO_FZG";
// The fewest customer calls a batch holds after the server stopped one.
constexpr std::size_t kMinCustomerBatch = 16;

// The record errors of an execution; a failure of the database as a whole
// leaves at once, as it does for a single call.
void ThrowIfDatabaseWide(const std::vector<std::optional<DatabaseError>>& outcomes) {
    for (const auto& outcome : outcomes) {
        if (outcome && outcome->PoisonsSession()) throw *outcome;
    }
}

}  // namespace

BatchedCalls::BatchedCalls(CallBatch& customers, CallBatch& vehicles, DatabaseTransaction& transaction, bool verbose,
                           std::function<void(std::u16string_view, LineLevel)> print, ImportCounters& counters,
                           std::optional<std::int32_t>& lastCustomer)
    : customers_(customers),
      vehicles_(vehicles),
      transaction_(transaction),
      verbose_(verbose),
      print_(std::move(print)),
      counters_(counters),
      lastCustomer_(lastCustomer),
      maxLines_(std::clamp<std::size_t>(
          kMaxGroupBytes / std::max<std::size_t>(customers.MessageLength() + vehicles.MessageLength(), 1), 1,
          kMaxGroupLines)) {}

void BatchedCalls::AddLine(const CallParameters& p, LineRecord record) {
    if (!record.MakesCalls()) return;
    Line line;
    line.idText = p.id->AsText();
    line.kdidText = p.kdid->AsText();
    // Whether its customer call is due depends on the outcomes of the calls
    // before it: the group settles that.
    if (!record.customerRefusal) line.customerMessage = customers_.TakeMessage();
    const DueCall vehicle = record.VehicleCall();
    if (vehicle.due) {
        line.vin = p.fgstt1->AsText() + p.fgstt2->AsText();
        if (vehicle.Made()) line.vehicleMessage = vehicles_.TakeMessage();
    }
    line.record = std::move(record);
    lines_.push_back(std::move(line));
    if (lines_.size() >= maxLines_) Flush();
}

void BatchedCalls::Flush() {
    if (lines_.empty()) return;
    RunGroup();
    transaction_.CommitRetaining();
    PrintGroup();
    lines_.clear();
}

void BatchedCalls::RunGroup() {
    std::optional<std::int32_t> last = lastCustomer_;
    // The customer of the last call made, while it was refused.
    std::optional<std::int32_t> refused;
    std::size_t next = 0;          // the first line whose customer call is not settled
    std::size_t vehiclesSent = 0;  // the lines before it have their vehicle calls made
    // Each customer's latest settled line.
    std::unordered_map<std::int32_t, std::size_t> latest;
    while (next < lines_.size()) {
        Line& first = lines_[next];
        if (refused && first.record.customer == *refused) {
            // Its retry, after every vehicle before it.
            if (!first.record.customerRefusal) {
                CallVehicles(vehiclesSent, next);
                vehiclesSent = next;
            }
            if (CallCustomerAlone(first)) {
                last = first.record.customer;
                refused.reset();
            }
            latest[first.record.customer] = next;
            ++next;
            continue;
        }
        // The calls one at a time makes from here if each is accepted, up
        // to a refusal known before the call, or a customer with a line
        // whose vehicle is not yet sent.
        std::vector<std::size_t> calls;
        std::unordered_set<std::int32_t> scanned;  // customers of the lines looked at
        std::optional<std::int32_t> assumed = last;
        std::size_t stop = next;
        bool vehiclesFirst = false;
        bool full = false;
        for (; stop < lines_.size(); ++stop) {
            const Line& line = lines_[stop];
            const std::int32_t id = line.record.customer;
            const DueCall customer = line.record.CustomerCall(assumed);
            if (customer.due) {
                if (calls.size() == customerBatch_) {
                    full = true;
                    break;
                }
                const auto earlier = latest.find(id);
                if (scanned.contains(id) || (earlier != latest.end() && earlier->second >= vehiclesSent)) {
                    vehiclesFirst = true;
                    break;
                }
                if (customer.refusal) break;
                calls.push_back(stop);
                assumed = id;
            }
            scanned.insert(id);
        }
        std::size_t settled = stop;
        if (!calls.empty()) {
            for (const std::size_t i : calls) customers_.Add(lines_[i].customerMessage);
            const BatchOutcomes executed = customers_.Execute();
            ThrowIfDatabaseWide(executed.outcomes);
            // Up to the first refused call, which the server stopped at.
            if (executed.outcomes.size() < calls.size()) settled = calls[executed.outcomes.size()];
            const bool stopped = executed.outcomes.size() < calls.size() ||
                                 (!executed.outcomes.empty() && executed.outcomes.back().has_value());
            for (std::size_t k = 0; k < executed.outcomes.size(); ++k) {
                Line& line = lines_[calls[k]];
                line.customerCalled = true;
                if (!executed.outcomes[k]) {
                    last = line.record.customer;
                    refused.reset();
                    ++counters_.customers;
                    ++acceptedSinceStop_;
                } else {
                    line.customerError = executed.outcomes[k]->Message();
                    ++counters_.errors;
                    refused = line.record.customer;
                    settled = calls[k] + 1;
                    break;
                }
            }
            if (stopped) {
                ShrinkAfterStop();
            } else {
                customerBatch_ = std::min(kMaxGroupLines, 2 * customerBatch_);
            }
        }
        if (settled == stop && stop < lines_.size() && !vehiclesFirst && !full) {
            // Refused as the database's refusal would be, without the call.
            refused = lines_[stop].record.customer;
            CallCustomerAlone(lines_[stop]);
            settled = stop + 1;
        }
        for (std::size_t i = next; i < settled; ++i) latest[lines_[i].record.customer] = i;
        next = settled;
        if (vehiclesFirst && settled == stop) {
            CallVehicles(vehiclesSent, next);
            vehiclesSent = next;
        }
    }
    CallVehicles(vehiclesSent, lines_.size());
    lastCustomer_ = last;
}

// The calls after the refused one were sent for nothing: the next batch
// holds about twice the calls accepted between stops lately, so that an
// isolated refusal leaves the batches as large as they were, and refusals
// close together send few calls in vain.
void BatchedCalls::ShrinkAfterStop() {
    runBetweenStops_ = (runBetweenStops_ + acceptedSinceStop_) / 2;
    acceptedSinceStop_ = 0;
    customerBatch_ = std::clamp<std::size_t>(2 * runBetweenStops_, kMinCustomerBatch, kMaxGroupLines);
}

bool BatchedCalls::CallCustomerAlone(Line& line) {
    line.customerCalled = true;
    std::optional<std::u16string> error = line.record.customerRefusal;
    if (!error) {
        if (const std::optional<DatabaseError> failure = customers_.ExecuteOne(line.customerMessage))
            error = failure->Message();
    }
    if (error) {
        line.customerError = std::move(error);
        ++counters_.errors;
        return false;
    }
    ++counters_.customers;
    ++acceptedSinceStop_;
    return true;
}

// The vehicles of the lines in [begin, end), in the order of the file.
void BatchedCalls::CallVehicles(std::size_t begin, std::size_t end) {
    std::vector<Line*> called;
    for (std::size_t i = begin; i < end; ++i) {
        Line& line = lines_[i];
        DueCall vehicle = line.record.VehicleCall();
        if (!vehicle.due) continue;
        if (vehicle.refusal) {
            line.vehicleError = std::move(vehicle.refusal);
            ++counters_.errors;
            continue;
        }
        called.push_back(&line);
    }
    if (called.empty()) return;
    if (called.size() == 1) {
        if (const std::optional<DatabaseError> failure = vehicles_.ExecuteOne(called.front()->vehicleMessage)) {
            called.front()->vehicleError = failure->Message();
            ++counters_.errors;
        } else {
            ++counters_.vehicles;
        }
        return;
    }
    const std::size_t detailed = vehicles_.DetailedFailures();
    const bool guarded = called.size() > detailed;
    if (guarded) transaction_.SetSavepoint(kVehicleSavepoint);
    for (const Line* line : called) vehicles_.Add(line->vehicleMessage);
    if (ExecuteVehicles(called)) return;
    if (!guarded) throw std::logic_error("a vehicle batch beyond its details");
    // Undone back to before the batch, customers untouched, and made again
    // with room for every failure's text.
    transaction_.RollBackToSavepoint(kVehicleSavepoint);
    for (std::size_t from = 0; from < called.size(); from += detailed) {
        const std::vector<Line*> part(
            called.begin() + static_cast<std::ptrdiff_t>(from),
            called.begin() + static_cast<std::ptrdiff_t>(std::min(called.size(), from + detailed)));
        for (const Line* line : part) vehicles_.Add(line->vehicleMessage);
        if (!ExecuteVehicles(part)) throw std::logic_error("a vehicle batch beyond its details");
    }
}

bool BatchedCalls::ExecuteVehicles(const std::vector<Line*>& called) {
    const BatchOutcomes executed = vehicles_.Execute();
    ThrowIfDatabaseWide(executed.outcomes);
    if (executed.detailsLost) return false;
    for (std::size_t k = 0; k < called.size(); ++k) {
        if (!executed.outcomes.at(k)) {
            ++counters_.vehicles;
        } else {
            called[k]->vehicleError = executed.outcomes[k]->Message();
            ++counters_.errors;
        }
    }
    return true;
}

// In file order, as one call at a time prints them.
void BatchedCalls::PrintGroup() {
    for (const Line& line : lines_) {
        if (line.customerCalled) {
            if (verbose_) print_(CustomerProgressLine(line.idText), LineLevel::Info);
            if (line.customerError) print_(CustomerErrorLine(line.idText, *line.customerError), LineLevel::Warning);
        }
        if (line.record.VehicleCall().due) {
            if (verbose_) print_(VehicleProgressLine(line.vin), LineLevel::Info);
            if (line.vehicleError) print_(VehicleErrorLine(line.kdidText, *line.vehicleError), LineLevel::Warning);
        }
    }
}

}  // namespace velkaro
