// Matchers for callables that must throw one of the program's failures with
// exactly the text it prints: EXPECT_THAT([&] { ... }, ThrowsText<IoFailure>(u"...")).
#pragma once

#include <gmock/gmock.h>

#include <string>

#include "base/failure.h"

namespace velkaro::test {

template <typename F = Failure, typename TextMatcher>
auto ThrowsText(TextMatcher text) {
    return ::testing::Throws<F>(::testing::Property(&Failure::Message, text));
}

template <typename F = Failure>
auto ThrowsText(const char16_t* text) {
    return ThrowsText<F>(std::u16string(text));
}

}  // namespace velkaro::test
