/*
 * Holds the header names in three parallel tables and hands out the one for a vocabulary. The same
 * position in each table means the same field, so the index of a match in BuildColumnMap is
 * already the field's index in the column map.
 */
#include "importfile/import_field.h"

namespace velkaro {
namespace {

using Names = std::array<std::u16string_view, kImportFieldCount>;

// The order must follow ImportField. An entry left out would still compile: the names after it
// would move up one field and the last would be an empty view.
constexpr Names kInternal = {u"KDNR",   u"NAME",      u"ZUSATZNAME", u"STRASSE",   u"PLZ",       u"ORT",
                             u"LAND",   u"TELFA",     u"TELPRIV",    u"MOBILFA",   u"MOBILPRIV", u"EMAILFA",
                             u"FGSTNR", u"MODELLBEZ", u"KMSTAND",    u"AMTLKENNZ", u"EZULDAT"};

// NAME, ZUSATZNAME, STRASSE, ORT and LAND are spelled as in the internal table, so a header read
// with the wrong one of the two still matches in part; CheckColumnMap then fails on the remaining
// fields.
constexpr Names kGerman = {u"KUNDENNR.",
                           u"NAME",
                           u"ZUSATZNAME",
                           u"STRASSE",
                           u"PLZ CODE",
                           u"ORT",
                           u"LAND",
                           u"TELEFONNR. FIRMA",
                           u"TELEFONNR. PRIVAT",
                           u"MOBILTELEFONNR. FIRMA",
                           u"MOBILTELEFONNR. PRIVAT",
                           u"E-MAIL FIRMA",
                           u"FAHRGESTELLNUMMER",
                           u"MODELLBEZEICHNUNG",
                           u"KM-STAND",
                           u"AMTL. KENNZEICHEN",
                           u"ERSTZULASSUNG"};

constexpr Names kEnglish = {u"CUSTOMER NO.",
                            u"NAME",
                            u"ADDITIONAL NAME",
                            u"STREET",
                            u"POST CODE",
                            u"CITY",
                            u"COUNTRY",
                            u"PHONE NO. COMPANY",
                            u"PHONE NO. PRIVATE",
                            u"MOBILE PHONE NO. COMPANY",
                            u"MOBILE PHONE NO. PRIVATE",
                            u"E-MAIL COMPANY",
                            u"VIN",
                            u"MODEL DESCRIPTION",
                            u"MILEAGE",
                            u"LICENSE NO.",
                            u"INITIAL REGISTRATION"};

}  // namespace

// The reference is to a constant with static storage, so callers may keep it and its views.
const Names& HeaderNames(HeaderVocabulary vocabulary) {
    switch (vocabulary) {
        case HeaderVocabulary::German:
            return kGerman;
        case HeaderVocabulary::English:
            return kEnglish;
        case HeaderVocabulary::Internal:
            break;
    }
    return kInternal;
}

}  // namespace velkaro
