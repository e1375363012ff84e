// The attachment as the settings ask for it, every server call bounded by
// TIMEOUT: the same for an import and for the preflight.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "database/connection.h"

namespace velkaro {

class Console;
struct Settings;

// Server, path, password and character set as the settings give them.
void SetAttachment(const Settings& settings, DatabaseConnection& connection);

// SetAttachment, and a call past TIMEOUT ends the process with its line on
// the console; lastLines, when given, turns that line into the lines the
// mode ends with (the check's verdict after it).
void ConfigureConnection(const Settings& settings, DatabaseConnection& connection, Console& console,
                         std::function<std::u16string(std::u16string_view)> lastLines = {});

// A look at the database that changes nothing, for --check and
// --lastimport: the server refuses any write in its transaction, which is
// rolled back at the end; what a failure left open goes with the object.
class ReadOnlySession {
public:
    ReadOnlySession();
    ~ReadOnlySession();
    ReadOnlySession(const ReadOnlySession&) = delete;
    ReadOnlySession& operator=(const ReadOnlySession&) = delete;

    DatabaseConnection& Connection() { return connection_; }
    DatabaseTransaction& Transaction() { return look_; }
    // Rolls back and detaches; a failure is thrown.
    void Close();

private:
    DatabaseConnection connection_;
    DatabaseTransaction look_;
};

}  // namespace velkaro
