/*
 * Turns named SQL markers into positional ones in a single pass, copying all other text unchanged
 * and collecting the names in order.
 */
#include "database/named_markers.h"

namespace velkaro {
namespace {

bool IsNameChar(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$';
}

}  // namespace

PositionalSql RewriteNamedMarkers(std::u16string_view sql) {
    PositionalSql out;
    char16_t quote = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char16_t c = sql[i];
        if (quote != 0) {
            // The doubled quote in 'it''s' closes the literal and at once reopens it, so the rest
            // stays protected.
            if (c == quote) quote = 0;
            out.sql += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out.sql += c;
            continue;
        }
        if (c == u':' && i + 1 < sql.size() && IsNameChar(sql[i + 1])) {
            std::size_t end = i + 1;
            while (end < sql.size() && IsNameChar(sql[end])) ++end;
            out.names.emplace_back(sql.substr(i + 1, end - i - 1));
            out.sql += u'?';
            // The loop's ++i then lands on the first character after the name.
            i = end - 1;
            continue;
        }
        out.sql += c;
    }
    return out;
}

}  // namespace velkaro
