// The yardstick for COMMIT=BATCH: the same import as baseline_client.c made
// with batches of the object interface, in groups of up to 4,096 lines. In
// each group the customers go first, in rounds (the first line of every
// customer's run of lines, then the next line of each refused one, and so
// on), then every vehicle of the group, then one commit retaining. It keeps
// no order between customers and prints no refusal: it is the floor of what
// batches cost, not a product.
//   reference_batch_client ATTACH-STRING IMPORT-FILE   (password in ISC_PASSWORD)
#include <firebird/Interface.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "sample_line.h"

namespace {

using namespace Firebird;

// Counts only lines with a customer number. A group can end in the middle of a customer's lines;
// lastAccepted carries the state across.
constexpr std::size_t kGroupLines = 4096;

IMaster* master = fb_get_master_interface();

// Leaves through exit, so objects on the stack are not destroyed and open database objects are not
// released here.
[[noreturn]] void Fail(const char* what, IStatus* status) {
    char text[512];
    master->getUtilInterface()->formatStatus(text, sizeof text, status);
    std::fprintf(stderr, "%s failed: %s\n", what, text);
    std::exit(1);
}

// A statement's input message with text as VARCHAR, every input nullable.
class Message {
public:
    // Starts from the statement's own metadata and changes only the types. Offsets and lengths are
    // read from the rebuilt metadata, because turning CHAR into VARCHAR shifts the fields behind
    // it.
    Message(ThrowStatusWrapper& status, IStatement* statement) {
        IMessageMetadata* declared = statement->getInputMetadata(&status);
        IMetadataBuilder* builder = declared->getBuilder(&status);
        const unsigned count = declared->getCount(&status);
        for (unsigned i = 0; i < count; ++i) {
            unsigned type = declared->getType(&status, i) & ~1u;
            if (type == SQL_TEXT) type = SQL_VARYING;
            builder->setType(&status, i, type | 1u);
        }
        declared->release();
        metadata_ = builder->getMetadata(&status);
        builder->release();
        // The client library copies each message at its aligned length.
        buffer_.assign(metadata_->getAlignedLength(&status), '\0');
        for (unsigned i = 0; i < count; ++i) {
            offsets_.push_back(metadata_->getOffset(&status, i));
            lengths_.push_back(metadata_->getLength(&status, i));
        }
    }
    ~Message() { metadata_->release(); }
    // A copy would release the same metadata twice.
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    IMessageMetadata* Metadata() const { return metadata_; }
    const std::string& Buffer() const { return buffer_; }
    void SetInt(unsigned i, long value) {
        const ISC_LONG v = static_cast<ISC_LONG>(value);
        std::memcpy(&buffer_[offsets_[i]], &v, sizeof v);
    }
    void SetDate(unsigned i, ISC_DATE value) { std::memcpy(&buffer_[offsets_[i]], &value, sizeof value); }
    // Writes a two-byte length and then the characters, cut to the declared length. Bytes left
    // over from a longer earlier text lie behind that length and are not read.
    void SetText(unsigned i, const char* text) {
        const unsigned short n = static_cast<unsigned short>(std::min<std::size_t>(std::strlen(text), lengths_[i]));
        std::memcpy(&buffer_[offsets_[i]], &n, sizeof n);
        std::memcpy(&buffer_[offsets_[i] + 2], text, n);
    }

private:
    IMessageMetadata* metadata_ = nullptr;
    std::string buffer_;
    std::vector<unsigned> offsets_;
    std::vector<unsigned> lengths_;
};

// Holds copies of the finished messages, since the file buffer and both Message objects are
// overwritten by the next line.
struct Line {
    long id = 0;
    std::string customer;  // the message, empty where no call is due
    std::string vehicle;   // empty without a vehicle
};

// Runs the messages as one batch; true for each accepted call.
std::vector<bool> RunBatch(ThrowStatusWrapper& status, IStatement* statement, Message& message,
                           ITransaction* transaction, const std::vector<const std::string*>& messages) {
    std::vector<bool> accepted(messages.size(), true);
    // Reached by a group without vehicles and by an empty last group; no batch is created then.
    if (messages.empty()) return accepted;
    IXpbBuilder* parameters = master->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::BATCH, nullptr, 0);
    // Lets the batch run on after a failed message. Without it the execution would stop there, and
    // the messages behind it would keep their initial true though they never ran.
    parameters->insertInt(&status, IBatch::TAG_MULTIERROR, 1);
    // Twice the size of all messages, but at least 16 MB. In a full group of 4,096 the minimum
    // holds up to messages of 2,048 bytes: 2 * 2,048 * 4,096 is exactly 16 MB.
    parameters->insertInt(
        &status, IBatch::TAG_BUFFER_BYTES_SIZE,
        static_cast<int>(std::max<std::size_t>(std::size_t{16} << 20, 2 * message.Buffer().size() * messages.size())));
    IBatch* batch = statement->createBatch(&status, message.Metadata(), parameters->getBufferLength(&status),
                                           parameters->getBuffer(&status));
    parameters->dispose();
    for (const std::string* m : messages) batch->add(&status, 1, m->data());
    IBatchCompletionState* state = batch->execute(&status, transaction);
    const unsigned size = state->getSize(&status);
    // Only EXECUTE_FAILED means refused; other states are update counts or success without a
    // count.
    for (unsigned i = 0; i < size && i < messages.size(); ++i)
        accepted[i] = state->getState(&status, i) != IBatchCompletionState::EXECUTE_FAILED;
    state->dispose();
    batch->close(&status);
    return accepted;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const char* password = std::getenv("ISC_PASSWORD");
    // Turns a failed call into an FbException, so the calls below need no check of their own and
    // end in the one catch.
    ThrowStatusWrapper status(master->getStatus());
    try {
        IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&status, isc_dpb_password, password != nullptr ? password : "");
        dpb->insertString(&status, isc_dpb_lc_ctype, "ISO8859_1");
        IAttachment* attachment = master->getDispatcher()->attachDatabase(
            &status, argv[1], dpb->getBufferLength(&status), dpb->getBuffer(&status));
        dpb->dispose();
        static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                            isc_tpb_rec_version, isc_tpb_nowait};
        ITransaction* transaction = attachment->startTransaction(&status, sizeof tpb, tpb);
        for (const char* mark : {"UPDATE KUNDEN set INAS400='N'", "UPDATE FZG set INAS400='N'"}) {
            attachment->execute(&status, transaction, 0, mark, 3, nullptr, nullptr, nullptr, nullptr);
            transaction->commitRetaining(&status);
        }
        IStatement* kd = attachment->prepare(
            &status, transaction, 0,
            "EXECUTE PROCEDURE INSERT_KD(?,?,?,?,?,?,?,1,1,NULL,?,?,NULL,NULL,NULL,NULL,?,NULL,NULL,NULL,NULL,NULL,"
            "NULL,NULL,NULL,NULL,NULL,NULL,NULL,?,NULL,NULL)",
            3, 0);
        IStatement* fzg = attachment->prepare(
            &status, transaction, 0,
            "EXECUTE PROCEDURE INSERT_FZG(?,?,?,?,NULL,NULL,?,NULL,?,?,NULL,NULL,NULL,NULL,NULL,?,NULL,NULL,NULL)", 3,
            0);
        Message kdMessage(status, kd);
        Message fzgMessage(status, fzg);

        FILE* in = std::fopen(argv[2], "rb");
        if (in == nullptr) return 1;
        static char text[1 << 16];
        if (std::fgets(text, sizeof text, in) == nullptr) return 1;
        long refused = 0, customers = 0;
        // Zero can stand for none, because lines with the number 0 never enter a group.
        long lastAccepted = 0;  // a run that goes on from the last group makes no call
        std::vector<Line> group;
        // Runs whenever the group is full and once more after the last line. Customers must be
        // finished before the vehicles are sent.
        const auto runGroup = [&] {
            // Each run of lines of one customer, retried on its next line
            // while refused.
            std::vector<std::size_t> pending;
            // Collects the first line of each run. Numbers 7, 7, 8 give the indexes 0 and 2, or
            // only 2 if 7 was the customer accepted at the end of the last group.
            for (std::size_t i = 0; i < group.size(); ++i)
                if (i == 0 ? group[i].id != lastAccepted : group[i].id != group[i - 1].id) pending.push_back(i);
            while (!pending.empty()) {
                std::vector<const std::string*> messages;
                // The pointers stay valid because the group is not changed until it is cleared at
                // the end.
                for (const std::size_t i : pending) messages.push_back(&group[i].customer);
                const std::vector<bool> accepted = RunBatch(status, kd, kdMessage, transaction, messages);
                std::vector<std::size_t> next;
                for (std::size_t k = 0; k < pending.size(); ++k) {
                    const std::size_t i = pending[k];
                    if (accepted[k]) {
                        ++customers;
                        std::size_t end = i;
                        while (end < group.size() && group[end].id == group[i].id) ++end;
                        // The run reaches the end of the group and may go on in the next one,
                        // which then must not call again for this customer.
                        if (end == group.size()) lastAccepted = group[i].id;
                    } else {
                        // Counts attempts, not customers: one accepted on its second line still
                        // leaves a refusal behind and so prevents the LASTIMPORT update.
                        ++refused;
                        if (i + 1 < group.size() && group[i + 1].id == group[i].id) next.push_back(i + 1);
                    }
                }
                // Each index only moves forward within its run, so the rounds end at the latest
                // when the longest run is used up.
                pending.swap(next);
            }
            std::vector<const std::string*> vehicles;
            for (const Line& line : group)
                if (!line.vehicle.empty()) vehicles.push_back(&line.vehicle);
            // Vehicles go out even if their customer was refused on every line, as in the plain
            // client.
            for (const bool ok : RunBatch(status, fzg, fzgMessage, transaction, vehicles)) refused += ok ? 0 : 1;
            transaction->commitRetaining(&status);
            group.clear();
        };
        while (std::fgets(text, sizeof text, in) != nullptr) {
            const char* f[kSampleFields];
            sample_split(text, f);
            Line line;
            line.id = std::atol(f[0]);
            if (line.id == 0) continue;
            SampleCustomer c;
            sample_customer(f, &c);
            kdMessage.SetInt(0, c.id);
            for (unsigned i = 0; i < kCustomerTexts; ++i) kdMessage.SetText(i + 1, c.text[i]);
            line.customer = kdMessage.Buffer();
            SampleVehicle v;
            if (sample_vehicle(f, &v)) {
                fzgMessage.SetInt(0, v.id);
                fzgMessage.SetInt(1, v.fzid);
                fzgMessage.SetText(2, v.part1);
                fzgMessage.SetText(3, v.part2);
                fzgMessage.SetText(4, v.model);
                fzgMessage.SetDate(5, v.date);
                fzgMessage.SetInt(6, v.km);
                fzgMessage.SetText(7, v.plate);
                line.vehicle = fzgMessage.Buffer();
            }
            group.push_back(std::move(line));
            if (group.size() == kGroupLines) runGroup();
        }
        // Sends the rest that did not fill a group. With nothing left it only commits.
        runGroup();
        std::fclose(in);
        if (customers > 0 && refused == 0) {
            // The same update with a literal of the client's local time.
            const std::time_t secs = std::time(nullptr);
            std::tm local{};
            localtime_r(&secs, &local);
            // With a four-digit year the statement takes 68 characters and its terminator.
            char update[96];
            std::strftime(update, sizeof update, "UPDATE EINSTELLUNGEN SET LASTIMPORT='%Y-%m-%d %H:%M:%S' WHERE ID=1",
                          &local);
            attachment->execute(&status, transaction, 0, update, 3, nullptr, nullptr, nullptr, nullptr);
        }
        transaction->commit(&status);
        kd->free(&status);
        fzg->free(&status);
        attachment->detach(&status);
    } catch (const FbException& e) {
        // Groups committed before the error stay in the database; the work since then is lost with
        // the connection.
        Fail("the import", e.getStatus());
    }
    return 0;
}
