#include "app/command_line.h"

#include <algorithm>

namespace velkaro {

bool IsVerbose(const std::vector<std::string>& arguments) {
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const std::string& a) { return a == "-v" || a == "-V"; });
}

}  // namespace velkaro
