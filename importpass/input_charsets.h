// The character set of each input of the two procedures, from the system
// tables, so that a text the database would store as another character (or
// refuse as a whole) is refused as its record before the call, naming the
// text and the parameter.
#pragma once

#include <string>
#include <vector>

namespace velkaro {

class SqlStatement;

struct InputCharset {
    std::u16string procedure;
    int position = 0;  // counted from 0, as RDB$PARAMETER_NUMBER
    std::u16string charset;
};

// look: any statement of the session; a refusal of the server is thrown.
std::vector<InputCharset> ReadInputCharsets(SqlStatement& look);

// Gives each parameter of the two prepared calls the storage of the input
// its marker fills, for the connection the calls are bound to.
void ApplyInputCharsets(const std::vector<InputCharset>& inputs, SqlStatement& customerCall, SqlStatement& vehicleCall);

}  // namespace velkaro
