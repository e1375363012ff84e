#include "importpass/import_guard.h"

#include <chrono>
#include <thread>

#include "base/failure.h"
#include "base/messages.h"
#include "database/database_error.h"
#include "database/sql_statement.h"
#include "importpass/procedure_calls.h"

namespace velkaro {
namespace {

// An ended attachment lets go of its locks once the server has rolled back
// its work, which takes a moment.
constexpr auto kReleaseWait = std::chrono::seconds(10);
constexpr auto kRetryPause = std::chrono::milliseconds(200);

}  // namespace

unsigned TakeImportGuard(SqlStatement& session, SqlStatement& guard, const GuardTags& tags) {
    session.SetSql(kTagAttachmentSql);
    session.ParamByName(u"INSTALLATION").SetText(tags.installation);
    session.ParamByName(u"LOCK").SetText(tags.lock);
    session.Execute();
    unsigned ended = 0;
    if (!tags.lock.empty()) {
        session.SetSql(kEndEarlierAttachmentsSql);
        session.ParamByName(u"INSTALLATION").SetText(tags.installation);
        session.ParamByName(u"LOCK").SetText(tags.lock);
        session.Execute();
        ended = session.DeletedRows();
    }

    guard.SetSql(kTakeImportGuardSql);
    const auto until = std::chrono::steady_clock::now() + kReleaseWait;
    for (;;) {
        try {
            guard.Execute();
            const bool found = guard.Fetch() && guard.Column(0).AsInteger() != 0;
            while (guard.Fetch()) {
            }
            // Every run would stay green and never store its date.
            if (!found) throw Failure(messages::kNoSettingsRow);
            return ended;
        } catch (const DatabaseError& failure) {
            if (!failure.IsLockConflict()) throw;
            if (ended == 0 || std::chrono::steady_clock::now() >= until) throw Failure(messages::kAlreadyRunning);
        }
        std::this_thread::sleep_for(kRetryPause);
    }
}

}  // namespace velkaro
