/*
 * Sets parameters of a prepared procedure call, executes it on a real server and compares the row
 * the procedure stored with what the parameters themselves read back. The fixture gives each of
 * its tests a database object, a session and a statement of its own; the last test builds the same
 * by hand for further types. Conversion happens in the setters, so a value that does not fit is
 * rejected before anything is executed.
 */
#include <gtest/gtest.h>

#include "base/failure.h"
#include "tests/database/session_fixture.h"

namespace velkaro {
namespace {

using test::Row;

// A procedure of every parameter type the session converts to, recording
// what it received.
class ParameterValues : public ::testing::Test {
protected:
    void SetUp() override {
        db_.Execute(
            "CREATE TABLE SEEN (S SMALLINT, I INTEGER, B BIGINT, V VARCHAR(5), C CHAR(5), D DATE, T TIMESTAMP, "
            "N NUMERIC(9,2))");
        db_.Execute(
            "CREATE PROCEDURE REC (S SMALLINT, I INTEGER, B BIGINT, V VARCHAR(5), C CHAR(5), D DATE, T TIMESTAMP, "
            "N NUMERIC(9,2)) AS BEGIN INSERT INTO SEEN VALUES (:S, :I, :B, :V, :C, :D, :T, :N); END");
        // Opened only after the table and the procedure exist, since Prepare() below needs the
        // procedure to be there.
        session_.emplace(db_);
        session_->Bind(call_);
        call_.SetSql(u"EXECUTE PROCEDURE REC(:S,:I,:B,:V,:C,:D,:T,:N)");
        call_.Prepare();
    }
    // Indices follow the order in the call: 0 S, 1 I, 2 B, 3 V, 4 C, 5 D, 6 T, 7 N.
    SqlParam& P(std::size_t i) { return call_.Param(i); }
    std::vector<Row> Seen() {
        return db_.Query("SELECT S, I, B, V, C, CAST(D AS VARCHAR(10)), CAST(T AS VARCHAR(24)), N FROM SEEN");
    }
    // Returns a marker when nothing is thrown, so a value wrongly accepted shows up as a differing
    // text. Exceptions of other types pass through and fail the test.
    std::u16string RejectionOf(const std::function<void()>& set) {
        try {
            set();
        } catch (const ConversionFailure& f) {
            return f.Message();
        }
        return u"<accepted>";
    }

    // Every byte as sent, the five that Windows-1252 leaves undefined too.
    test::TestDatabase db_{"WIN1252"};
    // Optional because OpenSession connects in its constructor, which has to wait for SetUp().
    std::optional<test::OpenSession> session_;
    SqlStatement call_;
};

TEST_F(ParameterValues, NullAfterPrepareZeroAndEmptyTextAreValues) {
    // Nothing has been set yet, so this call sends eight nulls and stores the first row.
    call_.Execute();
    for (std::size_t i = 0; i < 8; ++i) EXPECT_TRUE(P(i).IsNull());
    EXPECT_EQ(P(0).AsInteger(), 0);
    EXPECT_EQ(P(3).AsText(), u"");
    P(0).SetInteger(0);
    P(1).SetInteger(0);
    P(3).SetText(u"");
    P(4).SetText(u"");
    // The four parameters not set since Prepare() are still null. The empty text in the CHAR(5)
    // column comes back padded to five blanks.
    call_.Execute();
    const std::optional<std::string> null;
    EXPECT_EQ(Seen(), (std::vector<Row>{{null, null, null, null, null, null, null, null},
                                        {"0", "0", null, "", "     ", null, null, null}}));
}

TEST_F(ParameterValues, TextIsTrimmedOnTheRightCutAndSentInWindows1252) {
    P(3).SetText(u"  ab \t\r");
    P(4).SetText(u"Müller-Lüdenscheidt");
    call_.Execute();
    EXPECT_EQ(P(3).AsText(), u"  ab");
    EXPECT_EQ(P(4).AsText(), u"Mülle");
    // Exactly five characters, so none is cut: € becomes 0x80, the two undefined bytes pass
    // unchanged, and U+0141, which Windows-1252 lacks, becomes a question mark.
    P(3).SetText(u"€\u0081\u009Dx\u0141");
    call_.Execute();
    const auto rows = Seen();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][3], "  ab");
    EXPECT_EQ(rows[0][4], "M\xFClle");
    EXPECT_EQ(rows[1][3], "\x80\x81\x9Dx?");
}

