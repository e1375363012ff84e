/*
 * Goes through an import's preparations without importing and reports each finding as a console
 * line, ending with a verdict and an exit code. RunPreflight hands over to Preflight::Run, which
 * shows the settings, opens the export, examines the database and then surveys the export's lines.
 * Unreadable settings end the check at once, while a failed export or attachment is counted and
 * the remaining steps still run. The survey comes last because it needs the columns from the
 * export and the call parameters and character set from the database. Problem() and the timeout
 * handler raise one shared counter, from which the verdict and the exit code are derived.
 */
#include "app/preflight.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>

#include "app/console.h"
#include "app/run.h"
#include "app/session_setup.h"
#include "app/settings.h"
#include "base/codepage.h"
#include "base/failure.h"
#include "base/messages.h"
#include "base/scope_exit.h"
#include "base/text.h"
#include "database/call_batch.h"
#include "database/connection.h"
#include "database/database_error.h"
#include "database/sql_statement.h"
#include "importfile/column_map.h"
#include "importfile/export_opening.h"
#include "importfile/import_file_check.h"
#include "importfile/import_file_reader.h"
#include "importpass/batched_calls.h"
#include "importpass/database_contract.h"
#include "importpass/export_survey.h"
#include "importpass/input_charsets.h"
#include "importpass/line_binder.h"
#include "importpass/procedure_calls.h"

namespace velkaro {
namespace {

std::u16string_view VocabularyName(HeaderVocabulary vocabulary) { return NameOf(kVocabularyValues, vocabulary); }

// Names the rule that settled the character set, with the line that decided it where the rule has
// one. Setting leaves the switch for the last return, so that text also answers a value outside
// the listed rules.
std::u16string DecisionText(const CharsetDecision& decision) {
    const std::u16string line = DecimalText(decision.line);
    switch (decision.rule) {
        case CharsetDecision::Rule::Setting:
            break;
        case CharsetDecision::Rule::ByteOrderMark:
            return std::u16string(messages::kCheckCharsetByMark);
        case CharsetDecision::Rule::NotUtf8:
            if (decision.line == 0) return std::u16string(messages::kCheckCharsetNotUtf8);
            return FormatText(messages::kCheckCharsetNotUtf8Format, {line});
        case CharsetDecision::Rule::DealerLetters:
            return FormatText(messages::kCheckCharsetDealerLettersFormat, {line});
        case CharsetDecision::Rule::NeverText:
            return FormatText(messages::kCheckCharsetNeverTextFormat, {line});
        case CharsetDecision::Rule::AsciiOnly:
            return std::u16string(messages::kCheckCharsetAsciiOnly);
    }
    return std::u16string(messages::kCheckCharsetBySetting);
}

std::u16string DateTimeText(const LocalDateTime& t) {
    // An ordinary date such as "05.03.2024 07:08:09" takes 19 characters and the terminator, and
    // snprintf cuts off anything beyond the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                  t.second);
    return AsciiToText(text);
}

// One object serves one check: the counters start at 0 and are not reset. It keeps references to
// the environment and the settings path, so both must outlive it.
class Preflight {
public:
    Preflight(const RunEnvironment& env, const std::string& settingsPath)
        : env_(env), console_(*env.console), settingsPath_(settingsPath) {}

