#include "database/text_storage.h"

#include <iconv.h>

#include <string>

#include "base/codepage.h"

namespace velkaro {
namespace {

bool Undefined(unsigned char byte) {
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// iconv's name for a Firebird character set; empty where there is none.
std::string IconvName(std::u16string_view charset) {
    std::string name = EncodeUtf8(charset);
    const auto after = [&name](std::string_view prefix) {
        return name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : std::string();
    };
    if (!after("ISO8859_").empty()) return "ISO-8859-" + after("ISO8859_");
    if (!after("WIN").empty()) return "CP" + after("WIN");
    if (!after("DOS").empty()) return "CP" + after("DOS");
    if (name == "KOI8R") return "KOI8-R";
    if (name == "KOI8U") return "KOI8-U";
    return name;
}

// Whether a character set that the program does not know by itself holds
// each character: iconv decides; one that iconv does not know either is
// left to the server, which refuses what it cannot store.
class IconvCheck {
public:
    explicit IconvCheck(std::u16string_view charset) {
        const std::string name = IconvName(charset);
        if (name.empty()) return;
        handle_ = iconv_open(name.c_str(), "UTF-8");
        // iconv_open's failure value is (iconv_t)-1.
        open_ = handle_ != reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
    }
    ~IconvCheck() {
        if (open_) iconv_close(handle_);
    }
    IconvCheck(const IconvCheck&) = delete;
    IconvCheck& operator=(const IconvCheck&) = delete;

    bool Holds(char16_t c) const {
        if (!open_) return true;
        std::string in = EncodeUtf8(std::u16string_view(&c, 1));
        char out[16];
        char* inCursor = in.data();
        std::size_t inLeft = in.size();
        char* outCursor = out;
        std::size_t outLeft = sizeof out;
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        return iconv(handle_, &inCursor, &inLeft, &outCursor, &outLeft) == 0;
    }

private:
    iconv_t handle_{};
    bool open_ = false;
};

bool InputHolds(std::u16string_view input, const IconvCheck& other, unsigned char byte, char16_t c) {
    if (input == u"UTF8" || input == u"UNICODE_FSS" || input == u"UTF16" || input == u"UTF32") return true;
    if (input == u"ISO8859_1") return c <= 0xFF;
    if (input == u"WIN1252") return !Undefined(byte);
    if (input == u"ASCII") return c < 0x80;
    return other.Holds(c);
}

}  // namespace

TextStorage::TextStorage(ConnectionCharset connection, std::u16string_view inputCharset)
    : connectionName_(CharsetName(connection)), inputName_(inputCharset) {
    // Bytes stored as sent: a Windows-1252 reader sees them as they were.
    if (inputCharset == u"NONE" || inputCharset == u"OCTETS" || inputCharset == CharsetName(connection)) return;
    const IconvCheck other(inputCharset);
    for (unsigned b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const char16_t meant = Windows1252ToChar(byte);
        // ISO8859_1 reads Š, € and „ as control characters; WIN1252 reads
        // its five undefined bytes as nothing (stored as U+0000 in UTF8).
        const bool carried = connection == ConnectionCharset::Iso8859_1 ? meant == byte : !Undefined(byte);
        if (!carried) {
            lack_[b] = Lack::Connection;
        } else if (!InputHolds(inputCharset, other, byte, meant)) {
            lack_[b] = Lack::Input;
        }
        if (lack_[b] != Lack::None) everyByte_ = false;
    }
}

std::optional<std::u16string_view> TextStorage::Lacking(std::u16string_view text) const {
    if (everyByte_) return std::nullopt;
    for (const char16_t c : text) {
        const std::optional<unsigned char> byte = CharToWindows1252(c);
        if (!byte) continue;
        switch (lack_[*byte]) {
            case Lack::None:
                break;
            case Lack::Connection:
                return connectionName_;
            case Lack::Input:
                return inputName_;
        }
    }
    return std::nullopt;
}

}  // namespace velkaro
