/*
 * Checks that the connected database has what an import run relies on, and turns each check into a
 * finding that is either plain information or a problem. Tables and their columns come first, then
 * the settings row, the two procedures and last the run's own statements, which are prepared but
 * not executed. All checks share the caller's one statement, so each reads its rows to the end
 * before the next sets a new text. A refused count, input list or prepare becomes a problem and
 * the checks go on, whereas a failure that poisons the session is thrown to the caller and the
 * findings so far are lost.
 */
#include "importpass/database_contract.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/messages.h"
#include "base/text.h"
#include "database/database_error.h"
#include "database/sql_param.h"
#include "database/sql_statement.h"
#include "importpass/procedure_calls.h"

namespace velkaro {
namespace {

struct TableColumns {
    std::u16string_view table;
    std::array<std::u16string_view, 2> columns;  // an empty name ends the list
};

// A table with one column to check fills the second place with an empty name. A third column for
// any table needs a larger array in TableColumns.
constexpr std::array<TableColumns, 3> kTables = {{
    {u"KUNDEN", {u"INAS400", u""}},
    {u"FZG", {u"INAS400", u""}},
    {u"EINSTELLUNGEN", {u"ID", u"LASTIMPORT"}},
}};

// callSql is the very text the run executes, so the number of arguments is counted from it and
// cannot drift from the real call.
struct Procedure {
    std::u16string_view name;
    std::u16string_view callSql;
};

constexpr std::array<Procedure, 2> kProcedures = {{
    {u"INSERT_KD", kCustomerCallSql},
    {u"INSERT_FZG", kVehicleCallSql},
}};

// Every statement a run executes, in its order.
constexpr std::array<std::u16string_view, 8> kRunStatements = {
    kTagAttachmentSql, kEndEarlierAttachmentsSql, kTakeImportGuardSql, kMarkCustomersSql,
    kMarkVehiclesSql,  kCustomerCallSql,          kVehicleCallSql,     kStoreImportDateSql,
};

class ContractCheck {
public:
    explicit ContractCheck(SqlStatement& look) : look_(look) {}

    // Moves the findings out at the end, so one object serves for one run.
    std::vector<ContractFinding> Run() {
        bool settingsTable = false;
        for (const TableColumns& table : kTables) {
            const bool complete = CheckTable(table);
            if (table.table == u"EINSTELLUNGEN") settingsTable = complete;
        }
        // A missing settings table or column is a problem already noted; the row is looked at only
        // when both columns are there.
        if (settingsTable) CheckSettingsRow();
        for (const Procedure& procedure : kProcedures) CheckProcedure(procedure);
        for (std::u16string_view sql : kRunStatements) CheckPrepares(sql);
        return std::move(findings_);
    }

private:
    void Found(std::u16string text) { findings_.push_back({std::move(text), false}); }
    void Problem(std::u16string text) { findings_.push_back({std::move(text), true}); }

    // The first column of the one row of a look; nullopt when the server
    // refused it (the refusal is a finding then).
    std::optional<int> CountOf(std::u16string_view sql, std::initializer_list<std::u16string_view> values) {
        try {
            look_.SetSql(sql);
            look_.Prepare();
            // The values fill the parameters by position from 0, so their order must be that of
            // the markers in sql.
            std::size_t index = 0;
            for (std::u16string_view value : values) look_.Param(index++).SetText(value);
            look_.Execute();
            // No row at all counts as 0, the same as a count of 0.
            const int count = look_.Fetch() ? look_.Column(0).AsInteger() : 0;
            while (look_.Fetch()) {
            }
            return count;
        } catch (const DatabaseError& failure) {
            if (failure.PoisonsSession()) throw;
            Problem(FormatText(messages::kCheckLookRefusedFormat, {sql, failure.Message()}));
            return std::nullopt;
        }
    }

    // True only when the table and all its listed columns were found; a refused look gives false
    // too, with its problem already noted by CountOf.
    bool CheckTable(const TableColumns& table) {
        const std::optional<int> exists = CountOf(kCountTableSql, {table.table});
        if (!exists) return false;
        if (*exists == 0) {
            Problem(FormatText(messages::kCheckTableMissingFormat, {table.table}));
            return false;
        }
        bool complete = true;
        std::u16string names;
        for (std::u16string_view column : table.columns) {
            if (column.empty()) break;
            const std::optional<int> has = CountOf(kCountColumnSql, {table.table, column});
            if (!has) return false;
            // A missing column does not end the loop, so a table lacking both gets a problem for
            // each. The names gathered meanwhile are used only when none is missing.
            if (*has == 0) {
                Problem(FormatText(messages::kCheckColumnMissingFormat, {column, table.table}));
                complete = false;
            }
            if (!names.empty()) names += messages::kCheckListSeparator;
            names += column;
        }
        if (complete) Found(FormatText(messages::kCheckTableFoundFormat, {table.table, names}));
        return complete;
    }

    void CheckSettingsRow() {
        const std::optional<int> rows = CountOf(kCountSettingsRowSql, {});
        if (!rows) return;
        if (*rows == 0) {
            Problem(std::u16string(messages::kNoSettingsRow));
            return;
        }
        std::u16string last;
        try {
            look_.SetSql(kReadImportDateSql);
            look_.Execute();
            // A null date leaves the text empty, and the finding then shows the wording for an
            // empty value.
            if (look_.Fetch() && !look_.Column(0).IsNull()) last = look_.Column(0).AsText();
            while (look_.Fetch()) {
            }
        } catch (const DatabaseError& failure) {
            if (failure.PoisonsSession()) throw;
        }
        Found(FormatText(messages::kCheckSettingsRowFormat,
                         {last.empty() ? std::u16string(messages::kCheckEmptyValue) : last}));
    }

