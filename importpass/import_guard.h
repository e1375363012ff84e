// One import into a database at a time, whatever the number of
// installations (a test and a live one, a copied folder): the run holds the
// row EINSTELLUNGEN.ID = 1 locked in a transaction of its own, the guard,
// from before the marking to the end, and stores the import date in that
// transaction. A second run, of any installation, meets the lock and ends
// with "Import läuft bereits" before it marks anything.
//
// A run that died (a link that dropped silently, a process killed) can have
// left its attachment on the server, holding the lock and its marking's
// rows until the server notices, which may take hours. The folder lock
// proves that no run of this installation is alive, so the attachments
// tagged with this installation are ended first.
#pragma once

#include <string_view>

namespace velkaro {

class SqlStatement;

// session: a statement of the run's transaction; guard: one of the guard
// transaction (CommitMode::Owner), which must stay open to the run's end.
// installation names this installation (host and program folder). Returns
// the number of attachments of earlier runs that were ended. Throws Failure
// "Import läuft bereits" when another run holds the lock, and Failure
// "Zeile ID = 1 fehlt ..." when the row is not there to lock or to take the
// date.
unsigned TakeImportGuard(SqlStatement& session, SqlStatement& guard, std::u16string_view installation);

}  // namespace velkaro
