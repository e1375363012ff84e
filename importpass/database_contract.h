// What the database must hold for an import, looked at without changing
// anything: the tables and columns the run touches, the row
// EINSTELLUNGEN.ID = 1 that takes the import date, the two procedures with
// an input for each argument the calls send and none beyond them without a
// default, and every statement of a run prepared.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velkaro {

class SqlStatement;

struct ContractFinding {
    std::u16string text;
    // An import would not run through, or would never store its date.
    bool problem = false;
};

// What the attachment is: the server's version, whether the wire is
// encrypted, the character sets of the connection and of the database.
struct AttachmentFacts {
    std::u16string serverVersion;
    std::u16string wireEncrypted;  // "TRUE" or "FALSE", as the server says
    std::u16string connectionCharset;
    std::u16string databaseCharset;
};

// look: as for CheckDatabaseContract; a refusal of the server is thrown.
AttachmentFacts ReadAttachmentFacts(SqlStatement& look);

// The number of arguments in a call text "EXECUTE PROCEDURE P(a,b,...)".
int ArgumentCount(std::u16string_view callSql);

// look: a statement of a read-only transaction. One finding a check, in the
// order an administrator fixes them; a refusal of the server (a statement
// that cannot be prepared) is a finding. A failure of the session as a whole
// is thrown.
std::vector<ContractFinding> CheckDatabaseContract(SqlStatement& look);

}  // namespace velkaro
