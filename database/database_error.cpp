#include "database/database_error.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/codepage.h"
#include "base/messages.h"
#include "base/resource_limits.h"
#include "base/text.h"
#include "database/fb_client.h"

namespace velkaro {
namespace {

constexpr std::int32_t kSqlCodeUserException = -836;

// The one walk over a status vector: each entry is its kind and one value,
// a counted string (isc_arg_cstring) two. found is given each entry from
// its kind on; true when it is true of one. The warnings count unless
// errorsOnly.
template <typename Found>
bool AnyStatusEntry(const ISC_STATUS* status, bool errorsOnly, Found found) noexcept {
    for (const ISC_STATUS* entry = status; *entry != isc_arg_end; entry += *entry == isc_arg_cstring ? 3 : 2) {
        if (errorsOnly && *entry == isc_arg_warning) return false;
        if (found(entry)) return true;
    }
    return false;
}

// An error code of the vector for which isCode is true, warnings aside.
template <typename IsCode>
bool AnyErrorCode(const ISC_STATUS* status, IsCode isCode) noexcept {
    return AnyStatusEntry(status, true,
                          [&](const ISC_STATUS* entry) { return entry[0] == isc_arg_gds && isCode(entry[1]); });
}

// The client library's own "operating system directive pthread_create
// failed": a thread refused by a limit, as ours can be.
bool ThreadRefused(const ISC_STATUS* status) noexcept {
    return AnyStatusEntry(status, false, [](const ISC_STATUS* entry) {
        if (entry[0] != isc_arg_gds || entry[1] != isc_sys_request || entry[2] != isc_arg_string) return false;
        // The status vector carries its strings as integers.
        const char* directive = reinterpret_cast<const char*>(entry[3]);  // NOLINT(performance-no-int-to-ptr)
        return directive != nullptr && std::string_view(directive) == "pthread_create";
    });
}

}  // namespace

std::u16string DecodeServerText(std::string_view text) {
    if (std::none_of(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; }))
        return DecodeWindows1252(text);
    // A sequence cut at the end: its lead byte and fewer continuation bytes than it announces.
    std::size_t whole = text.size();
    std::size_t continuation = 0;
    while (continuation < 3 && continuation < whole &&
           (static_cast<unsigned char>(text[whole - 1 - continuation]) & 0xC0) == 0x80)
        ++continuation;
    if (continuation < whole) {
        const auto lead = static_cast<unsigned char>(text[whole - 1 - continuation]);
        const std::size_t announced = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        if (lead >= 0xC0 && continuation < announced) whole -= continuation + 1;
    }
    if (std::optional<std::u16string> utf8 = DecodeUtf8(text.substr(0, whole))) return std::move(*utf8);
    return DecodeWindows1252(text);
}

std::u16string FormatFailureMessage(std::int32_t errorCode, std::int32_t sqlCode,
                                    const std::vector<std::u16string>& formatterTexts) {
    std::vector<std::u16string> lines = {std::u16string(messages::kIscErrorCode) + DecimalText(errorCode), u"",
                                         std::u16string(messages::kIscErrorMessage)};
    std::u16string previous;
    for (const auto& text : formatterTexts) {
        if (text != previous) lines.push_back(text);
        previous = text;
    }
    // The empty text that ends the vector counts like any other.
    if (!previous.empty()) lines.emplace_back();

    if (sqlCode == kSqlCodeUserException && lines.size() > 2) {
        const std::size_t index = lines.size() > 5 ? 5 : 4;
        if (index < lines.size() && !lines[index].empty()) return lines[index];
    }
    std::u16string message;
    for (const auto& line : lines) message += line + u"\r\n";
    return message;
}

bool IsDatabaseWideError(ISC_STATUS code) noexcept {
    switch (code) {
        // The connection or the database is gone.
        case isc_network_error:
        case isc_net_read_err:
        case isc_net_write_err:
        case isc_lost_db_connection:
        case isc_conn_lost:
        case isc_att_shutdown:
        case isc_shutdown:
        case isc_shutinprog:
        case isc_unavailable:
        case isc_cancelled:
        // The server cannot read or write the database (disk full among them).
        case isc_io_error:
        case isc_io_read_err:
        case isc_io_write_err:
        case isc_io_open_err:
        case isc_io_create_err:
        case isc_io_close_err:
        case isc_io_access_err:
        case isc_sys_request:
        case isc_db_corrupt:
        case isc_bad_db_format:
        case isc_bug_check:
        // A handle the server no longer knows.
        case isc_bad_db_handle:
        case isc_bad_trans_handle:
        case isc_bad_req_handle:
        case isc_bad_stmt_handle:
        case isc_dsql_stmt_handle:
        // The server is out of memory.
        case isc_virmemexh:
            return true;
        default:
            return false;
    }
}

bool StatusIsLockConflict(const ISC_STATUS* status) noexcept {
    return AnyErrorCode(status, [](ISC_STATUS code) {
        return code == isc_lock_conflict || code == isc_deadlock || code == isc_update_conflict;
    });
}

bool StatusIsDatabaseWide(const ISC_STATUS* status) noexcept { return AnyErrorCode(status, IsDatabaseWideError); }

DatabaseError ErrorFromStatus(const FbClient& client, const ISC_STATUS* status) {
    std::vector<std::u16string> texts;
    const ISC_STATUS* cursor = status;
    char buffer[4096];
    for (;;) {
        // An error of the operating system is the C library's text, in the
        // locale's character set; the server's texts come as they are.
        const bool fromSystem = *cursor == isc_arg_unix;
        const ISC_LONG length = client.interpret(buffer, sizeof buffer, &cursor);
        if (length <= 0) break;
        const std::string_view text(buffer, static_cast<std::size_t>(length));
        texts.push_back(fromSystem ? DecodeLocaleText(text) : DecodeServerText(text));
    }
    const auto errorCode = static_cast<std::int32_t>(status[1]);
    const auto sqlCode = static_cast<std::int32_t>(client.sqlcode(status));
    std::u16string message = FormatFailureMessage(errorCode, sqlCode, texts);
    if (ThreadRefused(status)) message = std::u16string(ThreadRefusalText()) + u"\r\n" + message;
    return DatabaseError(message, sqlCode, StatusIsDatabaseWide(status), StatusIsLockConflict(status));
}

void CheckStatus(const FbClient& client, const ISC_STATUS* status) {
    if (Failed(status)) throw ErrorFromStatus(client, status);
}

}  // namespace velkaro
