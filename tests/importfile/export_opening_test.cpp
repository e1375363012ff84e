/*
 * Runs OpenExport on small files in a temporary folder and compares, case by case, the steps it
 * reported, the failure it threw and whether a column map came out. RecordedSteps plays the
 * caller: each callback appends a word to seen, and its answer to Mapped decides whether the
 * opening goes on. After a complete opening the test reads one more line, to see where the reader
 * was left and how much of the line it keeps.
 */
#include "importfile/export_opening.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/failure.h"
#include "base/messages.h"
#include "tests/support/temp_dir.h"

namespace velkaro {
namespace {

// Seventeen names, while the data line in the test has nineteen fields: extra and more lie beyond
// the last mapped column and must be missing from what the reader hands out.
constexpr char kHeader[] =
    "KDNR;NAME;ZUSATZNAME;STRASSE;PLZ;ORT;LAND;TELFA;TELPRIV;MOBILFA;MOBILPRIV;EMAILFA;FGSTNR;MODELLBEZ;"
    "KMSTAND;AMTLKENNZ;EZULDAT";

// Records the steps it sees; refuses a map that lacks a field where told.
class RecordedSteps : public ExportOpeningSteps {
public:
    explicit RecordedSteps(bool refuseIncomplete) : refuseIncomplete_(refuseIncomplete) {}
    void Dated(const struct stat&, const ImportFileDate&) override { seen.emplace_back("dated"); }
    void CharsetDecided(ExportCharset, const CharsetDecision&) override { seen.emplace_back("charset"); }
    bool Mapped(std::u16string_view header, const ColumnMap& map) override {
        seen.emplace_back("mapped");
        if (refuseIncomplete_) {
            for (const int column : map) {
                // A column of 0 stands for a field the header does not name. Returning false stops
                // the opening without an exception, so the test expects no columns and an empty
                // failure text; the base class's answer to the same header ends in a Failure
                // instead.
                if (column == 0) return false;
            }
            return true;
        }
        return ExportOpeningSteps::Mapped(header, map);
    }
    std::vector<std::string> seen;

private:
    bool refuseIncomplete_;
};

// Each step in the run's order, and where each kind of export stops.
TEST(OpenExport, StepsInOrderAndWhereAnExportStops) {
    const test::TempDir dir;
    const std::string full = std::string(kHeader) + "\r\n";
    const std::string line = "4711;Muster;;Weg 1;12345;Ort;D;;;;;;;;;;;extra;more\r\n";
    struct Case {
        const char* name;
        std::string bytes;  // no file where empty
        bool refuseIncomplete;
        std::vector<std::string> seen;
        bool columns;
        std::u16string failure;  // empty: opened
    };
    const Case cases[] = {
        {"an export with data", full + line, false, {"dated", "charset", "mapped"}, true, u""},
        {"no file", "", false, {}, false, std::u16string(messages::kFileNotFound)},
        {"the header alone", full, false, {"dated", "charset", "mapped"}, false, std::u16string(messages::kNoDataLine)},
        {"a header without EZULDAT, the caller refusing it",
         "KDNR;NAME\r\n" + line,
         true,
         {"dated", "charset", "mapped"},
         false,
         u""},
        {"a header without EZULDAT, refused by default",
         "KDNR;NAME\r\n" + line,
         false,
         {"dated", "charset", "mapped"},
         false,
         u"?"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "export" + std::to_string(++n) + ".csv";
        // A case without bytes gets a path at which nothing was written.
        const std::string path = c.bytes.empty() ? dir.File(name) : dir.Write(name, c.bytes);
        ImportFileReader reader;
        RecordedSteps steps(c.refuseIncomplete);
        std::optional<OpenedExport> opened;
        std::u16string failure;
        try {
            opened = OpenExport(reader, DecodeUtf8OrWindows1252(path), ExportCharset::Auto, HeaderVocabulary::Internal,
                                steps);
        } catch (const Failure& f) {
            failure = f.Message();
        }
        EXPECT_EQ(steps.seen, c.seen);
        // The question mark accepts whatever text the default refusal carries, as long as there is
        // one.
        if (c.failure == u"?") {
            EXPECT_FALSE(failure.empty());
        } else {
            EXPECT_EQ(failure, c.failure);
        }
        // Covers both ways of ending without columns: a throw leaves opened empty, a refusal by
        // the caller returns normally.
        EXPECT_EQ(opened && opened->columns, c.columns);
        if (opened && opened->columns) {
            // Positioned at the first data line, which keeps the mapped columns only.
            EXPECT_EQ(reader.ReadLine(), u"4711;Muster;;Weg 1;12345;Ort;D;;;;;;;;;;;");
        }
        reader.Close();
    }
}

}  // namespace
}  // namespace velkaro
