#pragma once

#include <string>

namespace velkaro {

// The program's text for an errno of a file operation.
std::u16string FileErrorText(int error);
// "E/A-Fehler %d" with the number.
std::u16string IoErrorNumberText(int number);

}  // namespace velkaro
