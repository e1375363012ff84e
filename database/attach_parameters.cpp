/*
 * Turns server, path and login values into the forms a Firebird attach takes: one connection
 * string and a byte buffer of parameters. Reading the host back and checking the path are pure
 * text work that contacts no server. The functions share no state, and the buffer builder alone
 * throws a failure of its own, for an overlong value.
 */
#include "database/attach_parameters.h"

#include <ibase.h>

#include "base/codepage.h"
#include "base/messages.h"
#include "base/text.h"
#include "database/database_error.h"

namespace velkaro {

// An empty server still leaves the colon in front, and AttachHost then finds an empty host.
std::u16string AttachString(std::u16string_view server, std::u16string_view path) {
    std::u16string joined(server);
    joined += u':';
    joined += path;
    return std::u16string(Trim(joined));
}

std::u16string AttachHost(std::u16string_view attach) {
    for (const std::u16string_view protocol : {u"INET://", u"INET4://", u"INET6://"}) {
        if (attach.size() < protocol.size() || AsciiUpper(attach.substr(0, protocol.size())) != protocol) continue;
        const std::u16string_view rest = attach.substr(protocol.size());
        // For "[::1]:3050/db" the bracket closes at 4, so three characters from 1 give "::1"; the
        // colons inside must not end the host.
        if (!rest.empty() && rest.front() == u'[') return std::u16string(rest.substr(1, rest.find(u']') - 1));
        return std::u16string(rest.substr(0, rest.find_first_of(u":/")));
    }
    if (!attach.empty() && attach.front() == u'[') {
        const std::size_t close = attach.find(u']');
        // Without a colon after the bracket the text names no server.
        if (close == std::u16string_view::npos || attach.find(u':', close) == std::u16string_view::npos) return {};
        return std::u16string(attach.substr(1, close - 1));
    }
    const std::size_t colon = attach.find(u':');
    if (colon == std::u16string_view::npos) return {};
    const std::u16string_view host = attach.substr(0, colon);
    // Cuts off a port: "srv/3050:/data/x.fdb" gives "srv".
    return std::u16string(host.substr(0, host.find(u'/')));
}

// The first colon outside double quotes decides alone: "srv:/db" passes, "srv:db" does not, and a
// text without one passes.
bool IsValidConnectionPath(std::u16string_view path) {
    bool insideQuotes = false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == u'"') insideQuotes = !insideQuotes;
        if (path[i] != u':' || insideQuotes) continue;
        if (i + 1 == path.size()) return true;
        return path[i + 1] == u'/' || path[i + 1] == u'\\';
    }
    return true;
}

std::string BuildDpb(std::u16string_view user, std::string_view password, std::u16string_view charset) {
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    const auto add = [&dpb](int code, std::string_view bytes) {
        // An item is code, length, bytes; the length has a single byte, so 255 is the most it can
        // state.
        if (bytes.size() > 255) throw DatabaseError(messages::kDpbTooLong);
        dpb += static_cast<char>(code);
        dpb += static_cast<char>(bytes.size());
        dpb += bytes;
    };
    add(isc_dpb_user_name, EncodeWindows1252(user));
    add(isc_dpb_password, password);
    add(isc_dpb_lc_ctype, EncodeWindows1252(charset));
    return dpb;
}

}  // namespace velkaro
