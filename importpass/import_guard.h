// One import into a database at a time, whatever the number of
// installations (a test and a live one, a copied folder): the run holds the
// row EINSTELLUNGEN.ID = 1 locked in a transaction of its own, the guard,
// from before the marking to the end, and stores the import date in that
// transaction. A second run, of any installation, meets the lock and ends
// with "Import läuft bereits" before it marks anything.
//
// A run that died (a link that dropped silently, a process killed) can have
// left its attachment on the server, holding the lock and its marking's
// rows until the server notices, which may take hours. The run's lock
// proves that no run that held the same lock is alive, so the attachments
// tagged with this installation and with that lock (the same boot, the
// same locked folder) are ended first; an attachment of another machine,
// container or folder, whatever its host name, never is.
#pragma once

#include <string>

namespace velkaro {

class SqlStatement;

struct GuardTags {
    // This installation: machine, program folder, instance.
    std::u16string installation;
    // The lock the run holds; empty when it cannot be told, and then no
    // attachment is ended.
    std::u16string lock;
};

// session: a statement of the run's transaction; guard: one of the guard
// transaction (CommitMode::Owner), which must stay open to the run's end.
// Returns the number of attachments of earlier runs that were ended. Throws Failure
// "Import läuft bereits" when another run holds the lock, and Failure
// "Zeile ID = 1 fehlt ..." when the row is not there to lock or to take the
// date.
unsigned TakeImportGuard(SqlStatement& session, SqlStatement& guard, const GuardTags& tags);

}  // namespace velkaro
