/*
 * Fills a connection from the settings and installs the handler that ends the process when a
 * server call runs too long. ReadOnlySession ties such a connection to one transaction that the
 * owner ends through Close, or the destructor frees.
 */
#include "app/session_setup.h"

#include "app/run_end.h"
#include "app/settings.h"
#include "base/messages.h"
#include "base/text.h"
#include "database/call_timeout.h"
#include "database/connection.h"

namespace velkaro {

void SetAttachment(const Settings& settings, DatabaseConnection& connection) {
    connection.SetServer(settings.server);
    connection.SetPath(settings.databasePath);
    connection.SetPassword(settings.password);
    connection.SetCharset(settings.charset);
}

void ConfigureConnection(const Settings& settings, DatabaseConnection& connection, Console& console,
                         std::function<std::u16string(std::u16string_view)> lastLines) {
    SetAttachment(settings, connection);
    // The handler outlives this call, so it owns copies of the limit and lastLines; the console is
    // held by reference and must still exist when a timeout strikes.
    SetCallTimeout(settings.timeout, [&console, limit = settings.timeout, lastLines = std::move(lastLines)](
                                         std::chrono::seconds bound, std::size_t calls) {
        std::u16string text = FormatText(messages::kServerTimeoutFormat, {DecimalText(bound.count())});
        if (calls > 1) {
            text += FormatText(messages::kBatchTimeoutFormat,
                               {DecimalText(static_cast<long long>(calls)), DecimalText(limit.count())});
        }
        EndRunFromOutside(console, lastLines ? lastLines(text) : text);
    });
}

ReadOnlySession::ReadOnlySession() {
    look_.BindTo(connection_);
    look_.SetReadOnly();
    look_.SetCommitMode(CommitMode::Owner);
}

ReadOnlySession::~ReadOnlySession() { FreeSession(look_, connection_); }

void ReadOnlySession::Close() {
    // The rollback comes first because it needs the attachment that the next line closes.
    look_.Rollback();
    connection_.Close();
}

}  // namespace velkaro
