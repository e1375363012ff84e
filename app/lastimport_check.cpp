/*
 * Answers a monitoring system with a status line and an exit code that say how old the stored
 * import date is. RunLastImportCheck leads: it parses the options, starts a watchdog thread,
 * fetches the date through a read-only session and has JudgeLastImport turn its age into a
 * verdict. Stop signals, the watchdog and the call timeout can cut in from outside and end the
 * process through EndUnknown, which consults printedVerdict, the state they share with the main
 * path.
 */
#include "app/lastimport_check.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <thread>

#include "app/run.h"
#include "app/session_setup.h"
#include "app/settings.h"
#include "app/stop_signals.h"
#include "base/codepage.h"
#include "base/failure.h"
#include "base/messages.h"
#include "base/text.h"
#include "database/call_timeout.h"
#include "database/connection.h"
#include "database/database_error.h"
#include "database/sql_param.h"
#include "database/sql_statement.h"
#include "importpass/procedure_calls.h"

namespace velkaro {
namespace {

constexpr int kUnknown = 3;

// A whole number of at most six digits.
std::optional<int> WholeNumber(const std::string& text) {
    // Six digits keep stoi within int, and a sign or blank is refused as a non-digit: "48" gives
    // 48, "-1" and "1000000" give nothing.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(text);
}

std::string Ascii(std::u16string_view text) {
    std::string ascii;
    for (const char16_t c : text) ascii += c < 0x80 ? static_cast<char>(c) : '?';
    return ascii;
}

// A failure's lines as one, for the plugin's single line.
std::string OneLine(std::u16string_view text) {
    std::string line;
    for (const char c : Ascii(text)) {
        const bool blank = c == '\n' || c == '\r' || c == ' ' || c == '\t';
        if (blank && (line.empty() || line.back() == ' ')) continue;
        line += blank ? ' ' : c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// Straight to standard output: monitoring reads ASCII lines with LF, not
// the console's code page and CR LF.
void Emit(const std::string& text) {
    const std::string line = text + "\n";
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = write(STDOUT_FILENO, line.data() + done, line.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void EmitUnknown(std::string_view reason) {
    Emit(Ascii(FormatText(messages::kPluginUnknownFormat, {AsciiToText(reason)})));
}

// The verdict's exit code once its line is out.
std::atomic<int> printedVerdict{-1};

// A timeout or stop signal after the verdict leaves it as it stands.
[[noreturn]] void EndUnknown(const std::string& reason) {
    const int printed = printedVerdict.load();
    // _exit skips destructors and exit handlers, which could block or clash with the main thread
    // while it is still inside a server call.
    if (printed >= 0) _exit(printed);
    EmitUnknown(reason);
    _exit(kUnknown);
}

std::chrono::seconds AgeOf(const LocalDateTime& stored) {
    std::tm local{};
    local.tm_year = stored.year - 1900;
    local.tm_mon = stored.month - 1;
    local.tm_mday = stored.day;
    local.tm_hour = stored.hour;
    local.tm_min = stored.minute;
    local.tm_sec = stored.second;
    // Lets mktime work out whether summer time applied on that date; a fixed 0 would shift summer
    // dates by an hour.
    local.tm_isdst = -1;
    // LASTIMPORT holds the export's time in this machine's local time, the
    // clock velkaro stored it in, whatever the server's clock says.
    const std::time_t then = std::mktime(&local);
    return std::chrono::seconds(std::time(nullptr) - then);
}

}  // namespace

LastImportRequest ParseLastImportArguments(const std::vector<std::string>& arguments) {
    LastImportRequest request;
    // Options are judged from left to right, so -h or -V wins over whatever follows it, but an
    // unknown option before it still throws.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "-h" || option == "--help") {
            request.kind = LastImportRequest::Kind::Help;
            return request;
        }
        if (option == "-V" || option == "--version") {
            request.kind = LastImportRequest::Kind::Version;
            return request;
        }
        int* target = nullptr;
        if (option == "-w" || option == "--warning") target = &request.warnHours;
        if (option == "-c" || option == "--critical") target = &request.critHours;
        if (option == "-t" || option == "--timeout") target = &request.timeoutSeconds;
        const std::u16string name = DecodeUtf8OrWindows1252(option);
        if (target == nullptr) throw Failure(FormatText(messages::kPluginUnknownArgumentFormat, {name}));
        if (i + 1 >= arguments.size()) throw Failure(FormatText(messages::kPluginNeedsValueFormat, {name}));
        // Takes the next argument whatever it looks like: in "-w -c 48" the value of -w is "-c",
        // which is refused as no whole number.
        const std::optional<int> value = WholeNumber(arguments[++i]);
        if (!value || (target == &request.timeoutSeconds && *value == 0))
            throw Failure(
                FormatText(messages::kPluginNotWholeNumberFormat, {name, DecodeUtf8OrWindows1252(arguments[i])}));
        *target = *value;
    }
    // Tested after the loop, since the options come in any order and a limit not given keeps its
    // default. Equal limits pass; the warning state then cannot occur.
    if (request.warnHours > request.critHours) throw Failure(messages::kPluginWarningAboveCritical);
    return request;
}

PluginVerdict JudgeLastImport(std::optional<std::chrono::seconds> age, const LastImportRequest& request) {
    if (!age) return {2, Ascii(messages::kPluginNeverStored)};
    // A clock set back, or a date written by another machine: no age to judge.
    if (age->count() < -300)
        return {kUnknown, Ascii(FormatText(messages::kPluginUnknownFormat, {messages::kPluginInTheFuture}))};
    // A date up to 300 seconds in the future is tolerated and counts as age 0.
    const long long seconds = std::max<long long>(age->count(), 0);
    const long long warn = request.warnHours * 3600LL;
    const long long crit = request.critHours * 3600LL;
    // Critical is tested first, and a limit counts from its exact second: with 24 and 48 hours,
    // 90000 seconds pass 86400 but not 172800, giving code 1 and, in the text, 25 hours.
    const int code = seconds >= crit ? 2 : seconds >= warn ? 1 : 0;
    static constexpr std::u16string_view kStates[] = {messages::kPluginOk, messages::kPluginWarning,
                                                      messages::kPluginCritical};
    return {code, Ascii(FormatText(messages::kPluginVerdictFormat,
                                   {kStates[code], DecimalText(seconds / 3600), DecimalText(seconds), DecimalText(warn),
                                    DecimalText(crit)}))};
}

int ReportLastImportUnknown(std::u16string_view reason) {
    EmitUnknown(OneLine(reason));
    return kUnknown;
}

// Returns 0 to 3, the exit code that goes with the line written. The stop handler is set up first,
// so that a signal during the later steps is reported in the plugin's form. Options are judged
// before the settings are read, so a wrong call never reaches the database.
int RunLastImportCheck(const RunEnvironment& env, const std::vector<std::string>& arguments,
                       const std::string& settingsPath) {
    // Monitoring reads a stopped check as unknown, not as the run's warning.
    EndStopSignalsWith(
        [](std::u16string_view name) { EndUnknown(Ascii(FormatText(messages::kPluginStoppedFormat, {name}))); });
    LastImportRequest request;
    try {
        request = ParseLastImportArguments(arguments);
    } catch (const Failure& failure) {
        EmitUnknown(OneLine(failure.Message()));
        Emit(Ascii(messages::kLastImportUsage));
        return kUnknown;
    }
    if (request.kind == LastImportRequest::Kind::Help) {
        Emit(Ascii(messages::kLastImportUsage));
        return 0;
    }
    if (request.kind == LastImportRequest::Kind::Version) {
        Emit(Ascii(messages::kBanner));
        return 0;
    }

    // The whole check within -t, and each server call too.
    const int limit = request.timeoutSeconds;
    const std::string late = Ascii(FormatText(messages::kPluginNoAnswerFormat, {DecimalText(limit)}));
    try {
        // Captures by value, because the detached thread may outlive this call. It sleeps the full
        // limit even when the check is done; the end of the process stops it.
        std::thread([limit, late] {
            std::this_thread::sleep_for(std::chrono::seconds(limit));
            EndUnknown(late);
        }).detach();
    } catch (const std::exception&) {
        // No thread: each server call is still bounded.
    }
    // Stands outside the try block, so on a failure the unknown line is written before the
    // session's destructor runs.
    ReadOnlySession session;
    DatabaseConnection& connection = session.Connection();
    try {
        const Settings settings = ReadSettings(settingsPath, env.password);
        SetCallTimeout(std::chrono::seconds(limit), [late](std::chrono::seconds, std::size_t) { EndUnknown(late); });
        SetAttachment(settings, connection);
        if (env.user != nullptr && *env.user != '\0') connection.SetUser(DecodeUtf8OrWindows1252(env.user));
        connection.Open();
        SqlStatement statement;
        statement.Bind(connection, session.Transaction());
        statement.SetSql(kReadImportDateSql);
        statement.Execute();
        const bool found = statement.Fetch();
        // A missing row and an empty column part here: no row ends as unknown, while a null date
        // becomes an empty age, which JudgeLastImport rates critical.
        const std::optional<LocalDateTime> stored = found ? statement.Column(0).AsDateTime() : std::nullopt;
        while (statement.Fetch()) {
        }
        statement.Free();
        // Closed before the verdict is printed, so that a failure in closing still becomes the one
        // unknown line and does not follow a verdict.
        session.Close();
        if (!found) {
            EmitUnknown(Ascii(messages::kPluginNoSettingsRow));
            return kUnknown;
        }
        const PluginVerdict verdict =
            JudgeLastImport(stored ? std::optional<std::chrono::seconds>(AgeOf(*stored)) : std::nullopt, request);
        Emit(verdict.line);
        // From here on a timeout or stop signal ends the process with this code and adds no second
        // line.
        printedVerdict = verdict.exitCode;
        return verdict.exitCode;
    } catch (const std::exception& failure) {
        const auto* known = dynamic_cast<const Failure*>(&failure);
        EmitUnknown(known ? OneLine(known->Message()) : std::string(failure.what()));
        return kUnknown;
    }
}

}  // namespace velkaro
