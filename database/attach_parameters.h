// What the attach sends: the attach string and the parameter block.
#pragma once

#include <string>
#include <string_view>

namespace velkaro {

// server ":" path, then stripped of leading and trailing characters <= 32.
std::u16string AttachString(std::u16string_view server, std::u16string_view path);

// The host a connection with this attach string goes to, as the client
// library reads it: "inet://host[:port]/path" (inet4, inet6 too),
// "[v6]/port:path", "host/port:path", "host:path"; empty for a local
// attach (no host before the first ':', or none at all), which the client
// library makes to this machine.
std::u16string AttachHost(std::u16string_view attach);

// False when the first ':' outside double quotes is neither the last
// character nor followed by '/' or '\' (a path with a host of its own).
bool IsValidConnectionPath(std::u16string_view path);

// isc_dpb_version1, then user name, password and lc_ctype, each as code,
// length byte and bytes: the password's own, the others in Windows-1252.
// Throws DatabaseError "Invalid DPB: Contents over 255 characters" for an
// item of 256 bytes or more.
std::string BuildDpb(std::u16string_view user, std::string_view password, std::u16string_view charset);

}  // namespace velkaro
