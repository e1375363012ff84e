/*
 * Checks, without a server, the functions that judge and word a database failure. Two tables of
 * hand-built status vectors go through StatusIsDatabaseWide and StatusIsLockConflict, a third
 * feeds raw bytes to DecodeServerText, and the last tests compare the whole text
 * FormatFailureMessage builds from a code, a second number and a list of texts. Each table row is
 * named through SCOPED_TRACE, so a failing one can be told from the others.
 */
#include "database/database_error.h"

#include <gtest/gtest.h>

#include <vector>

namespace velkaro {
namespace {

// A status vector is a run of tagged items up to isc_arg_end, and only a value behind isc_arg_gds
// is an error code. A database-wide code counts wherever it stands, so an I/O error behind a
// procedure's isc_random text is still found, while the same code behind isc_arg_warning or
// isc_arg_number is not.
TEST(StatusIsDatabaseWide, AnyDatabaseWideCodeOfTheVectorButWarnings) {
    // The vectors hold only the addresses of these texts, cast to ISC_STATUS, so the arrays have
    // to outlive them.
    static char file[] = "/db/full.fdb";
    static char context[] = "At procedure 'INSERT_FZG'";
    const struct {
        const char* what;
        std::vector<ISC_STATUS> status;
        bool databaseWide;
    } cases[] = {
        {"disk full",
         {isc_arg_gds, isc_io_error, isc_arg_string, reinterpret_cast<ISC_STATUS>(file), isc_arg_gds, isc_io_write_err,
          isc_arg_unix, 28, isc_arg_end},
         true},
        {"lost connection",
         {isc_arg_gds, isc_network_error, isc_arg_string, reinterpret_cast<ISC_STATUS>(file), isc_arg_gds,
          isc_net_read_err, isc_arg_end},
         true},
        {"shut down", {isc_arg_gds, isc_shutdown, isc_arg_end}, true},
        {"invalid statement handle", {isc_arg_gds, isc_dsql_stmt_handle, isc_arg_end}, true},
        {"out of memory", {isc_arg_gds, isc_virmemexh, isc_arg_end}, true},
        {"wrapped in a procedure's context",
         {isc_arg_gds, isc_random, isc_arg_string, reinterpret_cast<ISC_STATUS>(context), isc_arg_gds, isc_io_error,
          isc_arg_end},
         true},
        {"constraint",
         {isc_arg_gds, isc_foreign_key, isc_arg_string, reinterpret_cast<ISC_STATUS>(context), isc_arg_end},
         false},
        {"procedure's exception",
         {isc_arg_gds, isc_except, isc_arg_number, 1, isc_arg_gds, isc_random, isc_arg_string,
          reinterpret_cast<ISC_STATUS>(context), isc_arg_end},
         false},
        {"lock conflict",
         {isc_arg_gds, isc_lock_conflict, isc_arg_gds, isc_concurrent_transaction, isc_arg_number, 7, isc_arg_end},
         false},
        {"conversion",
         {isc_arg_gds, isc_convert_error, isc_arg_string, reinterpret_cast<ISC_STATUS>(context), isc_arg_end},
         false},
        // A number argument that happens to equal a code is no code.
        {"number argument", {isc_arg_gds, isc_except, isc_arg_number, isc_io_error, isc_arg_end}, false},
        {"warning only", {isc_arg_gds, isc_foreign_key, isc_arg_warning, isc_io_error, isc_arg_end}, false},
        // A counted string takes two values: the code after it is found.
        {"after a counted string",
         {isc_arg_gds, isc_random, isc_arg_cstring, 4, reinterpret_cast<ISC_STATUS>(file), isc_arg_gds, isc_io_error,
          isc_arg_end},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only a pointer is passed, no length: each vector needs its isc_arg_end, or the walk
        // would run past its data.
        EXPECT_EQ(StatusIsDatabaseWide(c.status.data()), c.databaseWide);
        // The third constructor argument decides PoisonsSession(), so the verdict on the vector
        // becomes the verdict on the session.
        EXPECT_EQ(DatabaseError(u"x", 0, StatusIsDatabaseWide(c.status.data())).PoisonsSession(), c.databaseWide);
    }
}

// The row with the counted string shows why items can't all be read in pairs. After isc_random,
// pairs would be (cstring, 6), (address, isc_arg_gds), (isc_lock_conflict, end), and the conflict
// would be missed. Taking three values for the counted string puts the walk back on isc_arg_gds.
TEST(StatusIsLockConflict, ALockOrUpdateConflictOrDeadlockOfTheVectorButWarnings) {
    static char table[] = "KUNDEN";
    const struct {
        const char* what;
        std::vector<ISC_STATUS> status;
        bool lockConflict;
    } cases[] = {
        {"lock conflict",
         {isc_arg_gds, isc_lock_conflict, isc_arg_gds, isc_concurrent_transaction, isc_arg_number, 7, isc_arg_end},
         true},
        {"deadlock", {isc_arg_gds, isc_deadlock, isc_arg_end}, true},
        {"update conflict after another error",
         {isc_arg_gds, isc_random, isc_arg_string, reinterpret_cast<ISC_STATUS>(table), isc_arg_gds,
          isc_update_conflict, isc_arg_end},
         true},
        {"after a counted string",
         {isc_arg_gds, isc_random, isc_arg_cstring, 6, reinterpret_cast<ISC_STATUS>(table), isc_arg_gds,
          isc_lock_conflict, isc_arg_end},
         true},
        {"constraint", {isc_arg_gds, isc_foreign_key, isc_arg_end}, false},
        {"number argument", {isc_arg_gds, isc_except, isc_arg_number, isc_deadlock, isc_arg_end}, false},
        {"warning only", {isc_arg_gds, isc_foreign_key, isc_arg_warning, isc_lock_conflict, isc_arg_end}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StatusIsLockConflict(c.status.data()), c.lockConflict);
        // Holds for every row, the conflicts included: a lock conflict or deadlock must not be
        // taken for a failure of the whole database.
        EXPECT_EQ(StatusIsDatabaseWide(c.status.data()), false);
    }
}

// The server's texts in the connection's character set, or as UTF-8 cut
// inside a character when they do not fit it: each read in whole characters.
TEST(DecodeServerText, ReadsTheConnectionsBytesOrUtf8InWholeCharacters) {
    const struct {
        // Some literals are split because a hex escape takes in every hex digit after it: \xDC
        // followed directly by "be" would be read as one number. In the row ending in \xC3 the
        // lone lead byte is a cut character and is dropped, giving "Grö". In \xC3\x9C\xDC- the
        // broken sequence is not at the end, so all four bytes are read as Windows-1252.
        const char* bytes;
        std::u16string text;
    } cases[] = {
        {"Kunde abgelehnt", u"Kunde abgelehnt"},
        {"\xDC"
         "berl\xE4nge: Gr\xF6\xDF"
         "e",
         u"Überlänge: Größe"},
        {"\xC3\x9C"
         "berl\xC3\xA4nge",
         u"Überlänge"},
        {"Gr\xC3\xB6\xC3", u"Grö"},
        {"\xE2\x82\xAC \xE2\x82", u"€ "},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        // Not UTF-8 once the cut is dropped: the connection's bytes after all.
        {"\xC3\x9C\xDC-", u"Ãœ\u00DC-"},
        {"\x8A"
         "koda \x80",
         u"Škoda €"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(DecodeServerText(c.bytes), c.text);
    }
}

// With -803 the second number leaves no trace in the text; only the first is printed.
TEST(FormatFailureMessage, ListsEveryTextWithCrLfAndEndsWithAnEmptyLine) {
    EXPECT_EQ(FormatFailureMessage(335544665, -803,
                                   {u"violation of PRIMARY or UNIQUE KEY constraint \"PK\" on table \"T\"",
                                    u"Problematic key value is (\"ID\" = 1)"}),
              u"ISC ERROR CODE:335544665\r\n\r\nISC ERROR MESSAGE:\r\n"
              u"violation of PRIMARY or UNIQUE KEY constraint \"PK\" on table \"T\"\r\n"
              u"Problematic key value is (\"ID\" = 1)\r\n\r\n");
}

// The empty text at the end adds no line of its own: the result closes with one empty line, as it
// does for a list without empty texts.
TEST(FormatFailureMessage, DropsRepeatsAndAnEmptyFirstText) {
    EXPECT_EQ(FormatFailureMessage(-1, 0, {u"", u"a", u"a", u"b", u""}),
              u"ISC ERROR CODE:-1\r\n\r\nISC ERROR MESSAGE:\r\na\r\nb\r\n\r\n");
    // Without texts the closing empty line is missing too; the message ends after its heading.
    EXPECT_EQ(FormatFailureMessage(1, 0, {}), u"ISC ERROR CODE:1\r\n\r\nISC ERROR MESSAGE:\r\n");
}

TEST(FormatFailureMessage, ExceptionOfTheDatabaseIsItsMessageLineAlone) {
    // Four texts: number, name, message, where it was raised.
    EXPECT_EQ(FormatFailureMessage(335544517, -836,
                                   {u"exception 1", u"E_KUNDE", u"Kunde 42 abgelehnt", u"At procedure 'INSERT_KD'"}),
              u"Kunde 42 abgelehnt");
    // Two texts: the list has six lines, the last one empty; the sixth is taken.
    EXPECT_EQ(FormatFailureMessage(7, -836, {u"exception 1", u"E_X"}),
              u"ISC ERROR CODE:7\r\n\r\nISC ERROR MESSAGE:\r\nexception 1\r\nE_X\r\n\r\n");
    // One text: five lines, and the fifth is the empty end line.
    EXPECT_EQ(FormatFailureMessage(7, -836, {u"only"}), u"ISC ERROR CODE:7\r\n\r\nISC ERROR MESSAGE:\r\nonly\r\n\r\n");
    // No text gives three lines, so there is no sixth to take.
    EXPECT_EQ(FormatFailureMessage(7, -836, {}), u"ISC ERROR CODE:7\r\n\r\nISC ERROR MESSAGE:\r\n");
}

}  // namespace
}  // namespace velkaro
