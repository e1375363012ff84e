#include "app/run.h"

#include <sys/stat.h>

#include <exception>
#include <new>

#include "app/command_line.h"
#include "app/console.h"
#include "app/database_host.h"
#include "app/installation.h"
#include "app/lastimport_check.h"
#include "app/preflight.h"
#include "app/run_end.h"
#include "app/run_lock.h"
#include "app/session_setup.h"
#include "app/settings.h"
#include "base/codepage.h"
#include "base/failure.h"
#include "base/messages.h"
#include "base/scope_exit.h"
#include "base/text.h"
#include "database/call_timeout.h"
#include "database/connection.h"
#include "database/database_error.h"
#include "database/sql_statement.h"
#include "importfile/column_map.h"
#include "importfile/export_opening.h"
#include "importfile/import_file_reader.h"
#include "importpass/import_guard.h"
#include "importpass/import_pass.h"

namespace velkaro {
namespace {

// The attachment, the bound of every server call, and the commit modes of
// the run's two transactions.
void ConfigureSession(const Settings& settings, DatabaseConnection& connection, DatabaseTransaction& transaction,
                      DatabaseTransaction& guard, Console& console) {
    ConfigureConnection(settings, connection, console);
    transaction.SetCommitMode(settings.commit);
    // The guard holds its row to the end and commits the import date there.
    guard.SetCommitMode(CommitMode::Owner);
}

// This installation among all that import into one database, and the proof
// of the lock its run holds (installation.h).
GuardTags TagsOf(const RunEnvironment& env, const InstallationPlace& place, const FileDescriptor& lock) {
    const std::size_t slash = env.executablePath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : env.executablePath.substr(0, slash);
    GuardTags tags{DecodeUtf8OrWindows1252(InstallationTag(MachineId(), folder, place.instance)), {}};
    struct stat locked {};
    if (::fstat(lock.Get(), &locked) == 0)
        tags.lock = DecodeUtf8OrWindows1252(LockTag(BootId(env.bootId), locked.st_dev, locked.st_ino));
    return tags;
}

struct DatabasePhase {
    DatabaseConnection& connection;
    DatabaseTransaction& transaction;
    DatabaseTransaction& guard;
    GuardTags tags;
};

// Open, bind, guard, import, commit the import date; then the statements
// are freed and the session closed, on the way out of a failure too. A
// failing close takes the place of a failure already on its way, so it
// cannot run from a destructor.
void RunDatabasePhase(const DatabasePhase& phase, const ImportPassInputs& pass) {
    SqlStatement session;
    const auto close = [&] {
        pass.customerStatement.Free();
        pass.vehicleStatement.Free();
        pass.dateStatement.Free();
        session.Free();
        // The lock alone, or nothing: a stored date is committed already.
        phase.guard.CommitElseRollBack();
        CloseSession(phase.transaction, phase.connection);
    };
    try {
        phase.connection.Open();
        pass.customerStatement.Bind(phase.connection, phase.transaction);
        pass.vehicleStatement.Bind(phase.connection, phase.transaction);
        session.Bind(phase.connection, phase.transaction);
        pass.dateStatement.Bind(phase.connection, phase.guard);
        const unsigned ended = TakeImportGuard(session, pass.dateStatement, phase.tags);
        if (pass.verbose && ended > 0)
            pass.print(FormatText(messages::kEndedEarlierAttachmentsFormat, {DecimalText(static_cast<int>(ended))}),
                       LineLevel::Info);
        const ImportCounters counters = RunImportPass(pass);
        if (counters.customers > 0 && counters.errors == 0) MarkImportDateSent();
        // A refused commit of the date is a failure, not a rollback to pass over.
        phase.guard.Commit();
        MarkImportComplete();
    } catch (...) {
        close();
        throw;
    }
    close();
}

// The failure's own text, the one line of the top-level failure path.
std::u16string FailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Failure& f) {
        return f.Message();
    } catch (const std::bad_alloc&) {
        return std::u16string(messages::kOutOfMemory);
    } catch (const std::exception& f) {
        // Anything else the libraries raise ends the run the same way.
        return DecodeUtf8OrWindows1252(f.what());
    }
}

