#include "database/database_error.h"

#include <gtest/gtest.h>

namespace velkaro {
namespace {

TEST(FormatFailureMessage, ListsEveryTextWithCrLfAndEndsWithAnEmptyLine) {
    EXPECT_EQ(FormatFailureMessage(335544665, -803,
                                   {u"violation of PRIMARY or UNIQUE KEY constraint \"PK\" on table \"T\"",
                                    u"Problematic key value is (\"ID\" = 1)"}),
              u"ISC ERROR CODE:335544665\r\n\r\nISC ERROR MESSAGE:\r\n"
              u"violation of PRIMARY or UNIQUE KEY constraint \"PK\" on table \"T\"\r\n"
              u"Problematic key value is (\"ID\" = 1)\r\n\r\n");
}

TEST(FormatFailureMessage, DropsRepeatsAndAnEmptyFirstText) {
    EXPECT_EQ(FormatFailureMessage(-1, 0, {u"", u"a", u"a", u"b", u""}),
              u"ISC ERROR CODE:-1\r\n\r\nISC ERROR MESSAGE:\r\na\r\nb\r\n\r\n");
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
    EXPECT_EQ(FormatFailureMessage(7, -836, {u"only"}),
              u"ISC ERROR CODE:7\r\n\r\nISC ERROR MESSAGE:\r\nonly\r\n\r\n");
    EXPECT_EQ(FormatFailureMessage(7, -836, {}), u"ISC ERROR CODE:7\r\n\r\nISC ERROR MESSAGE:\r\n");
}

}  // namespace
}  // namespace velkaro
