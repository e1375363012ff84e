#include "importpass/batched_calls.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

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
      lastCustomer_(lastCustomer),
      maxLines_(std::clamp<std::size_t>(
          kMaxGroupBytes / std::max<std::size_t>(customers.MessageLength() + vehicles.MessageLength(), 1), 1,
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
    if (!customerRefusal) line.customerMessage = customers_.TakeMessage();
    if (hasVin) {
        line.vin = p.fgstt1->AsText() + p.fgstt2->AsText();
        if (!vehicleRefusal) line.vehicleMessage = vehicles_.TakeMessage();
    }
    lines_.push_back(std::move(line));
    if (lines_.size() >= maxLines_) Flush();
}

void BatchedCalls::Flush() {
    if (lines_.empty()) return;
    const ImportCounters counters = counters_;
    const std::optional<std::int32_t> lastCustomer = lastCustomer_;
    if (!RunGroup(kMaxGroupLines)) {
        // Undone, and made again with room for every failure's text.
        transaction_.RollbackRetaining();
        counters_ = counters;
        lastCustomer_ = lastCustomer;
        for (Line& line : lines_) {
            line.customerCalled = false;
            line.customerError.reset();
            line.vehicleError.reset();
        }
        if (!RunGroup(vehicles_.DetailedFailures())) throw std::logic_error("a vehicle batch beyond its details");
    }
    transaction_.CommitRetaining();
    PrintGroup();
    lines_.clear();
}

bool BatchedCalls::RunGroup(std::size_t vehicleBatch) {
    std::optional<std::int32_t> last = lastCustomer_;
    std::size_t next = 0;          // the first line whose customer call is not settled
    std::size_t vehiclesSent = 0;  // the lines before it have their vehicle calls made
    // Each customer's latest settled line.
    std::unordered_map<std::int32_t, std::size_t> latest;
    while (next < lines_.size()) {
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
            if (!assumed || line.id != *assumed) {
                if (calls.size() == customerBatch_) {
                    full = true;
                    break;
                }
                const auto earlier = latest.find(line.id);
                if (scanned.contains(line.id) || (earlier != latest.end() && earlier->second >= vehiclesSent)) {
                    vehiclesFirst = true;
                    break;
                }
                if (line.customerRefusal) break;
                calls.push_back(stop);
                assumed = line.id;
            }
            scanned.insert(line.id);
        }
        std::size_t settled = stop;
        if (!calls.empty()) {
            for (const std::size_t i : calls) customers_.Add(lines_[i].customerMessage);
            const BatchOutcomes executed = customers_.Execute();
            ThrowIfDatabaseWide(executed.outcomes);
            // Up to the first refused call, which the server stopped at.
            if (executed.outcomes.size() < calls.size()) settled = calls[executed.outcomes.size()];
            // The calls after a refused one are sent for nothing: the next
            // batch holds about twice as many as this one made, and grows
            // again while none is refused.
            const bool stopped = executed.outcomes.size() < calls.size() ||
                                 (!executed.outcomes.empty() && executed.outcomes.back().has_value());
            customerBatch_ = stopped ? std::max<std::size_t>(16, 2 * executed.outcomes.size())
                                     : std::min(kMaxGroupLines, 2 * customerBatch_);
            for (std::size_t k = 0; k < executed.outcomes.size(); ++k) {
                Line& line = lines_[calls[k]];
                line.customerCalled = true;
                if (!executed.outcomes[k]) {
                    last = line.id;
                    ++counters_.customers;
                } else {
                    line.customerError = executed.outcomes[k]->Message();
                    ++counters_.errors;
                    settled = calls[k] + 1;
                    break;
                }
            }
        }
        if (settled == stop && stop < lines_.size() && !vehiclesFirst && !full) {
            // Refused as the database's refusal would be, without the call.
            Line& line = lines_[stop];
            line.customerCalled = true;
            line.customerError = line.customerRefusal;
            ++counters_.errors;
            settled = stop + 1;
        }
        for (std::size_t i = next; i < settled; ++i) latest[lines_[i].id] = i;
        next = settled;
        if (vehiclesFirst && settled == stop) {
            if (!CallVehicles(vehiclesSent, next, vehicleBatch)) return false;
            vehiclesSent = next;
        }
    }
    if (!CallVehicles(vehiclesSent, lines_.size(), vehicleBatch)) return false;
    lastCustomer_ = last;
    return true;
}

// The vehicles of the lines in [begin, end), in the order of the file.
bool BatchedCalls::CallVehicles(std::size_t begin, std::size_t end, std::size_t vehicleBatch) {
    std::vector<Line*> called;
    const auto execute = [&] {
        if (called.empty()) return true;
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
        called.clear();
        return true;
    };
    for (std::size_t i = begin; i < end; ++i) {
        Line& line = lines_[i];
        if (!line.hasVin) continue;
        if (line.vehicleRefusal) {
            line.vehicleError = line.vehicleRefusal;
            ++counters_.errors;
            continue;
        }
        vehicles_.Add(line.vehicleMessage);
        called.push_back(&line);
        if (called.size() == vehicleBatch && !execute()) return false;
    }
    return execute();
}

// In file order, as one call at a time prints them.
void BatchedCalls::PrintGroup() {
    for (const Line& line : lines_) {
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