    // The export is opened before the database is attached, so its findings are on the console
    // even if the server then does not answer.
    int Run() {
        Line(messages::kCheckStart);
        Line(FormatText(messages::kCheckSettingsFormat, {DecodeUtf8OrWindows1252(settingsPath_)}));
        Settings settings;
        try {
            settings = ReadSettings(settingsPath_, env_.password);
        } catch (const Failure& failure) {
            // Without settings there is neither an export nor a server to try, so this one problem
            // leads straight to the verdict and exit code 1.
            Problem(failure.Message());
            return Verdict();
        }
        ShowSettings(settings);

        ReadOnlySession session;
        DatabaseConnection& connection = session.Connection();
        DatabaseTransaction& look = session.Transaction();
        // A server that stops answering ends the check as it ends a run,
        // with the verdict after the line that says so.
        ConfigureConnection(settings, connection, console_, [this](std::u16string_view timeout) {
            // This line does not pass through Problem(), so it is counted here, before
            // VerdictText() reads the counter. As the first problem it gives a verdict of 1, not a
            // pass. The returned text holds both lines, parted by the line feed.
            ++problems_;
            return FormatText(messages::kCheckProblemFormat, {timeout}) + u"\n" + VerdictText();
        });

        ImportFileReader reader;
        // Empty columns skip the survey further down, but the database is still examined.
        const std::optional<ColumnMap> columns = OpenExport(settings, reader);
        SqlStatement customerCall;
        SqlStatement vehicleCall;
        std::optional<CallParameters> params;
        const bool attached = CheckDatabase(settings, connection, look, customerCall, vehicleCall, params);
        if (columns) {
            std::optional<LineBinder> binder;
            // Binding lines needs both the columns and the parameters of the prepared calls.
            // Without the parameters the survey gets null pointers, and ShowSurvey reports the
            // number of lines alone.
            if (params) binder.emplace(*params, *columns, env_.dateSettings, env_.today);
            const bool controlLetters =
                attached && connection.Charset() == ConnectionCharset::Iso8859_1 && databaseCharset_ == u"ISO8859_1";
            ShowSurvey(SurveyExport(reader, binder ? &*binder : nullptr, params ? &*params : nullptr, controlLetters),
                       binder.has_value());
            ShowFileNotes(reader);
        }
        // The statements are freed before the session they are bound to is closed.
        reader.Close();
        customerCall.Free();
        vehicleCall.Free();
        // CheckDatabase returned false after a failed open or a lost session, and then there is
        // nothing to close. A failing close is counted before the verdict, so it turns the exit
        // code to 1.
        if (attached) {
            try {
                session.Close();
            } catch (const Failure& failure) {
                Problem(failure.Message());
            }
        }
        return Verdict();
    }

private:
    void Line(std::u16string_view text) { console_.WriteLine(text); }
    void Problem(std::u16string_view text) {
        // Counting and printing belong together: a finding written with Line() alone leaves the
        // exit code at 0.
        ++problems_;
        Line(FormatText(messages::kCheckProblemFormat, {text}));
    }

    int Verdict() {
        Line(VerdictText());
        return problems_ == 0 ? 0 : 1;
    }

    std::u16string VerdictText() const {
        // Each atomic is read once, so the branch taken and the number printed agree even if
        // another thread changes a counter meanwhile. With 3 problems and no refused records, the
        // plain failure text with 3 is chosen.
        const int problems = problems_;
        const int refused = refusedRecords_;
        if (problems == 0) return std::u16string(messages::kCheckPassed);
        if (refused > 0)
            return FormatText(messages::kCheckFailedRefusalsFormat, {DecimalText(problems), DecimalText(refused)});
        return FormatText(messages::kCheckFailedFormat, {DecimalText(problems)});
    }

    void ShowSettings(const Settings& s) {
        const auto value = [this](const SettingKey& key, std::u16string_view text) {
            Line(FormatText(messages::kCheckValueFormat, {key.key, text}));
        };
        value(kServerKey, s.server);
        value(kDatabasePathKey, s.databasePath);
        value(kCommitKey, NameOf(kCommitValues, s.commit));
        // An unset character set is shown as that of the database rather than as an empty value.
        value(kCharsetKey, s.charset ? NameOf(kCharsetValues, *s.charset) : messages::kCheckCharsetOfDatabase);
        value(kTimeoutKey, DecimalText(s.timeout.count()));
        value(kImportFileKey, s.importFileName);
        value(kVocabularyKey, VocabularyName(s.vocabulary));
        value(kExportCharsetKey, NameOf(kExportCharsetValues, s.exportCharset));
        // The console shows whether a password is set, not the password itself.
        Line(s.password.empty() ? messages::kCheckPasswordMissing : messages::kCheckPasswordSet);
    }

