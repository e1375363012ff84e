#include "app/session_setup.h"

#include "app/run_end.h"
#include "app/settings.h"
#include "base/messages.h"
#include "base/text.h"
#include "database/call_timeout.h"
#include "database/connection.h"

namespace velkaro {

void ConfigureConnection(const Settings& settings, DatabaseConnection& connection, Console& console) {
    connection.SetServer(settings.server);
    connection.SetPath(settings.databasePath);
    connection.SetPassword(settings.password);
    connection.SetCharset(settings.charset);
    SetCallTimeout(settings.timeout, [&console, seconds = settings.timeout.count()] {
        EndRunFromOutside(console, FormatText(messages::kServerTimeoutFormat, {DecimalText(seconds)}));
    });
}

}  // namespace velkaro