    // Compares three numbers: the inputs declared, those without a default, and the arguments the
    // call sends. The call fits when required <= sent <= total. With 7 sent, 6 declared is a
    // problem, and so is 9 declared with 8 required; 9 declared with 7 required fits, and the last
    // two are named as left to their defaults.
    void CheckProcedure(const Procedure& procedure) {
        const std::optional<int> exists = CountOf(kCountProcedureSql, {procedure.name});
        if (!exists) return;
        if (*exists == 0) {
            Problem(FormatText(messages::kCheckProcedureMissingFormat, {procedure.name}));
            return;
        }
        const std::optional<std::vector<Input>> inputs = InputsOf(procedure.name);
        if (!inputs) return;
        const auto total = static_cast<int>(inputs->size());
        // Inputs with a default can only follow those without: the server
        // fills those the call leaves out.
        const auto required = static_cast<int>(
            std::count_if(inputs->begin(), inputs->end(), [](const Input& input) { return !input.defaulted; }));
        const int sent = ArgumentCount(procedure.callSql);
        if (total < sent) {
            Problem(FormatText(messages::kCheckProcedureInputsFormat,
                               {procedure.name, DecimalText(total), DecimalText(sent)}));
            return;
        }
        if (required > sent) {
            Problem(FormatText(messages::kCheckProcedureRequiredInputsFormat,
                               {procedure.name, DecimalText(required), DecimalText(sent)}));
            return;
        }
        if (total == sent) {
            Found(FormatText(messages::kCheckProcedureFoundFormat, {procedure.name, DecimalText(sent)}));
            return;
        }
        std::u16string names;
        // total is greater than sent here, so the start lies within the list. As required is at
        // most sent and defaulted inputs come last, every name from there on has a default.
        for (auto input = inputs->begin() + sent; input != inputs->end(); ++input) {
            if (!names.empty()) names += messages::kCheckListSeparator;
            names += input->name;
        }
        Found(FormatText(messages::kCheckProcedureDefaultedFormat,
                         {procedure.name, DecimalText(sent), DecimalText(total - sent), names}));
    }

    struct Input {
        std::u16string name;
        bool defaulted;
    };

    // In their order, as kProcedureInputsSql reads them.
    std::optional<std::vector<Input>> InputsOf(std::u16string_view procedure) {
        constexpr std::u16string_view sql = kProcedureInputsSql;
        try {
            look_.SetSql(sql);
            look_.Prepare();
            look_.Param(0).SetText(procedure);
            look_.Execute();
            // A procedure without inputs gives an empty list, which differs from nullopt, the
            // refused look.
            std::vector<Input> inputs;
            while (look_.Fetch()) inputs.push_back({look_.Column(0).AsText(), look_.Column(1).AsInteger() != 0});
            return inputs;
        } catch (const DatabaseError& failure) {
            if (failure.PoisonsSession()) throw;
            Problem(FormatText(messages::kCheckLookRefusedFormat, {sql, failure.Message()}));
            return std::nullopt;
        }
    }

    // Prepared only: a procedure call also names the declared type of each
    // input the run fills, which decides how a field converts.
    void CheckPrepares(std::u16string_view sql) {
        try {
            look_.SetSql(sql);
            look_.Prepare();
        } catch (const DatabaseError& failure) {
            if (failure.PoisonsSession()) throw;
            Problem(FormatText(messages::kCheckNotPreparedFormat, {sql, failure.Message()}));
            return;
        }
        // Stays empty for statements other than the two procedure calls, which selects the shorter
        // finding below.
        std::u16string types;
        const auto list = [&](const auto& markers) {
            for (const MarkerSlot& slot : markers) {
                if (!types.empty()) types += u", ";
                // Asks the statement just prepared for the type, so the list has to be built
                // before look_ takes another text.
                types += std::u16string(slot.marker) + u" " + look_.ParamByName(slot.marker).TypeText();
            }
        };
        if (sql == kCustomerCallSql) list(kCustomerCallMarkers);
        if (sql == kVehicleCallSql) list(kVehicleCallMarkers);
        Found(types.empty() ? FormatText(messages::kCheckPreparedFormat, {sql})
                            : FormatText(messages::kCheckPreparedCallFormat, {sql, types}));
    }

    SqlStatement& look_;
    std::vector<ContractFinding> findings_;
};

}  // namespace

// One more than the commas after the first parenthesis: "P(:A, :B, :C)" has two, giving 3. This
// holds for a flat list of at least one argument, since commas in nested parentheses or literals
// would count as well. A text without a parenthesis gives 0.
int ArgumentCount(std::u16string_view callSql) {
    const std::size_t open = callSql.find(u'(');
    if (open == std::u16string_view::npos) return 0;
    return 1 + static_cast<int>(std::count(callSql.begin() + static_cast<std::ptrdiff_t>(open), callSql.end(), u','));
}

std::vector<ContractFinding> CheckDatabaseContract(SqlStatement& look) { return ContractCheck(look).Run(); }

// Catches nothing, so any database failure reaches the caller. Without a row the facts stay as
// constructed. The column numbers follow the select list of kAttachmentFactsSql and must change
// with it.
AttachmentFacts ReadAttachmentFacts(SqlStatement& look) {
    look.SetSql(kAttachmentFactsSql);
    look.Execute();
    AttachmentFacts facts;
    if (look.Fetch()) {
        facts.serverVersion = look.Column(0).AsText();
        facts.wireEncrypted = look.Column(1).AsText();
        facts.connectionCharset = look.Column(2).AsText();
        facts.databaseCharset = look.Column(3).AsText();
    }
    while (look.Fetch()) {
    }
    return facts;
}

}  // namespace velkaro
