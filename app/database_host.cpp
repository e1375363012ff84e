/*
 * Reads the settings, derives the host from the attach string built out of them, and prints it, or
 * the refusal's message, on the run's console.
 */
#include "app/database_host.h"

#include "app/console.h"
#include "app/run.h"
#include "app/settings.h"
#include "base/failure.h"
#include "base/messages.h"
#include "database/attach_parameters.h"

namespace velkaro {

int RunDatabaseHost(const RunEnvironment& env, const std::string& settingsPath) {
    Settings settings;
    try {
        // No password is passed, as only server and path are used below.
        settings = ReadSettings(settingsPath, nullptr);
    } catch (const Failure& failure) {
        env.console->WriteLine(failure.Message());
        return 1;
    }
    const std::u16string host = AttachHost(AttachString(settings.server, settings.databasePath));
    env.console->WriteLine(host.empty() ? messages::kLocalHost : host);
    return 0;
}

}  // namespace velkaro
