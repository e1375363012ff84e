// Binds one data line of the import file to the parameters of the two
// procedure calls: each token through its field's conversion into its
// parameter, as the line is read.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "importfile/column_map.h"
#include "importfile/date_reading.h"
#include "importfile/line_splitter.h"
#include "importpass/procedure_calls.h"
#include "importpass/record_rules.h"

namespace velkaro {

class LineBinder {
public:
    LineBinder(const CallParameters& params, const ColumnMap& map, const DateSettings& dateSettings,
               std::function<std::chrono::year_month_day()> today);

    // Sets the parameters from the line. A field whose column the line does
    // not reach counts as empty, so nothing is left over from an earlier
    // line. Conversion and binding failures are thrown.
    void BindLine(std::u16string_view line);
    // Whether the line's VIN token has text: only then is there a vehicle to
    // send. Its key (a CRC-16) is 0 for about one VIN in 65,536 too, so the
    // key cannot tell.
    bool LineHasVin() const { return lineHasVin_; }
    // Whether the line's EZULDAT held no date, so that today's went out.
    bool DateOfToday() const { return dateOfToday_; }
    // The record error of the line's customer call or vehicle call when a
    // text of it holds a character that Windows-1252 cannot carry (a UTF-8
    // export), or that the connection or the procedure's input would store
    // as another character (SqlParam::Lacking): that call is not made, as
    // '?' or a control character in its place would be a wrong record
    // stored without a word.
    const std::optional<std::u16string>& CustomerRefusal() const { return customerRefusal_; }
    const std::optional<std::u16string>& VehicleRefusal() const { return vehicleRefusal_; }
    // The line for the record rules, its customer number read back from the
    // customer parameter: the parameter's declared type decides it (a number
    // the procedure takes as text, say), as it decides what the database
    // receives.
    LineRecord Record() const { return {params_.id->AsInteger(), lineHasVin_, customerRefusal_, vehicleRefusal_}; }

private:
    void Route(ImportField field, std::u16string_view text);
    void SetText(const ParamHandle& param, std::u16string_view text, std::optional<std::u16string>& refusal);

    CallParameters params_;
    DateSettings dateSettings_;
    std::function<std::chrono::year_month_day()> today_;
    std::vector<std::optional<ImportField>> fieldOfColumn_;
    std::vector<ImportToken> tokens_;
    std::u16string linePhone_;
    std::u16string lineMobile_;
    bool lineHasVin_ = false;
    bool dateOfToday_ = false;
    bool lineInWindows1252_ = false;
    std::optional<std::u16string> customerRefusal_;
    std::optional<std::u16string> vehicleRefusal_;
};

}  // namespace velkaro