    // Each step's finding as the run's opening makes it.
    class OpeningSteps : public ExportOpeningSteps {
    public:
        // As a nested class it may call the private Line and CheckHeader of the check. It holds a
        // reference to it and lives no longer than the OpenExport call that creates it.
        OpeningSteps(Preflight& check, HeaderVocabulary vocabulary) : check_(check), vocabulary_(vocabulary) {}

        void Dated(const struct stat& status, const ImportFileDate& date) override {
            check_.Line(FormatText(messages::kCheckSizeFormat, {DecimalText(static_cast<long long>(status.st_size))}));
            check_.Line(FormatText(messages::kCheckDateFormat, {DateTimeText(date.date)}));
        }
        void CharsetDecided(ExportCharset charset, const CharsetDecision& decision) override {
            check_.Line(FormatText(
                messages::kCheckCharsetFormat,
                {charset == ExportCharset::Utf8 ? messages::kCheckCharsetUtf8 : messages::kCheckCharsetWindows1252}));
            check_.Line(DecisionText(decision));
        }
        bool Mapped(std::u16string_view header, const ColumnMap& map) override {
            // When this is false, CheckHeader has already counted the missing columns as a
            // problem.
            return check_.CheckHeader(header, map, vocabulary_);
        }

    private:
        Preflight& check_;
        HeaderVocabulary vocabulary_;
    };

    // As a run opens it: the type, the date, the character set and the
    // header; the columns of the header when every field has one.
    std::optional<ColumnMap> OpenExport(const Settings& settings, ImportFileReader& reader) {
        Line(FormatText(messages::kCheckExportFormat, {settings.importFileName}));
        try {
            OpeningSteps steps(*this, settings.vocabulary);
            // The qualifier is needed: inside the class the plain name finds this member function,
            // not the one of the namespace.
            return velkaro::OpenExport(reader, settings.importFileName, settings.exportCharset, settings.vocabulary,
                                       steps)
                .columns;
        } catch (const Failure& failure) {
            Problem(failure.Message());
            // A failure to open looks to Run just like a header with missing columns, and either
            // is already counted here.
            return std::nullopt;
        }
    }

    // Whether every field has its column; the missing ones are a problem.
    bool CheckHeader(std::u16string_view header, const ColumnMap& map, HeaderVocabulary vocabulary) {
        Line(FormatText(messages::kCheckHeaderFormat, {VocabularyName(vocabulary)}));
        const auto& names = HeaderNames(vocabulary);
        std::u16string found;
        std::u16string missing;
        for (std::size_t field = 0; field < kImportFieldCount; ++field) {
            // A 0 in the map means the field has no column; another value is printed as its column
            // number. Both lists follow the order of the fields, not that of the header.
            std::u16string& list = map[field] != 0 ? found : missing;
            if (!list.empty()) list += messages::kCheckListSeparator;
            list += map[field] != 0 ? FormatText(messages::kCheckColumnFormat, {names[field], DecimalText(map[field])})
                                    : std::u16string(names[field]);
        }
        if (!found.empty()) Line(FormatText(messages::kCheckColumnsFormat, {found}));
        if (missing.empty()) return true;
        // All missing names share one problem, so a header lacking three columns raises the
        // counter by 1.
        Problem(FormatText(messages::kCheckHeaderMissingFormat, {VocabularyName(vocabulary), missing}));
        // The usual cause: DateiFormat does not name the export's vocabulary.
        for (const HeaderVocabulary other :
             {HeaderVocabulary::Internal, HeaderVocabulary::German, HeaderVocabulary::English}) {
            if (other == vocabulary) continue;
            // The same header is mapped again with each other vocabulary. The hint appears only if
            // no field is left at 0, and it goes through Line(), so it does not count as a further
            // problem.
            const ColumnMap fits = BuildColumnMap(header, other);
            if (std::find(fits.begin(), fits.end(), 0) == fits.end())
                Line(FormatText(messages::kCheckHeaderFitsFormat, {VocabularyName(other)}));
        }
        // Another: names written "KDNR";"NAME";... match none of the fields.
        if (header.starts_with(u'"')) Line(messages::kCheckHeaderQuoted);
        return false;
    }

