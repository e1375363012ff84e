#include "app/run.h"

#include <new>

#include "app/command_line.h"
#include "app/console.h"
#include "app/import_file_check.h"
#include "app/run_end.h"
#include "app/run_lock.h"
#include "app/settings.h"
#include "base/codepage.h"
#include "base/failure.h"
#include "base/messages.h"
#include "base/text.h"
#include "database/call_timeout.h"
#include "database/connection.h"
#include "database/sql_statement.h"
#include "importfile/import_file_reader.h"
#include "importpass/import_pass.h"

namespace velkaro {
namespace {

// Open, bind, import; the statements are freed (customer, then vehicle) and
// the session closed on every way out. A failing close takes the place of
// a failure already on its way.
void RunDatabasePhase(DatabaseConnection& connection, DatabaseTransaction& transaction, SqlStatement& customer,
                      SqlStatement& vehicle, const ImportPassInputs& pass) {
    const auto release = [&] {
        customer.Free();
        vehicle.Free();
        connection.Close();
    };
    try {
        connection.Open();
        customer.Bind(connection, transaction);
        vehicle.Bind(connection, transaction);
        RunImportPass(pass);
        MarkImportComplete();
    } catch (...) {
        release();
        throw;
    }
    release();
}

}  // namespace

int Run(const RunEnvironment& env) {
    Console& console = *env.console;
    DatabaseConnection connection;
    DatabaseTransaction transaction;
    const std::string settingsPath = SettingsPathFor(env.executablePath);
    // A person asking for help never starts an import.
    if (HasArgument(env.arguments, "--help")) {
        console.WriteLine(FormatText(messages::kUsageFormat, {DecodeUtf8(settingsPath).value_or(u"?")}));
        return 0;
    }
    if (HasArgument(env.arguments, "--version")) {
        console.WriteLine(messages::kBanner);
        return 0;
    }
    FileDescriptor lock;  // held to the very end, past the release of the session and the import file
    try {
        const bool verbose = IsVerbose(env.arguments);
        transaction.BindTo(connection);
        if (verbose) {
            console.WriteLine(messages::kBanner);
            console.WriteLine(messages::kOpeningSettings);
        }
        lock = LockInstallation(env.executablePath);
        const Settings settings = ReadSettings(settingsPath, env.password);
        connection.SetServer(settings.server);
        connection.SetPath(settings.databasePath);
        connection.SetPassword(settings.password);
        connection.SetCharset(settings.charset);
        transaction.SetCommitMode(settings.commit);
        SetCallTimeout(settings.timeout, [&console, seconds = settings.timeout.count()] {
            EndRunFromOutside(console, FormatText(messages::kServerTimeoutFormat, {DecimalText(seconds)}));
        });

        // Opened once, before anything is marked: the run imports this file
        // whole and stores its date, whatever is renamed into its place.
        CheckImportFileExists(settings.importFileName);
        ImportFileReader reader;
        reader.Open(settings.importFileName);
        const ImportFileDate fileDate = TakeFileDate(reader.Status());
        reader.ExpectUnchanged(fileDate.stamp);
        if (verbose) console.WriteLine(messages::kConnecting);

        SqlStatement customerStatement;
        SqlStatement vehicleStatement;
        const ImportPassInputs pass{
            customerStatement,   vehicleStatement, reader,
            settings.vocabulary, verbose,          fileDate.date,
            env.dateSettings,    env.today,        [&console](std::u16string_view line) { console.WriteLine(line); }};
        RunDatabasePhase(connection, transaction, customerStatement, vehicleStatement, pass);
        return 0;
    } catch (const Failure& failure) {
        console.WriteLine(failure.Message());
    } catch (const std::bad_alloc&) {
        console.WriteLine(messages::kOutOfMemory);
    } catch (const std::exception& failure) {
        // Anything else the library raises (memory, for one) ends the run the same way.
        console.WriteLine(DecodeUtf8OrWindows1252(failure.what()));
    }
    transaction.Free();
    connection.Free();
    return 1;
}

}  // namespace velkaro
