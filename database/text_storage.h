// Which characters of the export a text input of a procedure stores as
// themselves. The text goes out as Windows-1252 bytes; the server reads
// them in the connection's character set and stores them in the input's
// own, and a byte that either lacks becomes another character there, or a
// refusal of the whole record ("Cannot transliterate").
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "database/session_options.h"

namespace velkaro {

class TextStorage {
public:
    // Every byte stored as itself: nothing to look at.
    TextStorage() = default;
    // inputCharset: as the system tables name it (RDB$CHARACTER_SET_NAME).
    TextStorage(ConnectionCharset connection, std::u16string_view inputCharset);

    bool StoresEveryByte() const { return everyByte_; }
    // The character set that lacks a character of the text (the
    // connection's or the input's), nullopt when each is stored as itself.
    // A character that Windows-1252 lacks is not this class's concern.
    std::optional<std::u16string_view> Lacking(std::u16string_view text) const;

private:
    enum class Lack : unsigned char { None, Connection, Input };
    std::array<Lack, 256> lack_{};
    std::u16string connectionName_;
    std::u16string inputName_;
    bool everyByte_ = true;
};

}  // namespace velkaro
