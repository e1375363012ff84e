#include "database/database_error.h"

#include "database/fb_client.h"
#include "importfile/codepage.h"
#include "importfile/text.h"

namespace velkaro {
namespace {

constexpr std::int32_t kSqlCodeUserException = -836;

}  // namespace

std::u16string FormatFailureMessage(std::int32_t errorCode, std::int32_t sqlCode,
                                    const std::vector<std::u16string>& formatterTexts) {
    std::vector<std::u16string> lines = {u"ISC ERROR CODE:" + DecimalText(errorCode), u"",
                                         u"ISC ERROR MESSAGE:"};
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

bool DatabaseError::IsConnectionLost() const noexcept {
    switch (errorCode_) {
        case isc_bad_db_handle:
        case isc_shutdown:
        case isc_conn_lost:
        case isc_network_error:
        case isc_net_read_err:
        case isc_net_write_err:
        case isc_lost_db_connection:
        case isc_att_shutdown:
            return true;
        default:
            return false;
    }
}

DatabaseError ErrorFromStatus(const FbClient& client, const ISC_STATUS* status) {
    std::vector<std::u16string> texts;
    const ISC_STATUS* cursor = status;
    char buffer[4096];
    for (;;) {
        const ISC_LONG length = client.interpret(buffer, sizeof buffer, &cursor);
        if (length <= 0) break;
        texts.push_back(DecodeWindows1252(std::string_view(buffer, static_cast<std::size_t>(length))));
    }
    const auto errorCode = static_cast<std::int32_t>(status[1]);
    const auto sqlCode = static_cast<std::int32_t>(client.sqlcode(status));
    return DatabaseError(FormatFailureMessage(errorCode, sqlCode, texts), errorCode, sqlCode);
}

void CheckStatus(const FbClient& client, const ISC_STATUS* status) {
    if (Failed(status)) throw ErrorFromStatus(client, status);
}

}  // namespace velkaro
