#include "importpass/line_binder.h"

#include <bitset>

#include "database/sql_param.h"
#include "importfile/integer_text.h"
#include "importfile/name_search_key.h"
#include "importfile/vehicle_fields.h"

namespace velkaro {
namespace {

LocalDateTime AtMidnight(std::chrono::year_month_day date) {
    LocalDateTime value;
    value.year = static_cast<int>(date.year());
    value.month = static_cast<int>(static_cast<unsigned>(date.month()));
    value.day = static_cast<int>(static_cast<unsigned>(date.day()));
    return value;
}

}  // namespace

LineBinder::LineBinder(const CallParameters& params, const ColumnMap& map, const DateSettings& dateSettings,
                       std::function<std::chrono::year_month_day()> today)
    : params_(params), dateSettings_(dateSettings), today_(std::move(today)) {
    for (std::size_t field = 0; field < map.size(); ++field) {
        const auto column = static_cast<std::size_t>(map[field]);
        if (fieldOfColumn_.size() <= column) fieldOfColumn_.resize(column + 1);
        fieldOfColumn_[column] = static_cast<ImportField>(field);
    }
}

void LineBinder::BindLine(std::u16string_view line) {
    linePhone_.clear();
    lineMobile_.clear();
    // Columns beyond the last mapped one are never looked at.
    SplitDataLine(line, tokens_, fieldOfColumn_.size() - 1);
    std::bitset<kImportFieldCount> reached;
    for (const ImportToken& token : tokens_) {
        const auto column = static_cast<std::size_t>(token.column);
        if (column >= fieldOfColumn_.size() || !fieldOfColumn_[column]) continue;
        const ImportField field = *fieldOfColumn_[column];
        reached.set(static_cast<std::size_t>(field));
        Route(field, token.text);
    }
    if (!reached.all()) {
        for (std::size_t field = 0; field < kImportFieldCount; ++field) {
            if (!reached.test(field)) Route(static_cast<ImportField>(field), u"");
        }
    }
    params_.tel1->SetText(linePhone_);
    params_.tel2->SetText(lineMobile_);
}

void LineBinder::Route(ImportField field, std::u16string_view text) {
    switch (field) {
        case ImportField::KDNR:
            params_.id->SetInteger(ParseCustomerNumber(text));
            params_.kdid->SetInteger(params_.id->AsInteger());
            break;
        case ImportField::NAME:
            params_.name1->SetText(text);
            params_.such->SetText(NameSearchKey(text));
            break;
        case ImportField::ZUSATZNAME:
            params_.name2->SetText(text);
            break;
        case ImportField::STRASSE:
            params_.strasse->SetText(text);
            break;
        case ImportField::PLZ:
            params_.plz->SetText(text);
            break;
        case ImportField::ORT:
            params_.ort->SetText(text);
            break;
        case ImportField::LAND:
            params_.land->SetText(text);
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
            params_.email->SetText(text);
            break;
        case ImportField::FGSTNR: {
            lineHasVin_ = !text.empty();
            params_.fzid->SetInteger(VehicleKey(text));
            const VinParts parts = SplitVin(text);
            params_.fgstt1->SetText(parts.first);
            params_.fgstt2->SetText(parts.second);
            break;
        }
        case ImportField::MODELLBEZ:
            params_.typbez->SetText(text);
            break;
        case ImportField::EZULDAT:
            params_.zuldat->SetDateTime(AtMidnight(ParseDateOrToday(text, dateSettings_, today_())));
            break;
        case ImportField::KMSTAND:
            params_.km->SetInteger(DigitsToInteger(text));
            break;
        case ImportField::AMTLKENNZ:
            params_.kennz->SetText(StripBlanksAndDashes(text));
            break;
    }
}

}  // namespace velkaro
