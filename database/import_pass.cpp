/*
 * Runs one import: marks the customers and vehicles, prepares the two calls, then reads the file
 * line by line and executes the calls for each line. The binder writes a line's values into the
 * statements' parameters, and FinishLine reads the same parameters to decide which calls to make.
 * Failures of single records are printed and counted, and the pass goes on; those that poison the
 * session end it. The import date is stored last, depending on the counts.
 */
#include "database/import_pass.h"

#include <optional>

#include "database/database_error.h"
#include "database/line_binder.h"
#include "database/sql_param.h"
#include "database/sql_statement.h"
#include "importfile/column_map.h"
#include "importfile/failure.h"
#include "importfile/import_file_reader.h"
#include "importfile/messages.h"
#include "importfile/text.h"

namespace velkaro {
namespace {

class ImportPass {
public:
    explicit ImportPass(const ImportPassInputs& inputs)
        : in_(inputs), customer_(inputs.customerStatement), vehicle_(inputs.vehicleStatement) {}

    ImportCounters Run();

private:
    void Print(std::u16string_view text) { in_.print(text); }
    void FinishLine(const CallParameters& p);
    void CallCustomer(const CallParameters& p, std::int32_t id);
    void CallVehicle(const CallParameters& p);

    // A reference, not a copy: the inputs must outlive the pass.
    const ImportPassInputs& in_;
    SqlStatement& customer_;
    SqlStatement& vehicle_;
    // Before the first successful customer call there is no last customer.
    std::optional<std::int32_t> lastCustomer_;
    ImportCounters counters_;
};

ImportCounters ImportPass::Run() {
    if (in_.verbose) Print(messages::kMarkingCustomers);
    customer_.SetSql(kMarkCustomersSql);
    customer_.Execute();
    if (in_.verbose) Print(messages::kMarkingVehicles);
    vehicle_.SetSql(kMarkVehiclesSql);
    vehicle_.Execute();

    customer_.SetSql(kCustomerCallSql);
    customer_.Prepare();
    vehicle_.SetSql(kVehicleCallSql);
    vehicle_.Prepare();
    // Taken once, after both statements are prepared, and used for every line; neither statement
    // gets new SQL until the loop is over.
    const CallParameters params = ParametersOf(customer_, vehicle_);

    ImportFileReader reader;  // closed on every way out of the pass
    reader.Open(in_.fileName);
    reader.ExpectUnchanged(in_.fileStamp);
    const ColumnMap map = BuildColumnMap(reader.ReadLine(), in_.vocabulary);
    CheckColumnMap(map);
    LineBinder binder(params, map, in_.dateSettings, in_.today);
    while (!reader.AtEnd()) {
        // Outside the handlers of the two calls: a failure thrown while reading or binding a line
        // ends the pass and is not counted as a record error.
        binder.BindLine(reader.ReadLine());
        FinishLine(params);
    }
    reader.Close();

    if (in_.verbose) {
        Print(FormatText(messages::kSummaryFormat, {DecimalText(counters_.customers), DecimalText(counters_.vehicles),
                                                    DecimalText(counters_.errors)}));
    }
    // A single error, of a customer or a vehicle, keeps the date from being stored: 120 customers
    // with 1 error store nothing, nor does a file without customers.
    if (counters_.customers > 0 && counters_.errors == 0) {
        // The vehicle statement is free for other SQL now that its last call is done.
        vehicle_.SetSql(kStoreImportDateSql);
        vehicle_.ParamByName(u"Datum").SetDateTime(in_.fileDate);
        vehicle_.Execute();
    }
    return counters_;
}

void ImportPass::FinishLine(const CallParameters& p) {
    const std::int32_t id = p.id->AsInteger();
    // A line with id 0 is skipped whole: no call, no count, no message.
    if (id == 0) return;
    // Only neighbouring lines share a customer call: ids 7, 7, 9, 7 make three calls if all
    // succeed. The vehicle call follows even when the customer call failed.
    if (!lastCustomer_ || id != *lastCustomer_) CallCustomer(p, id);
    CallVehicle(p);
}

void ImportPass::CallCustomer(const CallParameters& p, std::int32_t id) {
    try {
        if (in_.verbose) Print(std::u16string(messages::kImportCustomer) + p.id->AsText());
        customer_.Execute();
        // Set only after success, so a failed customer is tried again on the next line with its
        // id, and each failed try counts as an error.
        lastCustomer_ = id;
        ++counters_.customers;
    } catch (const Failure& failure) {
        if (failure.PoisonsSession()) throw;  // no record error: every later call would fail too
        ++counters_.errors;
        Print(FormatText(messages::kCustomerErrorFormat, {p.id->AsText(), failure.message()}));
    }
}

void ImportPass::CallVehicle(const CallParameters& p) {
    try {
        // A line without a vehicle is no error; its customer has been dealt with already.
        if (p.fzid->AsInteger() == 0) return;
        if (in_.verbose) Print(std::u16string(messages::kImportVehicle) + p.fgstt1->AsText() + p.fgstt2->AsText());
        vehicle_.Execute();
        ++counters_.vehicles;
    } catch (const Failure& failure) {
        // As for customers, a failure of the whole database leaves the pass uncounted.
        if (failure.PoisonsSession()) throw;
        ++counters_.errors;
        Print(FormatText(messages::kVehicleErrorFormat, {p.kdid->AsText(), failure.message()}));
    }
}

}  // namespace

ImportCounters RunImportPass(const ImportPassInputs& inputs) { return ImportPass(inputs).Run(); }

}  // namespace velkaro
