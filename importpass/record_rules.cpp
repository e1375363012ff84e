/*
 * Decides from a bound line which of the two procedure calls are due, and words the lines printed
 * about them. The two calls are judged separately, so a line that repeats the last accepted
 * customer can still send its vehicle.
 */
#include "importpass/record_rules.h"

#include "base/messages.h"
#include "base/text.h"

namespace velkaro {

DueCall LineRecord::CustomerCall(const std::optional<std::int32_t>& lastAccepted) const {
    // With 5 accepted last, a 7 that failed is due again on the next line with 7.
    if (!MakesCalls() || (lastAccepted && customer == *lastAccepted)) return {};
    return {true, customerRefusal};
}

DueCall LineRecord::VehicleCall() const {
    if (!MakesCalls() || !hasVin) return {};
    return {true, vehicleRefusal};
}

std::u16string CustomerProgressLine(std::u16string_view idText) {
    return std::u16string(messages::kImportCustomer) + std::u16string(idText);
}

std::u16string VehicleProgressLine(std::u16string_view vin) {
    return std::u16string(messages::kImportVehicle) + std::u16string(vin);
}

std::u16string CustomerErrorLine(std::u16string_view idText, std::u16string_view error) {
    return FormatText(messages::kCustomerErrorFormat, {idText, error});
}

std::u16string VehicleErrorLine(std::u16string_view kdidText, std::u16string_view error) {
    return FormatText(messages::kVehicleErrorFormat, {kdidText, error});
}

}  // namespace velkaro
