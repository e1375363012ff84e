#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velkaro {

struct PositionalSql {
    std::u16string sql;                 // every ":name" replaced by "?"
    std::vector<std::u16string> names;  // the names, in marker order
};

// A marker is ':' followed by letters, digits, '_' or '$'. Nothing inside
// single-quoted literals or double-quoted identifiers is a marker.
PositionalSql RewriteNamedMarkers(std::u16string_view sql);

}  // namespace velkaro
