// The statements of the import pass in one place: the two procedure calls
// with the parameter each of their markers fills, the markings, the import
// date and the looks at the catalog. A marker renamed, added or moved in a call text without its
// row here fails the test that compares the two (procedure_calls_test).
#pragma once

#include <array>
#include <string_view>

#include "database/sql_statement.h"

namespace velkaro {

// The parameters of INSERT_KD and INSERT_FZG that the import fills; each
// refuses to be used once its statement has another text.
struct CallParameters {
    ParamHandle id;
    ParamHandle name1;
    ParamHandle name2;
    ParamHandle strasse;
    ParamHandle land;
    ParamHandle plz;
    ParamHandle ort;
    ParamHandle tel1;
    ParamHandle tel2;
    ParamHandle email;
    ParamHandle such;
    ParamHandle kdid;
    ParamHandle fzid;
    ParamHandle fgstt1;
    ParamHandle fgstt2;
    ParamHandle typbez;
    ParamHandle zuldat;
    ParamHandle km;
    ParamHandle kennz;
};

struct MarkerSlot {
    std::u16string_view marker;
    ParamHandle CallParameters::*parameter;
};

inline constexpr std::u16string_view kCustomerCallSql =
    u"EXECUTE PROCEDURE INSERT_KD(:ID,:NAME1,:NAME2,:STRASSE,:LAND,:PLZ,:ORT,1,1,NULL,:TEL1,:TEL2,NULL,NULL,"
    u"NULL,NULL,:EMAIL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,:SUCH,NULL,NULL)";
// In the order of the markers of kCustomerCallSql.
inline constexpr std::array<MarkerSlot, 11> kCustomerCallMarkers = {{
    {u"ID", &CallParameters::id},
    {u"NAME1", &CallParameters::name1},
    {u"NAME2", &CallParameters::name2},
    {u"STRASSE", &CallParameters::strasse},
    {u"LAND", &CallParameters::land},
    {u"PLZ", &CallParameters::plz},
    {u"ORT", &CallParameters::ort},
    {u"TEL1", &CallParameters::tel1},
    {u"TEL2", &CallParameters::tel2},
    {u"EMAIL", &CallParameters::email},
    {u"SUCH", &CallParameters::such},
}};

inline constexpr std::u16string_view kVehicleCallSql =
    u"EXECUTE PROCEDURE INSERT_FZG(:KDID,:FZID,:FGSTT1,:FGSTT2,NULL,NULL,:TYPBEZ,NULL,:ZULDAT,:KM,NULL,NULL,"
    u"NULL,NULL,NULL,:KENNZ,NULL,NULL,NULL)";
// In the order of the markers of kVehicleCallSql.
inline constexpr std::array<MarkerSlot, 8> kVehicleCallMarkers = {{
    {u"KDID", &CallParameters::kdid},
    {u"FZID", &CallParameters::fzid},
    {u"FGSTT1", &CallParameters::fgstt1},
    {u"FGSTT2", &CallParameters::fgstt2},
    {u"TYPBEZ", &CallParameters::typbez},
    {u"ZULDAT", &CallParameters::zuldat},
    {u"KM", &CallParameters::km},
    {u"KENNZ", &CallParameters::kennz},
}};

inline constexpr std::u16string_view kMarkCustomersSql = u"UPDATE KUNDEN set INAS400='N'";
inline constexpr std::u16string_view kMarkVehiclesSql = u"UPDATE FZG set INAS400='N'";
inline constexpr std::u16string_view kStoreImportDateSql = u"UPDATE EINSTELLUNGEN SET LASTIMPORT=:Datum WHERE ID=1";
// --lastimport's answer and --check's look at the row.
inline constexpr std::u16string_view kReadImportDateSql = u"SELECT LASTIMPORT FROM EINSTELLUNGEN WHERE ID = 1";

// The guard (import_guard.h). Each attachment names its installation in a
// context variable, which the monitoring tables show to every attachment of
// SYSDBA; the lock fires no trigger and changes nothing.
inline constexpr std::u16string_view kTagAttachmentSql =
    u"EXECUTE BLOCK (T VARCHAR(255) = :INSTALLATION, L VARCHAR(255) = :LOCK) AS DECLARE R INTEGER; "
    u"BEGIN R = RDB$SET_CONTEXT('USER_SESSION', 'VELKARO_INSTALLATION', T); "
    u"R = RDB$SET_CONTEXT('USER_SESSION', 'VELKARO_LOCK', L); END";
// Only an attachment that held the lock this run holds now has ended.
inline constexpr std::u16string_view kEndEarlierAttachmentsSql =
    u"DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$ATTACHMENT_ID IN "
    u"(SELECT I.MON$ATTACHMENT_ID FROM MON$CONTEXT_VARIABLES I JOIN MON$CONTEXT_VARIABLES L "
    u"ON L.MON$ATTACHMENT_ID = I.MON$ATTACHMENT_ID WHERE I.MON$VARIABLE_NAME = 'VELKARO_INSTALLATION' "
    u"AND I.MON$VARIABLE_VALUE = :INSTALLATION AND L.MON$VARIABLE_NAME = 'VELKARO_LOCK' "
    u"AND L.MON$VARIABLE_VALUE = :LOCK)";
// It returns whether the row is there: without it, no date can be stored.
inline constexpr std::u16string_view kTakeImportGuardSql =
    u"EXECUTE BLOCK RETURNS (FOUND INTEGER) AS DECLARE I INTEGER; BEGIN FOUND = 0; "
    u"FOR SELECT ID FROM EINSTELLUNGEN WHERE ID = 1 WITH LOCK INTO I DO FOUND = 1; SUSPEND; END";

// Looks at the catalog, read-only: what --check finds of the database and
// the input character sets both a run and --check read.
inline constexpr std::u16string_view kCountTableSql =
    u"SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :T";
inline constexpr std::u16string_view kCountColumnSql =
    u"SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :T AND RDB$FIELD_NAME = :C";
inline constexpr std::u16string_view kCountSettingsRowSql = u"SELECT COUNT(*) FROM EINSTELLUNGEN WHERE ID = 1";
inline constexpr std::u16string_view kCountProcedureSql =
    u"SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = :P AND RDB$PACKAGE_NAME IS NULL";
// A procedure's inputs in their order, each with whether it has a default:
// of the input itself, or of the domain the server made for it (a named
// domain's default does not carry over).
inline constexpr std::u16string_view kProcedureInputsSql =
    u"SELECT TRIM(P.RDB$PARAMETER_NAME), IIF(P.RDB$DEFAULT_VALUE IS NOT NULL OR "
    u"(F.RDB$FIELD_NAME STARTING WITH 'RDB$' AND F.RDB$DEFAULT_VALUE IS NOT NULL), 1, 0) "
    u"FROM RDB$PROCEDURE_PARAMETERS P LEFT JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
    u"WHERE P.RDB$PROCEDURE_NAME = :P AND P.RDB$PARAMETER_TYPE = 0 AND P.RDB$PACKAGE_NAME IS NULL "
    u"ORDER BY P.RDB$PARAMETER_NUMBER";
// The server's version, whether the wire is encrypted, the character sets
// of the connection and of the database.
inline constexpr std::u16string_view kAttachmentFactsSql =
    u"SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION'), RDB$GET_CONTEXT('SYSTEM', 'WIRE_ENCRYPTED'), "
    u"(SELECT C.RDB$CHARACTER_SET_NAME FROM MON$ATTACHMENTS A JOIN RDB$CHARACTER_SETS C "
    u"ON C.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION), "
    u"COALESCE(RDB$CHARACTER_SET_NAME, 'NONE') FROM RDB$DATABASE";
// An input declared without a character set has the database's default.
inline constexpr std::u16string_view kInputCharsetsSql =
    u"SELECT TRIM(P.RDB$PROCEDURE_NAME), P.RDB$PARAMETER_NUMBER, "
    u"TRIM(COALESCE(C.RDB$CHARACTER_SET_NAME, D.RDB$CHARACTER_SET_NAME, 'NONE')) "
    u"FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
    u"LEFT JOIN RDB$CHARACTER_SETS C ON C.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID CROSS JOIN RDB$DATABASE D "
    u"WHERE P.RDB$PROCEDURE_NAME IN ('INSERT_KD', 'INSERT_FZG') AND P.RDB$PARAMETER_TYPE = 0 "
    u"AND P.RDB$PACKAGE_NAME IS NULL";

// The parameters of the two prepared calls, each found by its marker's name.
CallParameters ParametersOf(SqlStatement& customerCall, SqlStatement& vehicleCall);

}  // namespace velkaro
