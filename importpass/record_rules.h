// The rules that turn a bound line into procedure calls, kept in one place
// for the run one call at a time, its batches and --check's survey: a line
// whose customer number is 0 makes no call; a customer is called when its
// number differs from the last accepted customer's; a vehicle is called for
// a VIN; a refusal known before the call (a text the connection cannot
// carry) is the record's error as the database's would be, and that call is
// not made. The lines a call prints are formatted here too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velkaro {

// One call a line may ask for.
struct DueCall {
    bool due = false;
    // The record's error, known before the call; set only where it is due.
    std::optional<std::u16string> refusal;

    // Due and not refused: the call goes to the database.
    bool Made() const { return due && !refusal; }
};

// A bound line as the rules see it. customer: the number as the customer
// parameter holds it, whose declared type decides it as it decides what the
// database receives.
struct LineRecord {
    std::int32_t customer = 0;
    bool hasVin = false;
    std::optional<std::u16string> customerRefusal;
    std::optional<std::u16string> vehicleRefusal;

    // Customer number 0: no call at all, and the last customer stays.
    bool MakesCalls() const { return customer != 0; }
    // lastAccepted: the last customer whose call was accepted; none before the first.
    DueCall CustomerCall(const std::optional<std::int32_t>& lastAccepted) const;
    // A VIN whose key is 0 is still a vehicle: the database decides on it.
    DueCall VehicleCall() const;
};

// The progress lines (printed only with -v) and the record error lines.
std::u16string CustomerProgressLine(std::u16string_view idText);
std::u16string VehicleProgressLine(std::u16string_view vin);
std::u16string CustomerErrorLine(std::u16string_view idText, std::u16string_view error);
std::u16string VehicleErrorLine(std::u16string_view kdidText, std::u16string_view error);

}  // namespace velkaro
