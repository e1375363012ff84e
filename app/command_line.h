#pragma once

#include <string>
#include <vector>

namespace velkaro {

// True when any argument is exactly "-v" or "-V".
bool IsVerbose(const std::vector<std::string>& arguments);

}  // namespace velkaro
