#include "database/attach_parameters.h"

#include <ibase.h>

#include "base/codepage.h"
#include "base/messages.h"
#include "base/text.h"
#include "database/database_error.h"

namespace velkaro {

std::u16string AttachString(std::u16string_view server, std::u16string_view path) {
    std::u16string joined(server);
    joined += u':';
    joined += path;
    return std::u16string(Trim(joined));
}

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

std::string BuildDpb(std::u16string_view user, std::u16string_view password, std::u16string_view charset) {
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    const auto add = [&dpb](int code, std::u16string_view text) {
        const std::string bytes = EncodeWindows1252(text);
        if (bytes.size() > 255) throw DatabaseError(messages::kDpbTooLong);
        dpb += static_cast<char>(code);
        dpb += static_cast<char>(bytes.size());
        dpb += bytes;
    };
    add(isc_dpb_user_name, user);
    add(isc_dpb_password, password);
    add(isc_dpb_lc_ctype, charset);
    return dpb;
}

}  // namespace velkaro
