/*
 * Turns one data line into the parameters of both procedure calls. The constructor inverts the
 * column map, BindLine splits the line and hands each mapped text to Route, and Route converts it
 * and sets the parameter. The parameters outlive the line, so every field is routed each time,
 * with empty text where the line has none. A text that cannot be stored is not thrown but kept as
 * a refusal of the customer's or the vehicle's call.
 */
#include "importpass/line_binder.h"

#include <bitset>

#include "base/codepage.h"
#include "base/messages.h"
#include "base/text.h"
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
    // Lines are read by column, so the map is turned round: a field mapped to column 4 lands in
    // fieldOfColumn_[4], and unmapped columns stay empty. No entry may be negative, since the cast
    // would make it a huge index.
    for (std::size_t field = 0; field < map.size(); ++field) {
        const auto column = static_cast<std::size_t>(map[field]);
        if (fieldOfColumn_.size() <= column) fieldOfColumn_.resize(column + 1);
        fieldOfColumn_[column] = static_cast<ImportField>(field);
    }
}

void LineBinder::BindLine(std::u16string_view line) {
    linePhone_.clear();
    lineMobile_.clear();
    customerRefusal_.reset();
    vehicleRefusal_.reset();
    // Every text bound comes out of the line: when Windows-1252 has all of
    // it, as it has for every line of a Windows-1252 export, no field needs
    // looking at.
    lineInWindows1252_ = AllWindows1252(line);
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
    // On a short line the parameters would otherwise keep the previous line's values and send them
    // again. The empty text also sets lineHasVin_ and dateOfToday_ afresh, which are not reset
    // above.
    if (!reached.all()) {
        for (std::size_t field = 0; field < kImportFieldCount; ++field) {
            if (!reached.test(field)) Route(static_cast<ImportField>(field), u"");
        }
    }
    // Bound only now, because two columns compete for each number and may come in either order.
    SetText(params_.tel1, linePhone_, customerRefusal_);
    SetText(params_.tel2, lineMobile_, customerRefusal_);
}

// The first refusal of a call stays. The text is set even when refused, so no value of an earlier
// line remains. If the line as a whole does not fit Windows-1252, each text is tested by itself,
// so a foreign letter in an unmapped column refuses nothing.
void LineBinder::SetText(const ParamHandle& param, std::u16string_view text, std::optional<std::u16string>& refusal) {
    if (!refusal) {
        if (!lineInWindows1252_ && !AllWindows1252(text)) {
            refusal = FormatText(messages::kUnrepresentableFormat, {text, u"Windows-1252", param->Name()});
        } else if (const std::optional<std::u16string_view> lacking = param->Lacking(text)) {
            refusal = FormatText(messages::kUnrepresentableFormat, {text, *lacking, param->Name()});
        }
    }
    param->SetText(text);
}

void LineBinder::Route(ImportField field, std::u16string_view text) {
    switch (field) {
        case ImportField::KDNR:
            params_.id->SetInteger(ParseCustomerNumber(text));
            // Read back from the customer's parameter, so both calls carry the same number.
            params_.kdid->SetInteger(params_.id->AsInteger());
            break;
        case ImportField::NAME:
            SetText(params_.name1, text, customerRefusal_);
            SetText(params_.such, NameSearchKey(text), customerRefusal_);
            break;
        case ImportField::ZUSATZNAME:
            SetText(params_.name2, text, customerRefusal_);
            break;
        case ImportField::STRASSE:
            SetText(params_.strasse, text, customerRefusal_);
            break;
        case ImportField::PLZ:
            SetText(params_.plz, text, customerRefusal_);
            break;
        case ImportField::ORT:
            SetText(params_.ort, text, customerRefusal_);
            break;
        case ImportField::LAND:
            SetText(params_.land, text, customerRefusal_);
            break;
        case ImportField::TELFA:
            // TELPRIV wins in either column order: with TELFA 111 and TELPRIV 222, 222 replaces
            // 111 or is already there and stays. An empty TELPRIV leaves 111. The mobile numbers
            // follow the same rule.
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
            SetText(params_.email, text, customerRefusal_);
            break;
        case ImportField::FGSTNR: {
            lineHasVin_ = !text.empty();
            params_.fzid->SetInteger(VehicleKey(text));
            const VinParts parts = SplitVin(text);
            SetText(params_.fgstt1, parts.first, vehicleRefusal_);
            SetText(params_.fgstt2, parts.second, vehicleRefusal_);
            break;
        }
        case ImportField::MODELLBEZ:
            SetText(params_.typbez, text, vehicleRefusal_);
            break;
        case ImportField::EZULDAT: {
            // Asked once per line and used for both the year and the fallback, so the two agree
            // even around midnight.
            const std::chrono::year_month_day today = today_();
            const std::optional<std::chrono::year_month_day> date =
                TryParseDate(text, dateSettings_, static_cast<int>(today.year()));
            dateOfToday_ = !date;
            params_.zuldat->SetDateTime(AtMidnight(date.value_or(today)));
        } break;
        case ImportField::KMSTAND:
            params_.km->SetInteger(DigitsToInteger(text));
            break;
        case ImportField::AMTLKENNZ:
            SetText(params_.kennz, StripBlanksAndDashes(text), vehicleRefusal_);
            break;
    }
}

}  // namespace velkaro
