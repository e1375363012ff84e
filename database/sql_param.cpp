#include "database/sql_param.h"

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>

#include "importfile/codepage.h"
#include "importfile/failure.h"
#include "importfile/integer_text.h"
#include "importfile/messages.h"
#include "importfile/text.h"

namespace velkaro {
namespace {

constexpr std::chrono::sys_days kFirebirdEpoch = std::chrono::year{1858} / 11 / 17;

ISC_DATE ToIscDate(const LocalDateTime& v) {
    const std::chrono::sys_days day = std::chrono::year{v.year} / v.month / v.day;
    return static_cast<ISC_DATE>((day - kFirebirdEpoch).count());
}

ISC_TIME ToIscTime(const LocalDateTime& v) {
    return static_cast<ISC_TIME>(((v.hour * 60 + v.minute) * 60 + v.second) * 10000 + v.millisecond * 10);
}

std::u16string DateText(ISC_DATE date) {
    const std::chrono::year_month_day ymd{kFirebirdEpoch + std::chrono::days{date}};
    char text[16];
    std::snprintf(text, sizeof text, "%02u.%02u.%04d", static_cast<unsigned>(ymd.day()),
                  static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()));
    return AsciiToText(text);
}

std::u16string TimeText(ISC_TIME time) {
    char text[16];
    const unsigned seconds = time / 10000;
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return AsciiToText(text);
}

std::int64_t PowerOfTen(int exponent) {
    std::int64_t p = 1;
    for (int i = 0; i < exponent; ++i) p *= 10;
    return p;
}

}  // namespace

SqlParam::SqlParam(XSQLVAR& var, std::u16string name)
    : name_(std::move(name)), type_(static_cast<short>(var.sqltype & ~1)), length_(var.sqllen), scale_(var.sqlscale) {
    // Text of any declared kind is sent as VARCHAR of the declared length;
    // the server pads a CHAR itself.
    if (type_ == SQL_TEXT) type_ = SQL_VARYING;
    std::size_t size = static_cast<std::size_t>(length_);
    if (type_ == SQL_VARYING) size += sizeof(short);
    storage_ = std::make_unique<char[]>(alignof(std::max_align_t) + size);
    indicator_ = reinterpret_cast<short*>(storage_.get());
    data_ = storage_.get() + alignof(std::max_align_t);
    var.sqltype = static_cast<short>(type_ | 1);
    var.sqldata = data_;
    var.sqlind = indicator_;
    *indicator_ = -1;
}

void SqlParam::Reject(std::u16string_view value) const {
    throw ConversionFailure(FormatText(messages::kBadValueFormat, {value, name_}));
}

void SqlParam::Reject(std::int64_t value) const { Reject(DecimalText(value)); }

void SqlParam::SetScaled(std::int64_t value) {
    const std::int64_t shown = value;
    if (scale_ < 0) {
        const std::int64_t factor = PowerOfTen(-scale_);
        if (value > std::numeric_limits<std::int64_t>::max() / factor ||
            value < std::numeric_limits<std::int64_t>::min() / factor) {
            Reject(shown);
        }
        value *= factor;
    }
    switch (type_) {
        case SQL_SHORT: {
            if (value < std::numeric_limits<short>::min() || value > std::numeric_limits<short>::max()) Reject(shown);
            const auto v = static_cast<short>(value);
            std::memcpy(data_, &v, sizeof v);
            break;
        }
        case SQL_LONG: {
            if (value < std::numeric_limits<ISC_LONG>::min() || value > std::numeric_limits<ISC_LONG>::max()) {
                Reject(shown);
            }
            const auto v = static_cast<ISC_LONG>(value);
            std::memcpy(data_, &v, sizeof v);
            break;
        }
        case SQL_INT64: {
            const auto v = static_cast<ISC_INT64>(value);
            std::memcpy(data_, &v, sizeof v);
            break;
        }
        default:
            Reject(shown);
    }
    *indicator_ = 0;
}

void SqlParam::SetInteger(std::int32_t value) {
    switch (type_) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            SetScaled(value);
            return;
        case SQL_FLOAT: {
            const auto v = static_cast<float>(value);
            std::memcpy(data_, &v, sizeof v);
            break;
        }
        case SQL_DOUBLE: {
            const auto v = static_cast<double>(value);
            std::memcpy(data_, &v, sizeof v);
            break;
        }
        case SQL_BOOLEAN:
            data_[0] = value != 0 ? 1 : 0;
            break;
        case SQL_VARYING:
            SetText(DecimalText(value));
            return;
        default:
            Reject(value);
    }
    *indicator_ = 0;
}

