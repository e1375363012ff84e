#include "importpass/procedure_calls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/named_markers.h"

namespace velkaro {
namespace {

template <std::size_t N>
std::vector<std::u16string> MarkersOf(const std::array<MarkerSlot, N>& slots) {
    std::vector<std::u16string> names;
    for (const MarkerSlot& slot : slots) names.emplace_back(slot.marker);
    return names;
}

// A marker of a call text without its row, or a row without its marker, or
// the two in another order, would bind a value to the wrong parameter.
TEST(ProcedureCalls, EveryMarkerHasItsRowInOrder) {
    EXPECT_EQ(RewriteNamedMarkers(kCustomerCallSql).names, MarkersOf(kCustomerCallMarkers));
    EXPECT_EQ(RewriteNamedMarkers(kVehicleCallSql).names, MarkersOf(kVehicleCallMarkers));
}

TEST(ProcedureCalls, EveryParameterIsFilledByExactlyOneMarker) {
    std::vector<ParamHandle CallParameters::*> filled;
    const auto fill = [&filled](const MarkerSlot& slot) {
        EXPECT_EQ(std::find(filled.begin(), filled.end(), slot.parameter), filled.end())
            << "twice: " << slot.marker.size();
        filled.push_back(slot.parameter);
    };
    for (const MarkerSlot& slot : kCustomerCallMarkers) fill(slot);
    for (const MarkerSlot& slot : kVehicleCallMarkers) fill(slot);
    EXPECT_EQ(filled.size() * sizeof(ParamHandle), sizeof(CallParameters));
}

}  // namespace
}  // namespace velkaro
