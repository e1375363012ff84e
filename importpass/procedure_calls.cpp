/*
 * Fills a CallParameters by walking the two marker tables; both statements must already hold their
 * call texts when the handles are fetched.
 */
#include "importpass/procedure_calls.h"

namespace velkaro {

CallParameters ParametersOf(SqlStatement& customerCall, SqlStatement& vehicleCall) {
    CallParameters params{};
    for (const MarkerSlot& slot : kCustomerCallMarkers) params.*slot.parameter = customerCall.HandleByName(slot.marker);
    for (const MarkerSlot& slot : kVehicleCallMarkers) params.*slot.parameter = vehicleCall.HandleByName(slot.marker);
    return params;
}

}  // namespace velkaro
