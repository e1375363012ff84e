/*
 * Turns errno values into the program's own messages, several related values sharing one text. A
 * value without a text of its own goes to IoErrorNumberText, which prints the number, so the cause
 * can still be looked up.
 */
#include "base/io_error_text.h"

#include <cerrno>

#include "base/messages.h"
#include "base/text.h"

namespace velkaro {

std::u16string FileErrorText(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return std::u16string(messages::kFileNotFound);
        case ENAMETOOLONG:
        case EINVAL:
        case ELOOP:
            return std::u16string(messages::kInvalidFileName);
        case EMFILE:
        case ENFILE:
            return std::u16string(messages::kTooManyOpenFiles);
        case EACCES:
        case EPERM:
            return std::u16string(messages::kAccessDenied);
        default:
            return IoErrorNumberText(error);
    }
}

std::u16string IoErrorNumberText(int number) { return FormatText(messages::kIoErrorFormat, {DecimalText(number)}); }

}  // namespace velkaro
