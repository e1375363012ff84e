// Batches on the real server: more messages than the server's buffer holds
// run in parts, in order, with the outcomes one execution would give. Far
// beyond its buffer the server refuses a batch as too big; a little beyond
// it, it executes the messages that fit and reports no failure. Without
// batches (a Firebird 3 client or server) none is opened.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/call_batch.h"
#include "tests/database/session_fixture.h"

namespace velkaro {
namespace {

constexpr int kMessages = 600;

class CallBatchOnServer : public ::testing::Test {
protected:
    void SetUp() override {
        db_.Execute("CREATE TABLE SEEN (N INTEGER)");
        db_.Execute("CREATE EXCEPTION E_WIDE 'refused'");
        // Every 250th call from the 8th on is refused.
        db_.Execute(
            "CREATE PROCEDURE WIDE (T VARCHAR(32000), N INTEGER, T2 VARCHAR(32000), T3 VARCHAR(32000), T4 "
            "VARCHAR(32000)) AS BEGIN "
            "IF (MOD(N, 250) = 7) THEN EXCEPTION E_WIDE; INSERT INTO SEEN VALUES (:N); END");
        session_.emplace(db_);
        session_->Bind(call_);
        call_.SetSql(u"EXECUTE PROCEDURE WIDE(:T, :N, :T2, :T3, :T4)");
        call_.Prepare();
    }
    // Opened for one message a batch, so that the server's buffer is its
    // least: messages of 128 KB, 131 fit.
    std::unique_ptr<CallBatch> Open(AfterFailure afterFailure) {
        return CallBatch::Open(call_, session_->transaction, afterFailure, 1);
    }
    std::vector<std::string> Messages(const CallBatch& batch) {
        std::vector<std::string> messages;
        for (int n = 0; n < kMessages; ++n) {
            call_.Param(0).SetText(u"x");
            call_.Param(1).SetInteger(n);
            messages.push_back(batch.TakeMessage());
        }
        return messages;
    }
    std::vector<std::string> Seen() {
        session_->transaction.CommitRetaining();
        std::vector<std::string> seen;
        for (const test::Row& row : db_.Query("SELECT N FROM SEEN ORDER BY N")) seen.push_back(row.at(0).value());
        return seen;
    }

    // One byte a character: inputs as wide as the server takes.
    test::TestDatabase db_{"WIN1252"};
    std::optional<test::OpenSession> session_;
    SqlStatement call_;
};

TEST_F(CallBatchOnServer, MessagesBeyondTheServersBufferRunInPartsWithTheOutcomesOfOneExecution) {
    for (const AfterFailure afterFailure : {AfterFailure::Continue, AfterFailure::Stop}) {
        const bool goesOn = afterFailure == AfterFailure::Continue;
        SCOPED_TRACE(goesOn ? "going on after a failure" : "stopping at the first failure");
        session_->transaction.CommitRetaining();
        db_.Execute("DELETE FROM SEEN");
        std::unique_ptr<CallBatch> batch = Open(afterFailure);
        if (!test::BatchesAvailable()) {
            EXPECT_EQ(batch, nullptr);
            continue;
        }
        ASSERT_NE(batch, nullptr);
        // The server's buffer for this batch is 16 MiB at most.
        ASSERT_GT(kMessages * batch->MessageLength(), std::size_t{16} << 20);
        const std::vector<std::string> messages = Messages(*batch);
        for (const std::string& message : messages) batch->Add(message);
        const BatchOutcomes executed = batch->Execute();

        EXPECT_FALSE(executed.detailsLost);
        std::vector<std::string> expected;
        std::vector<int> failed;
        for (std::size_t n = 0; n < executed.outcomes.size(); ++n) {
            if (executed.outcomes[n]) {
                failed.push_back(static_cast<int>(n));
                EXPECT_NE(executed.outcomes[n]->Message().find(u"refused"), std::u16string::npos);
            } else {
                expected.push_back(std::to_string(n));
            }
        }
        EXPECT_EQ(executed.outcomes.size(), goesOn ? std::size_t{kMessages} : std::size_t{8});
        EXPECT_EQ(failed, goesOn ? (std::vector<int>{7, 257, 507}) : (std::vector<int>{7}));
        EXPECT_EQ(Seen(), expected);

        // The batch goes on working after the parts.
        batch->Add(messages[1]);
        EXPECT_EQ(batch->Execute().outcomes.size(), 1u);
    }
}

}  // namespace
}  // namespace velkaro
