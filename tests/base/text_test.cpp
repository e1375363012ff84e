/*
 * Checks that FormatText puts the given texts into the %s places of a format from left to right,
 * and throws std::logic_error when their number does not match the places.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/messages.h"

namespace velkaro {
namespace {

TEST(FormatText, FillsEveryPlaceInOrder) {
    EXPECT_EQ(FormatText(messages::kSummaryFormat, {DecimalText(12), DecimalText(30), DecimalText(0)}),
              u"Kunde: 12 Fahrzeuge: 30 Fehler: 0");
    // A text that holds a place of its own is not filled again.
    EXPECT_EQ(FormatText(messages::kCustomerErrorFormat, {u"4711", u"100 %s"}),
              u"Fehler in Kunde: 4711 Meldung: 100 %s");
    // A percent sign without an s is plain text, so an empty list matches.
    EXPECT_EQ(FormatText(u"100 %", {}), u"100 %");
}

TEST(FormatText, AWrongCountOfTextsIsCaught) {
    EXPECT_THROW(FormatText(messages::kCustomerErrorFormat, {u"4711"}), std::logic_error);
    EXPECT_THROW(FormatText(messages::kIoErrorFormat, {u"5", u"6"}), std::logic_error);
    EXPECT_THROW(FormatText(messages::kBanner, {u"x"}), std::logic_error);
}

}  // namespace
}  // namespace velkaro
