/*
 * Scans the argument list for exact, case-sensitive matches; an empty list gives false, and "-vv"
 * does not count as "-v".
 */
#include "app/command_line.h"

#include <algorithm>

namespace velkaro {

bool IsVerbose(const std::vector<std::string>& arguments) {
    return std::any_of(arguments.begin(), arguments.end(), [](const std::string& a) { return a == "-v" || a == "-V"; });
}

bool HasArgument(const std::vector<std::string>& arguments, const std::string& argument) {
    return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
}

}  // namespace velkaro
