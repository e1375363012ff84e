/*
 * Checks which database calls one line of the import leads to, and the texts printed for their
 * outcomes. CustomerCall and VehicleCall each return a DueCall that keeps two questions apart:
 * whether the line asks for the call, and whether it can be made or was refused beforehand. Only
 * the customer's call depends on the line before, through the number last accepted.
 */
#include "importpass/record_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velkaro {
namespace {

// The calls a line asks for, as the run one at a time, its batches and
// --check's survey all decide them.
TEST(RecordRules, CallsOfALine) {
    const std::optional<std::u16string> none;
    const std::optional<std::u16string> refused = u"Zeichen nicht darstellbar";
    struct Case {
        const char* name;
        LineRecord record;
        std::optional<std::int32_t> lastAccepted;
        bool customerDue;
        bool vehicleDue;
        bool customerMade;
        bool vehicleMade;
    };
    // With 7 accepted last, a line for 7 makes no second customer call but still its vehicle call.
    // A line for 8 with its customer refused has both calls due and makes the vehicle's alone, so
    // one refusal does not hold back the other call. Number 0 rules out both, even with a VIN.
    const Case cases[] = {
        {"number 0 makes no call, VIN or not", {0, true, none, none}, std::nullopt, false, false, false, false},
        {"number 0 after a customer", {0, true, none, none}, 7, false, false, false, false},
        {"number 0 even when refused", {0, true, refused, refused}, std::nullopt, false, false, false, false},
        {"first customer, no VIN", {7, false, none, none}, std::nullopt, true, false, true, false},
        {"first customer with VIN", {7, true, none, none}, std::nullopt, true, true, true, true},
        {"same customer as last accepted", {7, true, none, none}, 7, false, true, false, true},
        {"another customer", {8, true, none, none}, 7, true, true, true, true},
        {"a negative number is a customer", {-3, false, none, none}, std::nullopt, true, false, true, false},
        {"customer refused before the call", {8, true, refused, none}, 7, true, true, false, true},
        {"vehicle refused before the call", {8, true, none, refused}, 7, true, true, true, false},
        {"a refusal of a call not due is none", {7, false, refused, refused}, 7, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DueCall customer = c.record.CustomerCall(c.lastAccepted);
        const DueCall vehicle = c.record.VehicleCall();
        EXPECT_EQ(customer.due, c.customerDue);
        EXPECT_EQ(vehicle.due, c.vehicleDue);
        EXPECT_EQ(customer.Made(), c.customerMade);
        EXPECT_EQ(vehicle.Made(), c.vehicleMade);
        // A refusal of a due call is that record's error, in its own words.
        EXPECT_EQ(customer.refusal, customer.due ? c.record.customerRefusal : none);
        // A refusal of a call that is not due must vanish, or an error would be reported for a
        // call the line never asked for.
        EXPECT_EQ(vehicle.refusal, vehicle.due ? c.record.vehicleRefusal : none);
    }
}

// Compared to the letter: progress lines have no space after the colon, error lines have one.
TEST(RecordRules, PrintedOutcomes) {
    EXPECT_EQ(CustomerProgressLine(u"4711"), u"Import Kunde:4711");
    EXPECT_EQ(VehicleProgressLine(u"WDB1234"), u"Import Fahrzeug:WDB1234");
    EXPECT_EQ(CustomerErrorLine(u"4711", u"kaputt"), u"Fehler in Kunde: 4711 Meldung: kaputt");
    EXPECT_EQ(VehicleErrorLine(u"4711", u"kaputt"), u"Fehler in Fzg: 4711 Meldung: kaputt");
}

}  // namespace
}  // namespace velkaro
