#pragma once

#include <string>
#include <vector>

namespace velkaro {

// True when any argument is exactly "-v" or "-V".
bool IsVerbose(const std::vector<std::string>& arguments);

// True when any argument is exactly this one ("--help", "--version").
bool HasArgument(const std::vector<std::string>& arguments, const std::string& argument);

}  // namespace velkaro
