// How the session commits and which character set it names to the server;
// both beyond the built-in session, each defaulting to it.
#pragma once

#include <string_view>

namespace velkaro {

// Client: every data-changing execution is followed by a commit retaining
// from the client (two round trips per record). Server: the transaction is
// started with isc_tpb_autocommit and the server commits each successful
// statement itself (one round trip); a refused statement leaves nothing.
// Batch: the procedure calls go in groups of up to kMaxGroupLines lines
// (importpass/batched_calls.h), sent as batches (call_batch.h), and each
// group is committed with commit retaining from the client; every other
// execution commits as in Client.
// Owner: nothing is committed after an execution; whoever owns the
// transaction commits it (the run's guard, which holds a row lock to the end).
enum class CommitMode { Client, Server, Batch, Owner };

// The connection character set. Text goes out as Windows-1252 bytes either
// way; WIN1252 lets a WIN1252 or UTF8 database store letters such as Š, €,
// „ and “ as themselves, which ISO8859_1 lacks. ISO8859_1 keeps the bytes of
// an ISO8859_1 or NONE database as they always were.
enum class ConnectionCharset { Iso8859_1, Win1252 };

// The connection character set that stores every letter of the export as
// itself in a database of that default character set.
inline ConnectionCharset CharsetFor(std::u16string_view databaseCharset) {
    return databaseCharset == u"ISO8859_1" || databaseCharset == u"NONE" ? ConnectionCharset::Iso8859_1
                                                                         : ConnectionCharset::Win1252;
}

inline std::u16string_view CharsetName(ConnectionCharset charset) {
    switch (charset) {
        case ConnectionCharset::Iso8859_1:
            return u"ISO8859_1";
        case ConnectionCharset::Win1252:
            return u"WIN1252";
    }
    return u"ISO8859_1";
}

}  // namespace velkaro
