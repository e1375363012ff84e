/*
 * Tests BuildColumnMap, which turns a header line into one column number per import field, and
 * CheckColumnMap, which refuses a map with a gap. The three header constants list the same
 * seventeen fields in the same order, so each must give the same map under its own vocabulary. The
 * other tests look up single fields, where 0 means that no column carries the name.
 */
#include "importfile/column_map.h"

#include <gtest/gtest.h>

#include <numeric>

#include "base/failure.h"
#include "tests/support/failure_matchers.h"

namespace velkaro {
namespace {

constexpr char16_t kInternalHeader[] =
    u"KDNR;NAME;ZUSATZNAME;STRASSE;PLZ;ORT;LAND;TELFA;TELPRIV;MOBILFA;MOBILPRIV;EMAILFA;FGSTNR;MODELLBEZ;"
    u"KMSTAND;AMTLKENNZ;EZULDAT";
constexpr char16_t kGermanHeader[] =
    u"Kundennr.;Name;Zusatzname;Strasse;PLZ Code;Ort;Land;Telefonnr. Firma;Telefonnr. privat;"
    u"Mobiltelefonnr. Firma;Mobiltelefonnr. privat;E-Mail Firma;Fahrgestellnummer;Modellbezeichnung;"
    u"KM-Stand;Amtl. Kennzeichen;Erstzulassung";
constexpr char16_t kEnglishHeader[] =
    u"Customer No.;Name;Additional Name;Street;Post Code;City;Country;Phone No. Company;Phone No. Private;"
    u"Mobile Phone No. Company;Mobile Phone No. Private;E-Mail Company;VIN;Model Description;Mileage;"
    u"License No.;Initial Registration";

// The headers above follow the order of the ImportField values, so the field with index i sits in
// column i + 1; counting starts at 1 because 0 means missing.
ColumnMap InOrder() {
    ColumnMap map{};
    std::iota(map.begin(), map.end(), 1);
    return map;
}

int Column(const ColumnMap& map, ImportField field) { return map[static_cast<std::size_t>(field)]; }

TEST(BuildColumnMap, EachVocabularyMatchesItsOwnHeaderInAnyCase) {
    EXPECT_EQ(BuildColumnMap(kInternalHeader, HeaderVocabulary::Internal), InOrder());
    EXPECT_EQ(BuildColumnMap(kGermanHeader, HeaderVocabulary::German), InOrder());
    EXPECT_EQ(BuildColumnMap(kEnglishHeader, HeaderVocabulary::English), InOrder());
    // Blanks or a tab around a name and a semicolon at the end must not disturb the match.
    EXPECT_EQ(BuildColumnMap(u" kdnr\t;Name;zusatzname;strasse;plz;ort;land;telfa;telpriv;mobilfa;mobilpriv;"
                             u"emailfa;fgstnr;modellbez;kmstand;amtlkennz;ezuldat;",
                             HeaderVocabulary::Internal),
              InOrder());
}

TEST(BuildColumnMap, NamesOfAnotherVocabularyCountOnlyWhereShared) {
    const ColumnMap map = BuildColumnMap(kGermanHeader, HeaderVocabulary::Internal);
    // "Kundennr." is not KDNR, whereas "Name" and "Strasse" equal the internal names once
    // upper-cased. The gaps left by the rest make CheckColumnMap throw.
    EXPECT_EQ(Column(map, ImportField::KDNR), 0);
    EXPECT_EQ(Column(map, ImportField::NAME), 2);
    EXPECT_EQ(Column(map, ImportField::STRASSE), 4);
    EXPECT_THROW(CheckColumnMap(map), Failure);
}

struct MatchCase {
    std::u16string header;
    HeaderVocabulary vocabulary;
    ImportField field;
    int column;
};

TEST(BuildColumnMap, MatchesExactlyAfterUpperCasingAToZ) {
    // Of two equal names the later column wins, so "KDNR;NAME;KDNR" gives 3. Quotes stay part of a
    // name, ß does not match SS, and two blanks do not match one. The three characters of a
    // byte-order mark read as Windows-1252 stick to the first name only: KDNR is lost in column 1
    // but found in column 2.
    const MatchCase cases[] = {
        {u";;KDNR", HeaderVocabulary::Internal, ImportField::KDNR, 3},
        {u"KDNR;NAME;KDNR", HeaderVocabulary::Internal, ImportField::KDNR, 3},
        {u"\"KDNR\"", HeaderVocabulary::Internal, ImportField::KDNR, 0},
        {u"Straße", HeaderVocabulary::German, ImportField::STRASSE, 0},
        {u"PLZ  Code", HeaderVocabulary::German, ImportField::PLZ, 0},
        {u"x;plz code", HeaderVocabulary::German, ImportField::PLZ, 2},
        {u"\xEF\xBB\xBFKDNR;NAME", HeaderVocabulary::Internal, ImportField::KDNR, 0},
        {u"\xEF\xBB\xBFNAME;KDNR", HeaderVocabulary::Internal, ImportField::KDNR, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.header.begin(), c.header.end()));
        EXPECT_EQ(Column(BuildColumnMap(c.header, c.vocabulary), c.field), c.column);
    }
}

TEST(CheckColumnMap, FailsWithTheFileMessageWhenAnyFieldIsMissing) {
    EXPECT_NO_THROW(CheckColumnMap(InOrder()));
    // The first 100 characters of the internal header end with the K of KMSTAND, so the last three
    // fields are missing.
    for (const std::u16string& header :
         {std::u16string(), std::u16string(u"   "), std::u16string(kInternalHeader).substr(0, 100)}) {
        EXPECT_THAT([&] { CheckColumnMap(BuildColumnMap(header, HeaderVocabulary::Internal)); },
                    test::ThrowsText(u"Fehler in der Importdatei!"));
    }
}

}  // namespace
}  // namespace velkaro
