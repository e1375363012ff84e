/*
 * Links the character sets the server reports for the procedures' inputs to the markers in the two
 * call texts. ReadInputCharsets fetches the rows; ApplyInputCharsets finds each marker's position
 * and gives its parameter a storage built from the connection's character set and the input's.
 * Both statements must already hold their call texts, because parameters are looked up by marker.
 */
#include "importpass/input_charsets.h"

#include <algorithm>
#include <string_view>

#include "database/sql_param.h"
#include "database/sql_statement.h"
#include "database/text_storage.h"
#include "importpass/procedure_calls.h"

namespace velkaro {
namespace {

// The input a marker fills: its place among the call's arguments.
int ArgumentPosition(std::u16string_view callSql, std::u16string_view marker) {
    std::size_t at = callSql.find(u'(');
    int position = 0;
    while (at != std::u16string_view::npos) {
        const std::size_t end = callSql.find_first_of(u",)", at + 1);
        // The whole argument is compared, so a marker that merely begins another does not match
        // it. In P(:A,:B), B fails against :A at 0 and is found at 1.
        if (callSql.substr(at + 1, end - at - 1) == u":" + std::u16string(marker)) return position;
        at = end != std::u16string_view::npos && callSql[end] == u',' ? end : std::u16string_view::npos;
        ++position;
    }
    return -1;
}

template <typename Markers>
void Apply(const std::vector<InputCharset>& inputs, std::u16string_view procedure, std::u16string_view callSql,
           const Markers& markers, SqlStatement& call) {
    for (const MarkerSlot& slot : markers) {
        const int position = ArgumentPosition(callSql, slot.marker);
        const auto input = std::find_if(inputs.begin(), inputs.end(), [&](const InputCharset& i) {
            return i.procedure == procedure && i.position == position;
        });
        // A marker missing from the call text has position -1, which no input counted from 0
        // matches; its parameter keeps the storage it had.
        if (input == inputs.end()) continue;
        call.ParamByName(slot.marker).SetStorage(TextStorage(call.ConnectionCharacterSet(), input->charset));
    }
}

}  // namespace

std::vector<InputCharset> ReadInputCharsets(SqlStatement& look) {
    look.SetSql(kInputCharsetsSql);
    look.Execute();
    std::vector<InputCharset> inputs;
    while (look.Fetch())
        inputs.push_back({look.Column(0).AsText(), look.Column(1).AsInteger(), look.Column(2).AsText()});
    return inputs;
}

void ApplyInputCharsets(const std::vector<InputCharset>& inputs, SqlStatement& customerCall,
                        SqlStatement& vehicleCall) {
    Apply(inputs, u"INSERT_KD", kCustomerCallSql, kCustomerCallMarkers, customerCall);
    Apply(inputs, u"INSERT_FZG", kVehicleCallSql, kVehicleCallMarkers, vehicleCall);
}

}  // namespace velkaro