void SqlParam::SetText(std::u16string_view text) {
    text = TrimRight(text);
    if (type_ == SQL_VARYING) {
        text = text.substr(0, static_cast<std::size_t>(length_));
        const auto size = static_cast<short>(text.size());
        std::memcpy(data_, &size, sizeof size);
        EncodeWindows1252(text, data_ + sizeof size);
        *indicator_ = 0;
        return;
    }
    if (type_ == SQL_SHORT || type_ == SQL_LONG || type_ == SQL_INT64 || type_ == SQL_FLOAT || type_ == SQL_DOUBLE ||
        type_ == SQL_BOOLEAN) {
        const auto value = TryParseIntegerText(Trim(text));
        if (!value) Reject(text);
        SetInteger(*value);
        return;
    }
    Reject(text);
}

void SqlParam::SetDateTime(const LocalDateTime& value) {
    switch (type_) {
        case SQL_TYPE_DATE: {
            const ISC_DATE date = ToIscDate(value);
            std::memcpy(data_, &date, sizeof date);
            break;
        }
        case SQL_TYPE_TIME: {
            const ISC_TIME time = ToIscTime(value);
            std::memcpy(data_, &time, sizeof time);
            break;
        }
        case SQL_TIMESTAMP: {
            const ISC_TIMESTAMP stamp{ToIscDate(value), ToIscTime(value)};
            std::memcpy(data_, &stamp, sizeof stamp);
            break;
        }
        case SQL_VARYING: {
            char text[32];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", value.year, value.month, value.day,
                          value.hour, value.minute, value.second, value.millisecond);
            SetText(AsciiToText(text));
            return;
        }
        default: {
            char text[16];
            std::snprintf(text, sizeof text, "%02d.%02d.%04d", value.day, value.month, value.year);
            Reject(AsciiToText(text));
        }
    }
    *indicator_ = 0;
}

std::int32_t SqlParam::AsInteger() const {
    if (IsNull()) return 0;
    std::int64_t value = 0;
    switch (type_) {
        case SQL_SHORT: {
            short v;
            std::memcpy(&v, data_, sizeof v);
            value = v;
            break;
        }
        case SQL_LONG: {
            ISC_LONG v;
            std::memcpy(&v, data_, sizeof v);
            value = v;
            break;
        }
        case SQL_INT64: {
            ISC_INT64 v;
            std::memcpy(&v, data_, sizeof v);
            value = v;
            break;
        }
        case SQL_BOOLEAN:
            return data_[0] != 0 ? 1 : 0;
        default:
            return ParseIntegerText(Trim(AsText()));
    }
    if (scale_ < 0) value /= PowerOfTen(-scale_);
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        Reject(value);
    }
    return static_cast<std::int32_t>(value);
}

std::u16string SqlParam::AsText() const {
    if (IsNull()) return {};
    switch (type_) {
        case SQL_VARYING: {
            short size;
            std::memcpy(&size, data_, sizeof size);
            return std::u16string(
                TrimRight(DecodeWindows1252(std::string_view(data_ + sizeof size, static_cast<std::size_t>(size)))));
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
        case SQL_BOOLEAN:
            return DecimalText(AsInteger());
        case SQL_FLOAT: {
            float v;
            std::memcpy(&v, data_, sizeof v);
            return DecimalText(std::llround(v));
        }
        case SQL_DOUBLE: {
            double v;
            std::memcpy(&v, data_, sizeof v);
            return DecimalText(std::llround(v));
        }
        case SQL_TYPE_DATE: {
            ISC_DATE date;
            std::memcpy(&date, data_, sizeof date);
            return DateText(date);
        }
        case SQL_TYPE_TIME: {
            ISC_TIME time;
            std::memcpy(&time, data_, sizeof time);
            return TimeText(time);
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP stamp;
            std::memcpy(&stamp, data_, sizeof stamp);
            return DateText(stamp.timestamp_date) + u" " + TimeText(stamp.timestamp_time);
        }
        default:
            return {};
    }
}

}  // namespace velkaro
