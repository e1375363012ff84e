#include <cstddef>
#include <cstdint>
#include <string>

#include "base/codepage.h"
#include "base/text.h"
#include "importfile/date_reading.h"
#include "tests/fuzz/fuzz_check.h"

using namespace velkaro;

// The first byte picks the order, the second the separator; the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const DateSettings settings{static_cast<DateOrder>(data[0] % 3), Windows1252ToChar(data[1])};
    const std::u16string text = DecodeWindows1252(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
    using namespace std::chrono;
    for (const year_month_day today : {year{2025} / 6 / 15, year{1} / 1 / 1, year{9999} / 12 / 31}) {
        const year_month_day date = ParseDateOrToday(text, settings, today);
        FUZZ_CHECK(date.ok());
        FUZZ_CHECK(static_cast<int>(date.year()) >= 1 && static_cast<int>(date.year()) <= 9999);
        // A date read from the text takes its day and its month from the text.
        if (date != today) {
            FUZZ_CHECK(text.find(DecimalText(static_cast<unsigned>(date.day()))) != std::u16string::npos);
            FUZZ_CHECK(text.find(DecimalText(static_cast<unsigned>(date.month()))) != std::u16string::npos);
        }
    }
    // Whatever the format string (a C string, as the locale gives it), the settings come out usable.
    const std::string format(reinterpret_cast<const char*>(data), size);
    const DateSettings fromFormat = DateSettingsFromFormat(format.c_str());
    FUZZ_CHECK(fromFormat.separator != 0 && fromFormat.separator < 0x80);
    return 0;
}
