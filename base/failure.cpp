/*
 * Converts the message at construction, so that what() has nothing to allocate.
 */
#include "base/failure.h"

#include "base/codepage.h"

namespace velkaro {

Failure::Failure(std::u16string_view message) : message_(message), utf8_(EncodeUtf8(message)) {}

}  // namespace velkaro
