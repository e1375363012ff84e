#include "database/import_pass.h"

#include <bitset>
#include <optional>
#include <vector>

#include "database/sql_statement.h"
#include "importfile/column_map.h"
#include "importfile/failure.h"
#include "importfile/import_file_reader.h"
#include "importfile/integer_text.h"
#include "importfile/line_splitter.h"
#include "importfile/messages.h"
#include "importfile/name_search_key.h"
#include "importfile/text.h"
#include "importfile/vehicle_fields.h"

namespace velkaro {
namespace {

// Parameter numbers of the two procedure calls, in marker order.
namespace customer {
enum : std::size_t { ID, NAME1, NAME2, STRASSE, LAND, PLZ, ORT, TEL1, TEL2, EMAIL, SUCH };
}
namespace vehicle {
enum : std::size_t { KDID, FZID, FGSTT1, FGSTT2, TYPBEZ, ZULDAT, KM, KENNZ };
}

LocalDateTime AtMidnight(std::chrono::year_month_day date) {
    LocalDateTime value;
    value.year = static_cast<int>(date.year());
    value.month = static_cast<int>(static_cast<unsigned>(date.month()));
    value.day = static_cast<int>(static_cast<unsigned>(date.day()));
    return value;
}

class ImportPass {
public:
    explicit ImportPass(const ImportPassInputs& inputs)
        : in_(inputs), customer_(inputs.customerStatement), vehicle_(inputs.vehicleStatement) {}

    ImportCounters Run();

private:
    void Print(std::u16string_view text) { in_.print(text); }
    void ImportLine(std::u16string_view line);
    void Route(ImportField field, std::u16string_view text);
    void FinishLine();
    void CallCustomer(std::int32_t id);
    void CallVehicle();

    const ImportPassInputs& in_;
    SqlStatement& customer_;
    SqlStatement& vehicle_;
    ColumnMap map_{};
    // Field of each column (index = column), for routing a token in one step.
    std::vector<std::optional<ImportField>> fieldOfColumn_;
    std::vector<ImportToken> tokens_;
    std::u16string linePhone_;
    std::u16string lineMobile_;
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

    ImportFileReader reader;  // closed on every way out of the pass
    reader.Open(in_.fileName);
    map_ = BuildColumnMap(reader.ReadLine(), in_.vocabulary);
    CheckColumnMap(map_);
    for (std::size_t field = 0; field < map_.size(); ++field) {
        const auto column = static_cast<std::size_t>(map_[field]);
        if (fieldOfColumn_.size() <= column) fieldOfColumn_.resize(column + 1);
        fieldOfColumn_[column] = static_cast<ImportField>(field);
    }
    while (!reader.AtEnd()) ImportLine(reader.ReadLine());
    reader.Close();