// The import itself, the mode without a flag.
int RunImport(const RunEnvironment& env, bool verbose, const InstallationPlace& place) {
    Console& console = *env.console;
    // Declared first, so released last: the lock outlives the session.
    FileDescriptor lock;
    DatabaseConnection connection;
    DatabaseTransaction transaction;
    DatabaseTransaction guard;
    // Whatever a failure left open goes, the transactions before the
    // connection; after a completed run all are closed already.
    const ScopeExit freeSession([&]() noexcept {
        guard.Free();
        FreeSession(transaction, connection);
    });
    try {
        transaction.BindTo(connection);
        guard.BindTo(connection);
        if (verbose) {
            console.WriteLine(messages::kBanner);
            console.WriteLine(messages::kOpeningSettings);
        }
        lock = LockFolder(place.lockFolder, place.instance.empty() ? messages::kFolderNotLockableFormat
                                                                   : messages::kInstanceFolderNotLockableFormat);
        const Settings settings = ReadSettings(place.settingsPath, env.password);
        ConfigureSession(settings, connection, transaction, guard, console);

        // Opened once, before anything is marked: the run imports this file
        // whole and stores its date, whatever is renamed into its place.
        ImportFileReader reader;
        ExportOpeningSteps steps;
        const OpenedExport opened =
            OpenExport(reader, settings.importFileName, settings.exportCharset, settings.vocabulary, steps);
        const ColumnMap& columns = *opened.columns;
        const ImportFileDate& fileDate = opened.fileDate;
        if (verbose) console.WriteLine(messages::kConnecting);

        SqlStatement customerStatement;
        SqlStatement vehicleStatement;
        SqlStatement dateStatement;
        const ImportPassInputs pass{
            customerStatement,
            vehicleStatement,
            dateStatement,
            transaction,
            reader,
            columns,
            verbose,
            fileDate.date,
            env.dateSettings,
            env.today,
            [&console](std::u16string_view line, LineLevel level) { console.WriteLine(line, level); },
            env.openBatch};
        RunDatabasePhase({connection, transaction, guard, TagsOf(env, place, lock)}, pass);
        return 0;
    } catch (const std::exception& failure) {
        // The server's own refusal is an answer; a lost connection is none.
        const auto* database = dynamic_cast<const DatabaseError*>(&failure);
        console.WriteLine(EndLine(FailureText(std::current_exception()), database && !database->PoisonsSession()),
                          LineLevel::Error);
    }
    return 1;
}

}  // namespace

int Run(const RunEnvironment& env) {
    const CommandLine line = ParseCommandLine(env.arguments);
    if (line.mode == Mode::Version) {
        env.console->WriteLine(messages::kBanner);
        return 0;
    }
    InstallationPlace place;
    try {
        place = PlaceOf(env.executablePath, line);
    } catch (const Failure& failure) {
        // Help never fails: it names the settings without the instance.
        if (line.mode == Mode::Help) {
            place = PlaceFor(env.executablePath, {}, {});
        } else if (line.mode == Mode::LastImport) {
            return ReportLastImportUnknown(failure.Message());
        } else {
            env.console->WriteLine(failure.Message());
            return 1;
        }
    }
    const std::string& settingsPath = place.settingsPath;
    switch (line.mode) {
        case Mode::Help:
            env.console->WriteLine(
                FormatText(messages::kUsageFormat,
                           {DecodeUtf8(settingsPath).value_or(std::u16string(messages::kUnreadablePath))}));
            return 0;
        case Mode::Version:
            break;
        case Mode::Check:
            // Writes nothing and never waits for a run: a run's lock it tries
            // without waiting and gives back at once.
            return RunPreflight(env, settingsPath);
        case Mode::LastImport:
            return RunLastImportCheck(env, line.modeArguments, settingsPath);
        case Mode::DatabaseHost:
            return RunDatabaseHost(env, settingsPath);
        case Mode::Import:
            break;
    }
    return RunImport(env, line.verbose, place);
}

}  // namespace velkaro
