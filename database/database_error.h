// The failure of every database operation, with the text the program prints.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <ibase.h>

#include "base/failure.h"

namespace velkaro {

struct FbClient;

class DatabaseError : public Failure {
public:
    explicit DatabaseError(std::u16string_view message, std::int32_t sqlCode = 0, bool databaseWide = false,
                           bool lockConflict = false)
        : Failure(message), sqlCode_(sqlCode), databaseWide_(databaseWide), lockConflict_(lockConflict) {}
    std::int32_t SqlCode() const noexcept { return sqlCode_; }
    // A record another transaction holds (lock conflict, update conflict).
    bool IsLockConflict() const noexcept { return lockConflict_; }
    // A failure of the database as a whole (see IsDatabaseWideError).
    bool PoisonsSession() const noexcept override { return databaseWide_; }

private:
    std::int32_t sqlCode_;
    bool databaseWide_;
    bool lockConflict_;
};

// The error codes that concern the database as a whole rather than one
// record: the connection lost or shut down, an I/O error of the server (disk
// full, read or write failure), an invalid database, transaction or statement
// handle, the server out of memory or broken. Every later call would fail as
// well, so such a failure ends the run instead of counting as a record error.
// Constraints, exceptions raised by procedures, lock conflicts and conversions
// concern one record and are not in the set.
bool IsDatabaseWideError(ISC_STATUS code) noexcept;

// True when any error code of the status vector (warnings aside) is database-wide.
bool StatusIsDatabaseWide(const ISC_STATUS* status) noexcept;
// True when it names a lock or update conflict with another transaction.
bool StatusIsLockConflict(const ISC_STATUS* status) noexcept;

// One of the formatter's texts: the server sends it in the connection's
// character set (Windows-1252 bytes, as both of ours are read), and a text
// that does not fit there (an exception's text of more than about 1,000
// bytes) as UTF-8, cut at a byte limit, perhaps inside a character. Valid
// UTF-8 with a multi-byte sequence is read as such, a cut character
// dropped; anything else as Windows-1252.
std::u16string DecodeServerText(std::string_view text);

// The message layout: "ISC ERROR CODE:<code>", "", "ISC ERROR MESSAGE:", the
// formatter's texts (each dropped when it repeats the one before; the first is
// compared with the empty text), and an empty line unless the last text is
// empty; every line followed by CR LF. For SQL code -836 (an exception of the
// database's own code) the message is the sixth line alone, or the fifth when
// there are at most five, unless that line is missing or empty.
std::u16string FormatFailureMessage(std::int32_t errorCode, std::int32_t sqlCode,
                                    const std::vector<std::u16string>& formatterTexts);

// True when the status vector reports an error.
inline bool Failed(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

DatabaseError ErrorFromStatus(const FbClient& client, const ISC_STATUS* status);

// Every client-library call goes through this: throws when the status says so.
void CheckStatus(const FbClient& client, const ISC_STATUS* status);

}  // namespace velkaro
