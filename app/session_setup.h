// The attachment as the settings ask for it, every server call bounded by
// TIMEOUT: the same for an import and for the preflight.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velkaro {

class Console;
class DatabaseConnection;
struct Settings;

// Server, path, password and character set as the settings give them.
void SetAttachment(const Settings& settings, DatabaseConnection& connection);

// SetAttachment, and a call past TIMEOUT ends the process with its line on
// the console; lastLines, when given, turns that line into the lines the
// mode ends with (the check's verdict after it).
void ConfigureConnection(const Settings& settings, DatabaseConnection& connection, Console& console,
                         std::function<std::u16string(std::u16string_view)> lastLines = {});

}  // namespace velkaro