    // Attaches, reports what the attachment is and the database's contract,
    // and prepares the two calls for the export's lines. False when there
    // is no attachment to close.
    bool CheckDatabase(const Settings& settings, DatabaseConnection& connection, DatabaseTransaction& look,
                       SqlStatement& customerCall, SqlStatement& vehicleCall, std::optional<CallParameters>& params) {
        Line(FormatText(messages::kCheckDatabaseFormat, {settings.server, settings.databasePath}));
        try {
            connection.Open();
        } catch (const Failure& failure) {
            Problem(failure.Message());
            return false;
        }
        // Each refusal of the server is a line of its own; a call that
        // cannot be prepared is named by the contract's findings already.
        std::u16string found;
        try {
            SqlStatement statement;
            statement.Bind(connection, look);
            const AttachmentFacts facts = ReadAttachmentFacts(statement);
            Line(FormatText(messages::kCheckServerFormat, {facts.serverVersion}));
            Line(FormatText(messages::kCheckWireEncryptedFormat,
                            {facts.wireEncrypted == u"TRUE" ? messages::kCheckYes : messages::kCheckNo}));
            Line(FormatText(messages::kCheckConnectionCharsetFormat, {facts.connectionCharset, facts.databaseCharset}));
            // Kept for Run, which compares it after this method returns to decide whether control
            // letters are looked for.
            databaseCharset_ = facts.databaseCharset;
            for (const ContractFinding& finding : CheckDatabaseContract(statement)) {
                if (finding.problem) {
                    Problem(finding.text);
                    // The texts are collected so that the catch below can recognize a server
                    // message already reported.
                    found += finding.text;
                } else {
                    Line(finding.text);
                }
            }
            if (found.empty()) CheckSettingsRowLock(connection);
            // As the run reads them: a text stored as another character is a refused line.
            const std::vector<InputCharset> inputCharsets = ReadInputCharsets(statement);
            statement.Free();
            customerCall.Bind(connection, look);
            vehicleCall.Bind(connection, look);
            customerCall.SetSql(kCustomerCallSql);
            vehicleCall.SetSql(kVehicleCallSql);
            // Preparing has the server check the calls and describe their parameters without
            // executing them, so nothing is written. It has to come before the parameters are used
            // below.
            customerCall.Prepare();
            vehicleCall.Prepare();
            ApplyInputCharsets(inputCharsets, customerCall, vehicleCall);
            // Set after both calls are prepared, so an earlier database error leaves it empty and
            // the survey does without binding.
            params = ParametersOf(customerCall, vehicleCall);
            // The run says this under -v only, the night it happens.
            if (settings.commit == CommitMode::Batch &&
                (!CallBatch::Open(customerCall, look, AfterFailure::Stop, kMaxGroupLines) ||
                 !CallBatch::Open(vehicleCall, look, AfterFailure::Continue, kMaxGroupLines)))
                Line(FormatText(messages::kCheckNoBatchesFormat, {messages::kNoBatches}));
        } catch (const DatabaseError& failure) {
            // Opening a batch can fail after the parameters were set; clearing them keeps the
            // survey from binding to calls that ended in an error.
            params.reset();
            // A message contained in a contract finding is not repeated. The verdict does not
            // change by this, since that finding was counted.
            if (found.find(failure.Message()) == std::u16string::npos) Problem(failure.Message());
            // A lost session cannot be closed in order, so Run is told there is none. After any
            // other refusal the attachment still stands and Run closes it.
            if (failure.PoisonsSession()) return false;
        }
        return true;
    }

