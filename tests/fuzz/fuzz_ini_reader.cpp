/*
 * Decodes arbitrary bytes as settings text, looks up four fixed pairs of section and key in it,
 * and passes each result on to the choice of header vocabulary.
 */
#include <cstddef>
#include <cstdint>

#include "app/ini_reader.h"
#include "app/settings.h"
#include "tests/fuzz/fuzz_check.h"

using namespace velkaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string content = DecodeSettingsText(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& [section, key] : {std::pair<std::u16string_view, std::u16string_view>{u"SERVERINFO", u"IP"},
                                       {u"SERVERINFO", u"PATH"},
                                       {u"IMPORT", u"DATEI"},
                                       {u"IMPORT", u"DateiFormat"}}) {
        // Fresh for each pair, so nothing carries over from the lookup before;
        // ChooseHeaderVocabulary runs even when the key was not found.
        std::u16string value;
        if (FindIniValue(content, section, key, value)) {
            FUZZ_CHECK(value.size() <= 2047);
            FUZZ_CHECK(value.find(u'\n') == std::u16string::npos);
        }
        (void)ChooseHeaderVocabulary(value);
    }
    return 0;
}
