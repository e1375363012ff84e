// Every text the program prints, in one place, so that no message is retyped.
#pragma once

#include <string_view>

namespace velkaro::messages {

// The version's one home is project() in CMakeLists.txt.
inline constexpr std::u16string_view kBanner = u"Velkaro Version " VELKARO_VERSION;
inline constexpr std::u16string_view kOpeningSettings = u"Ini oeffnen";
inline constexpr std::u16string_view kConnecting = u"Verbindung zu Interbase/Firebird herstellen.";
inline constexpr std::u16string_view kMarkingCustomers = u"Markierung der alten Kundendaten";
inline constexpr std::u16string_view kMarkingVehicles = u"Markierung der alten Fahrzeugdaten";
inline constexpr std::u16string_view kImportCustomer = u"Import Kunde:";
inline constexpr std::u16string_view kImportVehicle = u"Import Fahrzeug:";
// COMMIT=BATCH where the client library or the server has no batches.
inline constexpr std::u16string_view kNoBatches =
    u"Keine Stapelaufrufe möglich (Firebird 4 nötig): Aufrufe einzeln wie COMMIT=CLIENT";

// Fatal messages.
inline constexpr std::u16string_view kFileNotFound = u"Datei nicht gefunden";
inline constexpr std::u16string_view kFileAgeError = u"FileAgeError";
inline constexpr std::u16string_view kBadImportFile = u"Fehler in der Importdatei!";
inline constexpr std::u16string_view kInvalidFileName = u"Ungültiger Dateiname";
inline constexpr std::u16string_view kTooManyOpenFiles = u"Zu viele geöffnete Dateien";
inline constexpr std::u16string_view kAccessDenied = u"Dateizugriff verweigert";
inline constexpr std::u16string_view kAlreadyRunning = u"Import läuft bereits";
inline constexpr std::u16string_view kImportFileChanged = u"Importdatei während des Imports geändert";
inline constexpr std::u16string_view kImportFileNotRegular = u"Importdatei ist keine reguläre Datei";
// The row the import date goes into is missing.
inline constexpr std::u16string_view kNoSettingsRow =
    u"Zeile ID = 1 fehlt in der Tabelle EINSTELLUNGEN: das Importdatum kann nicht gespeichert werden";
inline constexpr std::u16string_view kOutOfMemory = u"Nicht genügend Arbeitsspeicher";
// After a failure while the commit of the import date was on its way.
inline constexpr std::u16string_view kImportDateMayBeStored = u"Das Importdatum ist möglicherweise gespeichert.";
// A thread refused: the limit of processes and threads of the user
// (ulimit -u, RLIMIT_NPROC) or of the service (TasksMax) is reached.
inline constexpr std::u16string_view kThreadRefused =
    u"Kein Thread möglich: Prozessgrenze erreicht (ulimit -u, TasksMax)";
// A thread refused because its stack no longer fits the address space
// (ulimit -v, LimitAS).
inline constexpr std::u16string_view kThreadNoMemory =
    u"Kein Thread möglich: nicht genügend Arbeitsspeicher (ulimit -v, LimitAS)";
// The client library could not be loaded for want of file descriptors.
inline constexpr std::u16string_view kClientLibraryNoDescriptors =
    u"Zu viele geöffnete Dateien: die Client-Bibliothek libfbclient kann nicht geladen werden";
// ... or for want of memory (ulimit -v, LimitAS).
inline constexpr std::u16string_view kClientLibraryNoMemory =
    u"Nicht genügend Arbeitsspeicher: die Client-Bibliothek libfbclient kann nicht geladen werden";

// Formats; %s and %d are filled by the Format* helpers below.
inline constexpr std::u16string_view kIoErrorFormat = u"E/A-Fehler %d";
// A settings file that is there but cannot be read, or not as text: its
// path and the cause (a file error's text, or one of the two below).
inline constexpr std::u16string_view kSettingsUnreadableFormat = u"Einstellungsdatei %s nicht lesbar: %s";
inline constexpr std::u16string_view kSettingsUtf16 = u"UTF-16 (gelesen werden UTF-8 und Windows-1252)";
inline constexpr std::u16string_view kSettingsNulBytes =
    u"Nullbytes, keine Textdatei (gelesen werden UTF-8 und Windows-1252)";
inline constexpr std::u16string_view kSettingsTooLarge = u"größer als 1 MiB";
inline constexpr std::u16string_view kNotAnIntegerFormat = u"'%s' ist kein gültiger Integerwert";
inline constexpr std::u16string_view kCustomerErrorFormat = u"Fehler in Kunde: %s Meldung: %s";
inline constexpr std::u16string_view kVehicleErrorFormat = u"Fehler in Fzg: %s Meldung: %s";
inline constexpr std::u16string_view kSummaryFormat = u"Kunde: %d Fahrzeuge: %d Fehler: %d";
inline constexpr std::u16string_view kStoppedBySignalFormat = u"Import abgebrochen durch Signal %s";
inline constexpr std::u16string_view kBadValueFormat = u"'%s' ist kein gültiger Wert für Parameter %s";
// A record error: a text with a character that would not be stored as
// itself; %s: the text, the character set that lacks it (Windows-1252 for a
// UTF-8 export's letters, the connection's or the procedure input's for the
// rest), the parameter.
inline constexpr std::u16string_view kUnrepresentableFormat =
    u"'%s' enthält Zeichen, die %s nicht kennt (Parameter %s)";
// DateiZeichensatz=AUTO and a valid UTF-8 export whose multi-byte
// characters are all of other scripts: as likely Windows-1252; %d the
// first line with one.
inline constexpr std::u16string_view kAmbiguousCharsetFormat =
    u"Zeichensatz der Importdatei nicht eindeutig (ab Zeile %d UTF-8 nur mit Zeichen fremder Schriften oder "
    u"Windows-1252): DateiZeichensatz=UTF-8 oder DateiZeichensatz=WINDOWS-1252 einstellen";
// An export whose lines after the header hold nothing: nothing is marked.
inline constexpr std::u16string_view kNoDataLine =
    u"Importdatei ohne Datenzeile (nur die Kopfzeile): nichts markiert, nichts importiert";
inline constexpr std::u16string_view kBadSettingFormat = u"Ungültiger Wert für %s: '%s'";
inline constexpr std::u16string_view kServerTimeoutFormat = u"Keine Antwort vom Datenbankserver seit %d Sekunden";
// Appended for a batch: of how many calls the silent one was made, each allowed TIMEOUT.
inline constexpr std::u16string_view kBatchTimeoutFormat = u" (Stapel von %d Aufrufen, je %d Sekunden)";
// Under -v, when attachments that earlier runs of this installation left
// on the server were ended before the marking; %d is their number.
inline constexpr std::u16string_view kEndedEarlierAttachmentsFormat =
    u"Verbindungen früherer Läufe dieser Installation beendet: %d";
// %s: the program's folder, then the reason (a file error text).
inline constexpr std::u16string_view kFolderNotLockableFormat = u"Programmordner %s nicht sperrbar: %s";
// %s: an instance's folder (its settings and lock), then the reason.
inline constexpr std::u16string_view kInstanceFolderNotLockableFormat = u"Ordner der Instanz %s nicht sperrbar: %s";
// --instance NAME: %s is the name as given.
inline constexpr std::u16string_view kBadInstanceFormat =
    u"Ungültiger Name der Instanz: '%s' (a-z, 0-9 und -, höchstens 32 Zeichen, nicht mit - beginnend)";
inline constexpr std::u16string_view kInstanceTwice = u"--instance mehr als einmal angegeben";

// velkaro --check: the preflight, which writes nothing anywhere.
inline constexpr std::u16string_view kCheckStart = u"Prüfung der Einrichtung (es wird nichts geschrieben)";
inline constexpr std::u16string_view kCheckSettingsFormat = u"Einstellungen: %s";
inline constexpr std::u16string_view kCheckValueFormat = u"  %s=%s";
// CHARSET without a value: the connection takes the one the database's fits.
inline constexpr std::u16string_view kCheckCharsetOfDatabase = u"(nicht gesetzt: nach dem Zeichensatz der Datenbank)";
inline constexpr std::u16string_view kCheckPasswordSet = u"  Passwort: gesetzt (ISC_PASSWORD)";
inline constexpr std::u16string_view kCheckPasswordMissing = u"  Passwort: nicht gesetzt (ISC_PASSWORD)";
inline constexpr std::u16string_view kCheckExportFormat = u"Importdatei: %s";
inline constexpr std::u16string_view kCheckSizeFormat = u"  Größe: %d Bytes";
inline constexpr std::u16string_view kCheckDateFormat = u"  Importdatum: %s";
inline constexpr std::u16string_view kCheckCharsetFormat = u"  Zeichensatz: %s";
inline constexpr std::u16string_view kCheckCharsetUtf8 = u"UTF-8";
inline constexpr std::u16string_view kCheckCharsetWindows1252 = u"Windows-1252";
// A run's -v line, as --check shows it among the database's findings.
inline constexpr std::u16string_view kCheckNoBatchesFormat = u"  %s";
// Which rule decided the export's character set; %d the line it decided from.
inline constexpr std::u16string_view kCheckCharsetBySetting = u"  entschieden durch: DateiZeichensatz";
inline constexpr std::u16string_view kCheckCharsetByMark = u"  entschieden durch: Byte-Order-Mark (AUTO)";
inline constexpr std::u16string_view kCheckCharsetNotUtf8Format =
    u"  entschieden durch: kein gültiges UTF-8 ab Zeile %d (AUTO)";
inline constexpr std::u16string_view kCheckCharsetNotUtf8 = u"  entschieden durch: kein gültiges UTF-8 (AUTO)";
inline constexpr std::u16string_view kCheckCharsetDealerLettersFormat =
    u"  entschieden durch: Umlaute und andere Buchstaben in UTF-8 ab Zeile %d (AUTO)";
inline constexpr std::u16string_view kCheckCharsetNeverTextFormat =
    u"  entschieden durch: Zeichen, die als UTF-8 kein Text wären, ab Zeile %d (AUTO)";
inline constexpr std::u16string_view kCheckCharsetAsciiOnly =
    u"  entschieden durch: nur ASCII, in beiden Zeichensätzen gleich (AUTO)";
inline constexpr std::u16string_view kCheckHeaderFormat = u"  Kopfzeile: DateiFormat=%s";
inline constexpr std::u16string_view kCheckColumnsFormat = u"  Spalten: %s";
// A field and its column, among the others of a list.
inline constexpr std::u16string_view kCheckColumnFormat = u"%s=%d";
inline constexpr std::u16string_view kCheckListSeparator = u", ";
inline constexpr std::u16string_view kCheckHeaderMissingFormat = u"In der Kopfzeile fehlen (DateiFormat=%s): %s";
inline constexpr std::u16string_view kCheckHeaderFitsFormat = u"  Die Kopfzeile passt zu DateiFormat=%s";
inline constexpr std::u16string_view kCheckHeaderQuoted =
    u"  Die Namen der Kopfzeile stehen in Anführungszeichen: sie gelten nur ohne";
inline constexpr std::u16string_view kCheckCountsFormat = u"Datenzeilen der Importdatei: %d, Kunden: %d, Fahrzeuge: %d";
inline constexpr std::u16string_view kCheckLineFormat = u"Zeile %d: %s";
inline constexpr std::u16string_view kCheckLineEndsRunFormat = u"%s (hier bricht der Import ab)";
inline constexpr std::u16string_view kCheckRefusedLinesFormat = u"Abgelehnte Zeilen: %d";
inline constexpr std::u16string_view kCheckNoCustomers =
    u"Keine Kunden in der Importdatei: der Import speichert kein Importdatum";
inline constexpr std::u16string_view kCheckLinesOnly =
    u"Datenzeilen der Importdatei: %d (ohne Datenbank nicht geprüft)";
// The server and the database path.
inline constexpr std::u16string_view kCheckDatabaseFormat = u"Datenbank: %s:%s";
inline constexpr std::u16string_view kCheckServerFormat = u"  Server: Firebird %s";
inline constexpr std::u16string_view kCheckWireEncryptedFormat = u"  Verschlüsselte Verbindung: %s";
inline constexpr std::u16string_view kCheckConnectionCharsetFormat =
    u"  Zeichensatz der Verbindung: %s, der Datenbank: %s";
inline constexpr std::u16string_view kCheckTableFoundFormat = u"  Tabelle %s mit %s: vorhanden";
inline constexpr std::u16string_view kCheckTableMissingFormat = u"Tabelle %s fehlt";
inline constexpr std::u16string_view kCheckColumnMissingFormat = u"Spalte %s fehlt in der Tabelle %s";
inline constexpr std::u16string_view kCheckSettingsRowFormat =
    u"  EINSTELLUNGEN, Zeile ID = 1: vorhanden, LASTIMPORT %s";
// A LASTIMPORT that holds no date.
inline constexpr std::u16string_view kCheckEmptyValue = u"leer";
inline constexpr std::u16string_view kCheckYes = u"ja";
inline constexpr std::u16string_view kCheckNo = u"nein";
inline constexpr std::u16string_view kCheckProcedureMissingFormat = u"Prozedur %s fehlt";
inline constexpr std::u16string_view kCheckProcedureInputsFormat =
    u"Prozedur %s hat %d Eingabeparameter, velkaro sendet %d";
inline constexpr std::u16string_view kCheckProcedureFoundFormat = u"  Prozedur %s: %d Eingabeparameter";
inline constexpr std::u16string_view kCheckProcedureRequiredInputsFormat =
    u"Prozedur %s hat %d Eingabeparameter ohne Vorgabewert, velkaro sendet %d";
// The inputs the call leaves to their defaults: %d sent, %d and %s the others.
inline constexpr std::u16string_view kCheckProcedureDefaultedFormat =
    u"  Prozedur %s: %d Eingabeparameter, dazu %d mit Vorgabewert, die velkaro nicht sendet: %s";
// Another attachment holds the row that each run locks first.
inline constexpr std::u16string_view kCheckSettingsRowLockedFormat =
    u"EINSTELLUNGEN, Zeile ID = 1 ist von einer anderen Verbindung gesperrt (ein laufender Import oder eine "
    u"nicht abgeschlossene Änderung): jeder Import endet mit 'Import läuft bereits'\n%s";
inline constexpr std::u16string_view kCheckPreparedFormat = u"  vorbereitet: %s";
inline constexpr std::u16string_view kCheckPreparedCallFormat = u"  vorbereitet: %s\n    Eingaben: %s";
inline constexpr std::u16string_view kCheckNotPreparedFormat = u"Anweisung nicht vorbereitbar: %s\n%s";
inline constexpr std::u16string_view kCheckLookRefusedFormat = u"Abfrage verweigert: %s\n%s";
inline constexpr std::u16string_view kCheckProblemFormat = u"FEHLER: %s";
// What the run turns into something else without a word: no failure of the
// check. %s the note, %d how many lines, %s the first of them.
inline constexpr std::u16string_view kCheckNoteFormat = u"HINWEIS: %s: %d Zeile(n), zuerst Zeile %s";
inline constexpr std::u16string_view kNoteDateOfToday =
    u"EZULDAT leer oder kein Datum, gespeichert wird das heutige Datum";
inline constexpr std::u16string_view kNoteSkippedLine = u"Kundennummer nicht lesbar, die Zeile wird übergangen";
inline constexpr std::u16string_view kNoteSharedVehicleKey =
    u"Fahrgestellnummer mit dem Fahrzeugschlüssel (FZID) einer anderen desselben Kunden";
inline constexpr std::u16string_view kNoteControlLetters =
    u"Buchstaben wie Š, € und „ “, die die ISO8859_1-Datenbank als Steuerzeichen speichert "
    u"(nur Windows-1252-Leser sehen sie richtig)";
inline constexpr std::u16string_view kNoteLoneCr =
    u"CR ohne LF: kein Zeilenende, es wird entfernt und die Zeile läuft weiter";
inline constexpr std::u16string_view kNoteUnendedLastLine =
    u"letzte Zeile ohne Zeilenende: wird importiert, die Datei kann abgeschnitten sein";
inline constexpr std::u16string_view kCheckPassed =
    u"Prüfung bestanden: ein Import würde durchlaufen und sein Datum speichern";
inline constexpr std::u16string_view kCheckFailedFormat = u"Prüfung nicht bestanden: %d Fehler";
// The verdict when the run would refuse lines before their calls.
inline constexpr std::u16string_view kCheckFailedRefusalsFormat =
    u"Prüfung nicht bestanden: %d Fehler; der Import lehnt %d Zeile(n) vor dem Aufruf ab und speichert kein "
    u"Importdatum";

// --lastimport's lines, in ASCII: the verdict first, then its detail.
// --database-host's answer where the settings name no server.
inline constexpr std::u16string_view kLocalHost = u"localhost";

inline constexpr std::u16string_view kPluginUnknownFormat = u"VELKARO UNKNOWN - %s";
inline constexpr std::u16string_view kPluginVerdictFormat = u"VELKARO %s - last import %d h ago | age=%ds;%d;%d;0";
inline constexpr std::u16string_view kPluginOk = u"OK";
inline constexpr std::u16string_view kPluginWarning = u"WARNING";
inline constexpr std::u16string_view kPluginCritical = u"CRITICAL";
inline constexpr std::u16string_view kPluginNeverStored = u"VELKARO CRITICAL - no import stored yet";
inline constexpr std::u16string_view kPluginInTheFuture = u"the last import lies in the future";
inline constexpr std::u16string_view kPluginNoSettingsRow = u"no row ID = 1 in EINSTELLUNGEN";
inline constexpr std::u16string_view kPluginStoppedFormat = u"stopped by %s";
inline constexpr std::u16string_view kPluginNoAnswerFormat = u"no answer from the database server within %d s";
inline constexpr std::u16string_view kPluginUnknownArgumentFormat = u"unknown argument %s";
inline constexpr std::u16string_view kPluginNeedsValueFormat = u"%s needs a value";
inline constexpr std::u16string_view kPluginNotWholeNumberFormat = u"%s takes a whole number, not '%s'";
inline constexpr std::u16string_view kPluginWarningAboveCritical = u"the warning limit -w is above the critical one -c";

// velkaro --lastimport -h, in ASCII: monitoring systems show it as it is.
inline constexpr std::u16string_view kLastImportUsage =
    u"Usage: velkaro --lastimport [-w HOURS] [-c HOURS] [-t SECONDS] [-h] [-V]\n"
    u"The age of EINSTELLUNGEN.LASTIMPORT as a monitoring plugin reports it:\n"
    u"0 OK, 1 WARNING (older than -w, default 26 hours), 2 CRITICAL (older\n"
    u"than -c, default 50 hours, or never stored), 3 UNKNOWN (a bad argument,\n"
    u"no settings, no answer within -t seconds, default 10, a date in the future).\n"
    u"Server and database from the settings beside the program; the user from\n"
    u"ISC_USER (default SYSDBA; SELECT on EINSTELLUNGEN is enough), its password\n"
    u"from ISC_PASSWORD. More: man velkaro";

// The settings file's path where it is no text.
inline constexpr std::u16string_view kUnreadablePath = u"?";
// --help; %s is the settings file's path.
inline constexpr std::u16string_view kUsageFormat =
    u"Aufruf: velkaro [-v]\n"
    u"       velkaro --check\n"
    u"       velkaro --lastimport [-w STUNDEN] [-c STUNDEN] [-t SEKUNDEN] [-h | -V]\n"
    u"       velkaro --database-host\n"
    u"       velkaro --help | --version\n"
    u"Lädt Kunden- und Fahrzeugdaten aus einer Exportdatei über die Prozeduren\n"
    u"INSERT_KD und INSERT_FZG in eine Firebird-Datenbank.\n"
    u"  -v, -V     Fortschrittsmeldungen ausgeben\n"
    u"  --check    Einrichtung prüfen, ohne etwas zu schreiben: Einstellungen,\n"
    u"             Importdatei, Datenbank; Exit-Code 0, wenn ein Import gelingen würde\n"
    u"  --lastimport\n"
    u"             Alter des letzten Imports für die Überwachung (--lastimport -h)\n"
    u"  --database-host\n"
    u"             den Datenbankserver der Einstellungen ausgeben (für velkaro.service)\n"
    u"  --instance NAME\n"
    u"             in jedem Modus: einer von mehreren Importen dieses Rechners,\n"
    u"             Einstellungen im Ordner NAME neben den Einstellungen, eigene Sperre\n"
    u"  --help     diese Hilfe\n"
    u"  --version  die Version\n"
    u"Einstellungen: %s\n"
    u"Passwort des Benutzers SYSDBA: Umgebungsvariable ISC_PASSWORD\n"
    u"Datumsformat der Exportdatei: LC_TIME, z. B. LC_TIME=de_DE.UTF-8\n"
    u"Mehr: man velkaro";

// Database session texts, as the client layer words them. A database
// failure's message begins with these two lines (and an empty one between).
inline constexpr std::u16string_view kIscErrorCode = u"ISC ERROR CODE:";
inline constexpr std::u16string_view kIscErrorMessage = u"ISC ERROR MESSAGE:";
inline constexpr std::u16string_view kInvalidConnectionPath = u"Invalid connection path";
inline constexpr std::u16string_view kDpbTooLong = u"Invalid DPB: Contents over 255 characters";
inline constexpr std::u16string_view kBlankSql = u"Blank SQL statement not allowed";
inline constexpr std::u16string_view kParameterMissingFormat = u"Parameter %s does not exist";
inline constexpr std::u16string_view kClientLibraryMissing =
    u"Unable to load client library: libfbclient.so.2 or libfbclient.so";

}  // namespace velkaro::messages
