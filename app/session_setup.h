// The attachment as the settings ask for it, every server call bounded by
// TIMEOUT: the same for an import and for the preflight.
#pragma once

namespace velkaro {

class Console;
class DatabaseConnection;
struct Settings;

// Server, path, password and character set as the settings give them.
void SetAttachment(const Settings& settings, DatabaseConnection& connection);

// SetAttachment, and a call past TIMEOUT ends the process with its line on
// the console.
void ConfigureConnection(const Settings& settings, DatabaseConnection& connection, Console& console);

}  // namespace velkaro
