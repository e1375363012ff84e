// The statement of COMMIT=BATCH: one block that makes either procedure call,
// so that a group's calls go to the server in one batch in exactly the order
// one at a time makes them. One at a time leaves out the customer call of a
// line whose customer is the last one accepted; which that is depends on
// the outcomes of the calls before it in the same batch, so the block
// decides it on the server, from the last accepted customer it keeps in a
// context variable of the attachment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velkaro {

class SqlStatement;

class BatchBlock {
public:
    // The block's text for the two prepared calls: its inputs are declared
    // as the calls' parameters are, so that the procedures receive exactly
    // what the calls would give them. nullopt where a parameter's type
    // cannot be declared (a blob, an unknown character set).
    static std::optional<std::u16string> Text(SqlStatement& customerCall, SqlStatement& vehicleCall);

    // block: prepared with Text's text for these two calls.
    BatchBlock(SqlStatement& block, SqlStatement& customerCall, SqlStatement& vehicleCall);

    // Each sets the block's parameters for one execution. The calls take
    // the values their statements hold now.
    void SetLastCustomer(std::optional<std::int32_t> id);
    // id: the customer number one at a time compares (the parameter read as
    // a number).
    void SetCustomerCall(std::int32_t id);
    void SetVehicleCall();

private:
    void SetKind(int kind);
    void CopyFrom(SqlStatement& call, std::size_t first);
    void SetNullFrom(std::size_t first, std::size_t count);

    SqlStatement& block_;
    SqlStatement& customerCall_;
    SqlStatement& vehicleCall_;
    std::size_t customerCount_;
    std::size_t vehicleCount_;
};

}  // namespace velkaro
