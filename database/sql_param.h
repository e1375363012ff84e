// One input parameter of a prepared statement, stored in the form its
// declared type needs. Setting converts at once, so that a value the
// parameter cannot take fails where it is bound, never silently.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <ibase.h>

#include "base/local_date_time.h"
#include "database/text_storage.h"

namespace velkaro {

class SqlParam {
public:
    SqlParam(XSQLVAR& var, std::u16string name);

    const std::u16string& Name() const { return name_; }
    bool IsNull() const { return *indicator_ != 0; }

    // Throws ConversionFailure when the type cannot take the value.
    void SetInteger(std::int32_t value);
    // Trailing characters <= 32 are removed, then the text is cut to the
    // declared length and sent in Windows-1252. Empty text is not NULL.
    void SetText(std::u16string_view text);
    // A DATE takes the day, a TIMESTAMP day and time.
    void SetDateTime(const LocalDateTime& value);
    // How the database stores this input's text (every byte as itself until set).
    void SetStorage(TextStorage storage) { storage_ = std::move(storage); }
    // The character set that lacks a character of what SetText would send
    // of the text; nullopt when the database stores all of it as itself.
    std::optional<std::u16string_view> Lacking(std::u16string_view text) const;

    // NULL reads as 0 and as the empty text.
    std::int32_t AsInteger() const;
    std::u16string AsText() const;
    // A DATE (at midnight) or TIMESTAMP; nullopt for NULL and other types.
    std::optional<LocalDateTime> AsDateTime() const;
    // The declared type in SQL's words: "INTEGER", "VARCHAR(40)", "DATE".
    std::u16string TypeText() const;

    // The stored value as bytes, and back: SaveTo appends, LoadFrom reads
    // what SaveTo appended and returns the bytes it took.
    void SaveTo(std::string& saved) const;
    std::size_t LoadFrom(std::string_view saved);

private:
    // A batch copies the stored value into its messages.
    friend class FirebirdCallBatch;
    short Type() const { return type_; }
    std::size_t StoredBytes() const {
        return static_cast<std::size_t>(length_) + (type_ == SQL_VARYING ? sizeof(short) : 0);
    }
    const char* Stored() const { return data_; }

    void SetScaled(std::int64_t value);
    [[noreturn]] void Reject(std::u16string_view value) const;
    [[noreturn]] void Reject(std::int64_t value) const;

    std::u16string name_;
    short declaredType_;
    short type_;
    short length_;
    short scale_;
    std::unique_ptr<char[]> buffer_;
    TextStorage storage_;
    short* indicator_;
    char* data_;
};

}  // namespace velkaro