    // Each run locks EINSTELLUNGEN row 1 first: another attachment holding
    // it (a run under way, a user's update not committed) ends every run
    // with "Import läuft bereits". The lock is taken as the run takes it and
    // rolled back at once, so nothing is written.
    void CheckSettingsRowLock(DatabaseConnection& connection) {
        // A transaction of its own lets the lock be rolled back without touching the one the other
        // statements use.
        DatabaseTransaction probe;
        probe.BindTo(connection);
        probe.SetCommitMode(CommitMode::Owner);
        SqlStatement guard;
        // Declared after the transaction and the statement, so it runs before either is destroyed,
        // on a throw too. The statement is freed first, then the lock rolled back. An exception
        // leaving this noexcept function would end the process, hence the catch.
        const ScopeExit undo([&]() noexcept {
            guard.Free();
            try {
                probe.Rollback();
            } catch (...) {
                // The server drops the transaction with the attachment.
            }
        });
        guard.Bind(connection, probe);
        try {
            guard.SetSql(kTakeImportGuardSql);
            guard.Execute();
            // The rows' contents are not needed; fetching to the end inside the try lets a refusal
            // that arrives with a fetch be reported like one from Execute.
            while (guard.Fetch()) {
            }
        } catch (const DatabaseError& failure) {
            // The catch in CheckDatabase reports a lost session and returns false; reporting it
            // here as well would count it twice.
            if (failure.PoisonsSession()) throw;
            Problem(failure.IsLockConflict() ? FormatText(messages::kCheckSettingsRowLockedFormat, {failure.Message()})
                                             : failure.Message());
        }
    }

    void ShowSurvey(const ExportSurvey& survey, bool bound) {
        if (bound) {
            Line(FormatText(messages::kCheckCountsFormat,
                            {DecimalText(survey.lines), DecimalText(survey.customers), DecimalText(survey.vehicles)}));
        } else {
            Line(FormatText(messages::kCheckLinesOnly, {DecimalText(survey.lines)}));
        }
        // Each kept refusal is a problem of its own. If 25 lines are refused and 10 texts were
        // kept, these are 10 problems, and the line below adds an eleventh that names the total of
        // 25, not the remaining 15.
        for (const std::u16string& refusal : survey.firstRefusals) Problem(refusal);
        if (static_cast<std::size_t>(survey.refusedLines) > survey.firstRefusals.size())
            Problem(FormatText(messages::kCheckRefusedLinesFormat, {DecimalText(survey.refusedLines)}));
        // Without bound lines the customers were not counted, so a zero there says nothing and is
        // not reported.
        if (bound && survey.customers == 0 && !survey.endsRun) Problem(messages::kCheckNoCustomers);
        // When the survey found something that ends the run, the number stays 0 and VerdictText
        // uses the text without refused records.
        if (!survey.endsRun) refusedRecords_ = survey.refusedLines;
        Note(messages::kNoteDateOfToday, survey.datesOfToday);
        Note(messages::kNoteSkippedLine, survey.skipped);
        Note(messages::kNoteSharedVehicleKey, survey.sharedVehicleKeys);
        Note(messages::kNoteControlLetters, survey.controlLetters);
    }

    void ShowFileNotes(const ImportFileReader& reader) {
        Note(messages::kNoteLoneCr, reader.LoneCrLines());
        // The reader gives 0 when the last line is properly ended; otherwise the one line number
        // is wrapped in a LineCount so that Note can print it like the others.
        LineCount unended;
        if (reader.UnendedLastLine() > 0) unended.Add(reader.UnendedLastLine());
        Note(messages::kNoteUnendedLastLine, unended);
    }

    void Note(std::u16string_view text, const LineCount& lines) {
        if (lines.count == 0) return;
        std::u16string first;
        for (const int line : lines.first) {
            if (!first.empty()) first += messages::kCheckListSeparator;
            first += DecimalText(line);
        }
        Line(FormatText(messages::kCheckNoteFormat, {text, DecimalText(lines.count), first}));
    }

    const RunEnvironment& env_;
    Console& console_;
    // Empty until the attachment's facts are read, and an empty name does not match the one Run
    // compares it with.
    std::u16string databaseCharset_;
    // Lines the run would refuse before their calls: no date would be stored.
    // Read by the thread that ends a check past TIMEOUT.
    std::atomic<int> refusedRecords_ = 0;
    const std::string& settingsPath_;
    // Atomic because the timeout handler may raise it from another thread while the check is
    // waiting for the server.
    std::atomic<int> problems_ = 0;
};

}  // namespace

int RunPreflight(const RunEnvironment& environment, const std::string& settingsPath) {
    // The temporary lasts until Run returns, and the arguments it refers to outlive it.
    return Preflight(environment, settingsPath).Run();
}

}  // namespace velkaro
