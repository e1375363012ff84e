#pragma once

#include <string>
#include <string_view>

namespace velkaro {

// The first ten characters, each upper-cased by Unicode's simple mapping
// (not only a to z, and whatever the process locale). A character whose
// upper-case form Windows-1252 cannot carry stays as it is.
std::u16string NameSearchKey(std::u16string_view name);

}  // namespace velkaro