    if (in_.verbose) {
        Print(FormatText(messages::kSummaryFormat, {DecimalText(counters_.customers), DecimalText(counters_.vehicles),
                                                    DecimalText(counters_.errors)}));
    }
    if (counters_.customers > 0 && counters_.errors == 0) {
        vehicle_.SetSql(kStoreImportDateSql);
        vehicle_.ParamByName(u"Datum").SetDateTime(in_.fileDate);
        vehicle_.Execute();
    }
    return counters_;
}

void ImportPass::ImportLine(std::u16string_view line) {
    linePhone_.clear();
    lineMobile_.clear();
    SplitDataLine(line, tokens_);
    std::bitset<kImportFieldCount> reached;
    for (const ImportToken& token : tokens_) {
        const auto column = static_cast<std::size_t>(token.column);
        if (column >= fieldOfColumn_.size() || !fieldOfColumn_[column]) continue;
        const ImportField field = *fieldOfColumn_[column];
        reached.set(static_cast<std::size_t>(field));
        Route(field, token.text);
    }
    // A short line must not pass on values left from an earlier line: the
    // fields it does not reach count as empty.
    if (!reached.all()) {
        for (std::size_t field = 0; field < kImportFieldCount; ++field) {
            if (!reached.test(field)) Route(static_cast<ImportField>(field), u"");
        }
    }
    FinishLine();
}

void ImportPass::Route(ImportField field, std::u16string_view text) {
    switch (field) {
        case ImportField::KDNR: {
            SqlParam& id = customer_.Param(customer::ID);
            id.SetInteger(ParseCustomerNumber(text));
            vehicle_.Param(vehicle::KDID).SetInteger(id.AsInteger());
            break;
        }
        case ImportField::NAME:
            customer_.Param(customer::NAME1).SetText(text);
            customer_.Param(customer::SUCH).SetText(NameSearchKey(text));
            break;
        case ImportField::ZUSATZNAME:
            customer_.Param(customer::NAME2).SetText(text);
            break;
        case ImportField::STRASSE:
            customer_.Param(customer::STRASSE).SetText(text);
            break;
        case ImportField::PLZ:
            customer_.Param(customer::PLZ).SetText(text);
            break;
        case ImportField::ORT:
            customer_.Param(customer::ORT).SetText(text);
            break;
        case ImportField::LAND:
            customer_.Param(customer::LAND).SetText(text);
            break;
        case ImportField::TELFA:
            if (!text.empty() && linePhone_.empty()) linePhone_ = text;
            break;
        case ImportField::TELPRIV:
            if (!text.empty()) linePhone_ = text;
            break;
        case ImportField::MOBILFA:
            if (!text.empty() && lineMobile_.empty()) lineMobile_ = text;
            break;
        case ImportField::MOBILPRIV:
            if (!text.empty()) lineMobile_ = text;
            break;
        case ImportField::EMAILFA:
            customer_.Param(customer::EMAIL).SetText(text);
            break;
        case ImportField::FGSTNR: {
            vehicle_.Param(vehicle::FZID).SetInteger(VehicleKey(text));
            const VinParts parts = SplitVin(text);
            vehicle_.Param(vehicle::FGSTT1).SetText(parts.first);
            vehicle_.Param(vehicle::FGSTT2).SetText(parts.second);
            break;
        }
        case ImportField::MODELLBEZ:
            vehicle_.Param(vehicle::TYPBEZ).SetText(text);
            break;
        case ImportField::EZULDAT:
            vehicle_.Param(vehicle::ZULDAT).SetDateTime(AtMidnight(ParseDateOrToday(text, in_.dateSettings, in_.today())));
            break;
        case ImportField::KMSTAND:
            vehicle_.Param(vehicle::KM).SetInteger(DigitsToInteger(text));
            break;
        case ImportField::AMTLKENNZ:
            vehicle_.Param(vehicle::KENNZ).SetText(StripBlanksAndDashes(text));
            break;
    }
}

void ImportPass::FinishLine() {
    customer_.Param(customer::TEL1).SetText(linePhone_);
    customer_.Param(customer::TEL2).SetText(lineMobile_);
    const std::int32_t id = customer_.Param(customer::ID).AsInteger();
    if (id == 0) return;
    if (!lastCustomer_ || id != *lastCustomer_) CallCustomer(id);
    CallVehicle();
}

void ImportPass::CallCustomer(std::int32_t id) {
    SqlParam& idParam = customer_.Param(customer::ID);
    try {
        if (in_.verbose) Print(std::u16string(messages::kImportCustomer) + idParam.AsText());
        customer_.Execute();
        lastCustomer_ = id;
        ++counters_.customers;
    } catch (const Failure& failure) {
        ++counters_.errors;
        Print(FormatText(messages::kCustomerErrorFormat, {idParam.AsText(), failure.message()}));
    }
}

void ImportPass::CallVehicle() {
    try {
        if (vehicle_.Param(vehicle::FZID).AsInteger() == 0) return;
        if (in_.verbose) {
            Print(std::u16string(messages::kImportVehicle) + vehicle_.Param(vehicle::FGSTT1).AsText() +
                  vehicle_.Param(vehicle::FGSTT2).AsText());
        }
        vehicle_.Execute();
        ++counters_.vehicles;
    } catch (const Failure& failure) {
        ++counters_.errors;
        Print(FormatText(messages::kVehicleErrorFormat, {vehicle_.Param(vehicle::KDID).AsText(), failure.message()}));
    }
}

}  // namespace

ImportCounters RunImportPass(const ImportPassInputs& inputs) { return ImportPass(inputs).Run(); }

}  // namespace velkaro
