// What the attach sends: the attach string and the parameter block.
#pragma once

#include <string>
#include <string_view>

namespace velkaro {

// server ":" path, then stripped of leading and trailing characters <= 32.
std::u16string AttachString(std::u16string_view server, std::u16string_view path);

// False when the first ':' outside double quotes is neither the last
// character nor followed by '/' or '\' (a path with a host of its own).
bool IsValidConnectionPath(std::u16string_view path);

// isc_dpb_version1, then user name, password and lc_ctype, each as code,
// length byte and Windows-1252 bytes. Throws DatabaseError
// "Invalid DPB: Contents over 255 characters" for a text of 256 bytes or more.
std::string BuildDpb(std::u16string_view user, std::u16string_view password, std::u16string_view charset);

}  // namespace velkaro
