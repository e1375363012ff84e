/*
 * Makes a prefix search key by upper-casing each code unit in place.
 */
#include "importfile/name_search_key.h"

#include "base/codepage.h"
#include "base/text.h"

namespace velkaro {

std::u16string NameSearchKey(std::u16string_view name) {
    std::u16string key(name.substr(0, 10));
    for (char16_t& c : key) {
        const char16_t upper = UnicodeUpper(c);
        // µ stays as it is: its capital, U+039C, is not in Windows-1252.
        if (upper != c && CharToWindows1252(upper)) c = upper;
    }
    return key;
}

}  // namespace velkaro
