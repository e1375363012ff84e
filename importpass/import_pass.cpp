#include "importpass/import_pass.h"

#include <memory>
#include <optional>

#include "base/failure.h"
#include "base/messages.h"
#include "base/text.h"
#include "database/call_batch.h"
#include "database/connection.h"
#include "database/database_error.h"
#include "database/sql_param.h"
#include "database/sql_statement.h"
#include "importfile/column_map.h"
#include "importfile/import_file_reader.h"
#include "importpass/batched_calls.h"
#include "importpass/input_charsets.h"
#include "importpass/line_binder.h"
#include "importpass/procedure_calls.h"
#include "importpass/record_rules.h"

namespace velkaro {
namespace {

class ImportPass {
public:
    explicit ImportPass(const ImportPassInputs& inputs)
        : inputs_(inputs), customer_(inputs.customerStatement), vehicle_(inputs.vehicleStatement) {}

    ImportCounters Run();

private:
    void CallOneByOne(ImportFileReader& reader, LineBinder& binder, const CallParameters& params);
    void CallInBatches(ImportFileReader& reader, LineBinder& binder, const CallParameters& params, CallBatch& customers,
                       CallBatch& vehicles);
    void Print(std::u16string_view text, LineLevel level = LineLevel::Info) { inputs_.print(text, level); }
    void FinishLine(const CallParameters& p, const LineBinder& binder);
    void CallCustomer(const CallParameters& p, std::int32_t id, const std::optional<std::u16string>& refusal);
    void CallVehicle(const CallParameters& p, const std::optional<std::u16string>& refusal);

    const ImportPassInputs& inputs_;
    SqlStatement& customer_;
    SqlStatement& vehicle_;
    // Before the first successful customer call there is no last customer.
    std::optional<std::int32_t> lastCustomer_;
    ImportCounters counters_;
};

// Each statement object runs several texts in turn, as the run's two
// statements always have: the customer statement the customers' marking,
// then the customer call; the vehicle statement the vehicles' marking, then
// the vehicle call. The import date goes into the guard's transaction,
// which holds its row.
ImportCounters ImportPass::Run() {
    // Read before the marking: a refusal here ends a run that changed nothing.
    const std::vector<InputCharset> inputCharsets = ReadInputCharsets(inputs_.dateStatement);
    if (inputs_.verbose) Print(messages::kMarkingCustomers);
    customer_.SetSql(kMarkCustomersSql);
    customer_.Execute();
    if (inputs_.verbose) Print(messages::kMarkingVehicles);
    vehicle_.SetSql(kMarkVehiclesSql);
    vehicle_.Execute();

    customer_.SetSql(kCustomerCallSql);
    customer_.Prepare();
    vehicle_.SetSql(kVehicleCallSql);
    vehicle_.Prepare();
    ApplyInputCharsets(inputCharsets, customer_, vehicle_);
    const CallParameters params = ParametersOf(customer_, vehicle_);

    ImportFileReader& reader = inputs_.reader;
    LineBinder binder(params, inputs_.columns, inputs_.dateSettings, inputs_.today);
    {
        // Batches hold their statements: closed before the import date is stored.
        std::unique_ptr<CallBatch> customers;
        std::unique_ptr<CallBatch> vehicles;
        if (inputs_.transaction.Batches()) {
            const BatchOpener& open = inputs_.openBatch ? inputs_.openBatch : BatchOpener(CallBatch::Open);
            // A refused customer changes which calls follow: its batch stops there.
            customers = open(customer_, inputs_.transaction, AfterFailure::Stop, kMaxGroupLines);
            if (customers) vehicles = open(vehicle_, inputs_.transaction, AfterFailure::Continue, kMaxGroupLines);
            if (!vehicles) {
                customers.reset();
                if (inputs_.verbose) Print(messages::kNoBatches);
            }
        }
        if (vehicles) {
            CallInBatches(reader, binder, params, *customers, *vehicles);
        } else {
            CallOneByOne(reader, binder, params);
        }
    }
    reader.VerifyUnchanged();
    reader.Close();

    if (inputs_.verbose) {
        Print(FormatText(messages::kSummaryFormat, {DecimalText(counters_.customers), DecimalText(counters_.vehicles),
                                                    DecimalText(counters_.errors)}));
    }
    if (counters_.customers > 0 && counters_.errors == 0) {
        SqlStatement& date = inputs_.dateStatement;
        date.SetSql(kStoreImportDateSql);
        date.ParamByName(u"Datum").SetDateTime(inputs_.fileDate);
        date.Execute();
    }
    return counters_;
}

void ImportPass::CallOneByOne(ImportFileReader& reader, LineBinder& binder, const CallParameters& params) {
    while (!reader.AtEnd()) {
        binder.BindLine(reader.ReadLine());
        FinishLine(params, binder);
    }
}

// A line that cannot be read or bound ends the run as it would one call at a
// time: after the calls of the lines before it.
void ImportPass::CallInBatches(ImportFileReader& reader, LineBinder& binder, const CallParameters& params,
                               CallBatch& customers, CallBatch& vehicles) {
    BatchedCalls calls(customers, vehicles, inputs_.transaction, inputs_.verbose, inputs_.print, counters_,
                       lastCustomer_);
    for (;;) {
        try {
            if (reader.AtEnd()) break;
            binder.BindLine(reader.ReadLine());
        } catch (...) {
            calls.Flush();
            throw;
        }
        calls.AddLine(params, binder.Record());
    }
    calls.Flush();
}

// The texts printed are read back from the parameters on purpose, not from
// the line: the parameter's declared type decides them, as it decides what
// the database receives.
void ImportPass::FinishLine(const CallParameters& p, const LineBinder& binder) {
    const LineRecord record = binder.Record();
    const DueCall customer = record.CustomerCall(lastCustomer_);
    if (customer.due) CallCustomer(p, record.customer, customer.refusal);
    const DueCall vehicle = record.VehicleCall();
    if (vehicle.due) CallVehicle(p, vehicle.refusal);
}

void ImportPass::CallCustomer(const CallParameters& p, std::int32_t id, const std::optional<std::u16string>& refusal) {
    try {
        if (inputs_.verbose) Print(CustomerProgressLine(p.id->AsText()));
        if (refusal) throw Failure(*refusal);
        customer_.Execute();
        lastCustomer_ = id;
        ++counters_.customers;
    } catch (const Failure& failure) {
        if (failure.PoisonsSession()) throw;  // no record error: every later call would fail too
        ++counters_.errors;
        Print(CustomerErrorLine(p.id->AsText(), failure.Message()), LineLevel::Warning);
    }
}

void ImportPass::CallVehicle(const CallParameters& p, const std::optional<std::u16string>& refusal) {
    try {
        if (inputs_.verbose) Print(VehicleProgressLine(p.fgstt1->AsText() + p.fgstt2->AsText()));
        if (refusal) throw Failure(*refusal);
        vehicle_.Execute();
        ++counters_.vehicles;
    } catch (const Failure& failure) {
        if (failure.PoisonsSession()) throw;
        ++counters_.errors;
        Print(VehicleErrorLine(p.kdid->AsText(), failure.Message()), LineLevel::Warning);
    }
}

}  // namespace

ImportCounters RunImportPass(const ImportPassInputs& inputs) { return ImportPass(inputs).Run(); }

}  // namespace velkaro
