// The 17 fields of an import line and their header names.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace velkaro {

enum class ImportField : std::size_t {
    KDNR,
    NAME,
    ZUSATZNAME,
    STRASSE,
    PLZ,
    ORT,
    LAND,
    TELFA,
    TELPRIV,
    MOBILFA,
    MOBILPRIV,
    EMAILFA,
    FGSTNR,
    MODELLBEZ,
    KMSTAND,
    AMTLKENNZ,
    EZULDAT,
};
inline constexpr std::size_t kImportFieldCount = 17;

enum class HeaderVocabulary { Internal, German, English };

// The upper-case header names of one vocabulary, indexed by ImportField.
const std::array<std::u16string_view, kImportFieldCount>& HeaderNames(HeaderVocabulary vocabulary);

}  // namespace velkaro
