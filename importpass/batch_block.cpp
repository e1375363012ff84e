/*
 * Builds the text of one EXECUTE BLOCK that can make either procedure call, and fills its
 * parameters for each execution. The inputs lie in a fixed order: the kind, the customer number,
 * the customer call's parameters, then the vehicle call's. Text declares them in that order and
 * the Set methods write by position, so both must change together. An execution sets every input,
 * with null for those its kind does not use, so no value is left over from the one before.
 */
#include "importpass/batch_block.h"

#include <string_view>

#include "database/sql_param.h"
#include "database/sql_statement.h"
#include "importpass/procedure_calls.h"

namespace velkaro {
namespace {

// The block's own inputs come before the calls' parameters.
constexpr std::size_t kKind = 0;
constexpr std::size_t kCustomer = 1;
constexpr std::size_t kOwnInputs = 2;

// These numbers also stand as literals in the block's text, where a kind that is neither 0 nor 1
// runs the vehicle call.
constexpr int kSetLastCustomer = 0;
constexpr int kCustomerCall = 1;
constexpr int kVehicleCall = 2;

// Inside the block a call names the block's inputs, without markers.
std::u16string WithoutMarkers(std::u16string_view call) {
    std::u16string text;
    for (const char16_t c : call) {
        if (c != u':') text += c;
    }
    return text;
}

// "NAME TYPE = :NAME" for each of the call's parameters; false where one
// cannot be declared.
bool AppendInputs(SqlStatement& call, std::u16string& text) {
    for (std::size_t i = 0; i < call.ParamCount(); ++i) {
        const SqlParam& param = call.Param(i);
        const std::optional<std::u16string> type = param.DeclarationText();
        // One parameter that cannot be declared gives up the whole block; Text then drops what was
        // built so far.
        if (!type || param.Name().empty()) return false;
        text += u", " + param.Name() + u" " + *type + u" = :" + param.Name();
    }
    return true;
}

}  // namespace

std::optional<std::u16string> BatchBlock::Text(SqlStatement& customerCall, SqlStatement& vehicleCall) {
    std::u16string text = u"EXECUTE BLOCK (VELKARO_ART SMALLINT = :VELKARO_ART, VELKARO_KUNDE INTEGER = :VELKARO_KUNDE";
    if (!AppendInputs(customerCall, text) || !AppendInputs(vehicleCall, text)) return std::nullopt;
    constexpr std::u16string_view kLast = u"RDB$GET_CONTEXT('USER_SESSION', 'VELKARO_LETZTER_KUNDE')";
    // 11 characters hold the longest 32-bit number, -2147483648.
    constexpr std::u16string_view kRemember =
        u"R = RDB$SET_CONTEXT('USER_SESSION', 'VELKARO_LETZTER_KUNDE', CAST(VELKARO_KUNDE AS VARCHAR(11)));";
    text += u") AS DECLARE R INTEGER; BEGIN IF (VELKARO_ART = 0) THEN ";
    text += kRemember;
    text += u" ELSE IF (VELKARO_ART = 1) THEN BEGIN IF (";
    text += kLast;
    // Unlike <>, this is true when just one side is null, so with no remembered customer the call
    // is made.
    text += u" IS DISTINCT FROM CAST(VELKARO_KUNDE AS VARCHAR(11))) THEN BEGIN ";
    text += WithoutMarkers(kCustomerCallSql) + u"; ";
    // Remembered only after the call: a call that raises an error leaves the block before this, so
    // the same customer is tried again.
    text += kRemember;
    text += u" END END ELSE ";
    text += WithoutMarkers(kVehicleCallSql) + u"; END";
    return text;
}

BatchBlock::BatchBlock(SqlStatement& block, SqlStatement& customerCall, SqlStatement& vehicleCall)
    : block_(block),
      customerCall_(customerCall),
      vehicleCall_(vehicleCall),
      customerCount_(customerCall.ParamCount()),
      vehicleCount_(vehicleCall.ParamCount()) {}

void BatchBlock::SetKind(int kind) { block_.Param(kKind).SetInteger(kind); }

void BatchBlock::CopyFrom(SqlStatement& call, std::size_t first) {
    std::string value;
    for (std::size_t i = 0; i < call.ParamCount(); ++i) {
        value.clear();
        call.Param(i).SaveTo(value);
        block_.Param(first + i).LoadFrom(value);
    }
}

void BatchBlock::SetNullFrom(std::size_t first, std::size_t count) {
    for (std::size_t i = first; i < first + count; ++i) block_.Param(i).SetNull();
}

void BatchBlock::SetLastCustomer(std::optional<std::int32_t> id) {
    SetKind(kSetLastCustomer);
    if (id) {
        block_.Param(kCustomer).SetInteger(*id);
    } else {
        block_.Param(kCustomer).SetNull();
    }
    SetNullFrom(kOwnInputs, customerCount_ + vehicleCount_);
}

void BatchBlock::SetCustomerCall(std::int32_t id) {
    SetKind(kCustomerCall);
    block_.Param(kCustomer).SetInteger(id);
    CopyFrom(customerCall_, kOwnInputs);
    // With 3 customer and 5 vehicle parameters, the customer values fill 2 to 4 and the nulls 5 to
    // 9.
    SetNullFrom(kOwnInputs + customerCount_, vehicleCount_);
}

void BatchBlock::SetVehicleCall() {
    SetKind(kVehicleCall);
    block_.Param(kCustomer).SetNull();
    SetNullFrom(kOwnInputs, customerCount_);
    CopyFrom(vehicleCall_, kOwnInputs + customerCount_);
}

}  // namespace velkaro