TEST_F(ParameterValues, DateTakesTheDayAndTimestampTheTime) {
    // Late in the evening, so a date rounded instead of cut would show the 25th.
    const LocalDateTime value{2019, 12, 24, 23, 59, 58, 999};
    P(5).SetDateTime(value);
    P(6).SetDateTime(value);
    call_.Execute();
    const auto rows = Seen();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][5], "2019-12-24");
    EXPECT_EQ(rows[0][6], "2019-12-24 23:59:58.9990");
}

TEST_F(ParameterValues, IntegersConvertToTheDeclaredType) {
    P(0).SetInteger(-32768);
    P(1).SetText(u" 42 ");
    P(2).SetInteger(2147483647);
    // Six characters as text, so VARCHAR(5) keeps "-1234": a number set on a text parameter is cut
    // like any text, not rejected.
    P(3).SetInteger(-12345);
    P(7).SetInteger(12);
    call_.Execute();
    EXPECT_EQ(P(1).AsInteger(), 42);
    EXPECT_EQ(P(3).AsText(), u"-1234");
    EXPECT_EQ(P(2).AsText(), u"2147483647");
    const auto rows = Seen();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Row{"-32768", "42", "2147483647", "-1234", std::nullopt, std::nullopt, std::nullopt, "12.00"}));
}

TEST_F(ParameterValues, AValueTheParameterCannotTakeFailsWhereItIsSet) {
    EXPECT_EQ(RejectionOf([&] { P(0).SetInteger(70000); }), u"'70000' ist kein gültiger Wert für Parameter S");
    EXPECT_EQ(RejectionOf([&] { P(1).SetText(u"zwölf"); }), u"'zwölf' ist kein gültiger Wert für Parameter I");
    EXPECT_EQ(RejectionOf([&] { P(5).SetInteger(1); }), u"'1' ist kein gültiger Wert für Parameter D");
    // The message shows the date day first and, at midnight, without a time.
    EXPECT_EQ(RejectionOf([&] {
                  P(1).SetDateTime({2019, 1, 2, 0, 0, 0, 0});
              }),
              u"'02.01.2019' ist kein gültiger Wert für Parameter I");
    // A rejected value leaves the parameter as it was.
    EXPECT_TRUE(P(0).IsNull());
}

// A database's procedure may declare types the test schema does not use.
TEST(OtherParameterTypes, FloatDoubleBooleanAndTimeTakeTheirValues) {
    test::TestDatabase db;
    db.Execute("CREATE TABLE SEEN2 (F FLOAT, DP DOUBLE PRECISION, BO BOOLEAN, TI TIME)");
    db.Execute(
        "CREATE PROCEDURE REC2 (F FLOAT, DP DOUBLE PRECISION, BO BOOLEAN, TI TIME) AS BEGIN "
        "INSERT INTO SEEN2 VALUES (:F, :DP, :BO, :TI); END");
    test::OpenSession session(db);
    SqlStatement call;
    session.Bind(call);
    // No Prepare() follows: Param() must work straight after SetSql().
    call.SetSql(u"EXECUTE PROCEDURE REC2(:F,:DP,:BO,:TI)");
    // Small enough for a FLOAT to hold exactly, so the cast back to INTEGER compares cleanly.
    call.Param(0).SetInteger(123456);
    call.Param(1).SetText(u" -42 ");
    // Any value but 0 is expected to count as true; 7 reads back as 1.
    call.Param(2).SetInteger(7);
    call.Param(3).SetDateTime({2024, 1, 15, 10, 30, 5, 123});
    call.Execute();
    EXPECT_EQ(call.Param(0).AsText(), u"123456");
    EXPECT_EQ(call.Param(1).AsInteger(), -42);
    EXPECT_EQ(call.Param(2).AsInteger(), 1);
    // The text leaves out the milliseconds, yet the server receives them, as the stored
    // 10:30:05.1230 shows.
    EXPECT_EQ(call.Param(3).AsText(), u"10:30:05");
    call.Param(2).SetText(u"0");
    // The other parameters keep their values between calls, so the second row differs in BO alone.
    call.Execute();
    EXPECT_EQ(
        db.Query("SELECT CAST(F AS INTEGER), CAST(DP AS INTEGER), BO, CAST(TI AS VARCHAR(13)) FROM SEEN2"),
        (std::vector<Row>{{"123456", "-42", "TRUE", "10:30:05.1230"}, {"123456", "-42", "FALSE", "10:30:05.1230"}}));
    EXPECT_THROW(call.Param(0).SetText(u"zwölf"), ConversionFailure);
    EXPECT_THROW(call.Param(2).SetDateTime({2024, 1, 15, 0, 0, 0, 0}), ConversionFailure);
    EXPECT_THROW(call.Param(3).SetInteger(1), ConversionFailure);
}

}  // namespace
}  // namespace velkaro
