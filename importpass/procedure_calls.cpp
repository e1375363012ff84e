#include "importpass/procedure_calls.h"

#include "database/sql_statement.h"

namespace velkaro {

CallParameters ParametersOf(SqlStatement& customerCall, SqlStatement& vehicleCall) {
    CallParameters params{};
    for (const MarkerSlot& slot : kCustomerCallMarkers) params.*slot.parameter = &customerCall.ParamByName(slot.marker);
    for (const MarkerSlot& slot : kVehicleCallMarkers) params.*slot.parameter = &vehicleCall.ParamByName(slot.marker);
    return params;
}

}  // namespace velkaro
