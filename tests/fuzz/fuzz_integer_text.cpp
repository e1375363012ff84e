/*
 * Runs one decoded text through three number parsers: TryParseIntegerText, whose value must
 * survive a round trip through DecimalText, ParseCustomerNumber, whose result is ignored, and
 * DigitsToInteger.
 */
#include <cstddef>
#include <cstdint>

#include "base/codepage.h"
#include "base/failure.h"
#include "base/integer_syntax.h"
#include "base/text.h"
#include "importfile/integer_text.h"
#include "tests/fuzz/fuzz_check.h"

using namespace velkaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string text = DecodeWindows1252(std::string_view(reinterpret_cast<const char*>(data), size));
    if (const auto value = TryParseIntegerText(text)) {
        // A value read back from its decimal form is the same value.
        FUZZ_CHECK(TryParseIntegerText(DecimalText(*value)) == value);
    }
    (void)ParseCustomerNumber(text);
    // Two outcomes are allowed, a number that is not negative or a ConversionFailure with its
    // text; an unrelated exception is not caught here.
    try {
        const std::int32_t km = DigitsToInteger(text);
        FUZZ_CHECK(km >= 0);
    } catch (const ConversionFailure& f) {
        FUZZ_CHECK(f.Message().find(u"ist kein gültiger Integerwert") != std::u16string::npos);
    }
    return 0;
}
