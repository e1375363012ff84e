/*
 * Holds one SQL value in a buffer that an XSQLVAR points to, and converts between that buffer and
 * the program's integers, texts and dates. The constructor binds the descriptor and starts the
 * value as NULL; a setter writes the bytes in the layout of the bound type and then clears the
 * null indicator. The getters read the same bytes back and give NULL a result of its own. A value
 * that the type cannot take ends in Reject, which throws a ConversionFailure naming value and
 * parameter. SaveTo and LoadFrom copy indicator and data unconverted.
 */
#include "database/sql_param.h"

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "base/codepage.h"
#include "base/failure.h"
#include "base/integer_syntax.h"
#include "base/messages.h"
#include "base/text.h"

namespace velkaro {
namespace {

// Day 0 of an ISC_DATE; earlier days are negative.
constexpr std::chrono::sys_days kFirebirdEpoch = std::chrono::year{1858} / 11 / 17;

// The parameter's buffer holds values of the declared type, not aligned for it.
template <typename T>
void Store(char* data, T value) {
    std::memcpy(data, &value, sizeof value);
}

template <typename T>
T Load(const char* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// Days since the epoch: 1 January 2000 gives 51544.
ISC_DATE ToIscDate(const LocalDateTime& value) {
    const std::chrono::sys_days day = std::chrono::year{value.year} / value.month / value.day;
    return static_cast<ISC_DATE>((day - kFirebirdEpoch).count());
}

// Counts ten-thousandths of a second since midnight: 12:30:15.250 is 45015 seconds and 250 ms, so
// 450150000 + 2500 = 450152500.
ISC_TIME ToIscTime(const LocalDateTime& value) {
    return static_cast<ISC_TIME>(((value.hour * 60 + value.minute) * 60 + value.second) * 10000 +
                                 value.millisecond * 10);
}

std::u16string DateText(ISC_DATE date) {
    const std::chrono::year_month_day ymd{kFirebirdEpoch + std::chrono::days{date}};
    char text[16];
    std::snprintf(text, sizeof text, "%02u.%02u.%04d", static_cast<unsigned>(ymd.day()),
                  static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()));
    return AsciiToText(text);
}

// The fraction of a second is dropped: 450152500 gives 12:30:15.
std::u16string TimeText(ISC_TIME time) {
    char text[16];
    const unsigned seconds = time / 10000;
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return AsciiToText(text);
}

// Exact up to an exponent of 18, the largest power of ten that 64 signed bits hold; an exponent of
// 0 gives 1.
std::int64_t PowerOfTen(int exponent) {
    std::int64_t p = 1;
    for (int i = 0; i < exponent; ++i) p *= 10;
    return p;
}

}  // namespace

// The lowest bit of sqltype is only the nullable flag, so it is masked off before types are
// compared. The descriptor is left with raw pointers into buffer_ and must not be used after this
// object is gone.
SqlParam::SqlParam(XSQLVAR& var, std::u16string name)
    : name_(std::move(name)),
      declaredType_(static_cast<short>(var.sqltype & ~1)),
      type_(declaredType_),
      length_(var.sqllen),
      scale_(var.sqlscale) {
    // Text of any declared kind is sent as VARCHAR of the declared length;
    // the server pads a CHAR itself.
    if (type_ == SQL_TEXT) type_ = SQL_VARYING;
    // One allocation serves both: the indicator lies at the front, the data one max_align_t step
    // behind it. A VARCHAR needs two more bytes for its length prefix; with a step of 16,
    // VARCHAR(20) takes 16 + 20 + 2 = 38 bytes.
    std::size_t size = static_cast<std::size_t>(length_);
    if (type_ == SQL_VARYING) size += sizeof(short);
    buffer_ = std::make_unique<char[]>(alignof(std::max_align_t) + size);
    indicator_ = reinterpret_cast<short*>(buffer_.get());
    data_ = buffer_.get() + alignof(std::max_align_t);
    // The nullable bit is set whatever the server declared, so that the indicator is heeded and
    // NULL can be sent.
    var.sqltype = static_cast<short>(type_ | 1);
    var.sqldata = data_;
    var.sqlind = indicator_;
    *indicator_ = -1;
}

// Appends, so the values of several parameters can stand one after another in a string. No type or
// length is written with them: they must be loaded in the same order into parameters of the same
// layout.
void SqlParam::SaveTo(std::string& saved) const {
    saved.append(reinterpret_cast<const char*>(indicator_), sizeof(short));
    saved.append(data_, StoredBytes());
}

// Returns the bytes consumed, by which the caller moves on to the next parameter. The check comes
// before either copy, so a string that is too short changes nothing.
std::size_t SqlParam::LoadFrom(std::string_view saved) {
    const std::size_t bytes = sizeof(short) + StoredBytes();
    if (saved.size() < bytes) throw std::logic_error("saved parameter values of another statement");
    std::memcpy(indicator_, saved.data(), sizeof(short));
    std::memcpy(data_, saved.data() + sizeof(short), StoredBytes());
    return bytes;
}

// Never returns. Callers rely on that: SetText dereferences its parsed value right after a
// possible Reject.
void SqlParam::Reject(std::u16string_view value) const {
    throw ConversionFailure(FormatText(messages::kBadValueFormat, {value, name_}));
}

void SqlParam::Reject(std::int64_t value) const { Reject(DecimalText(value)); }

// Takes a whole number and stores it in the column's scaled units: 125 at scale -2 is stored as
// 12500. The range of the type applies to the scaled number, so 400 at scale -2 is refused by a
// SMALLINT (40000 > 32767), while the message shows 400 as it was given.
void SqlParam::SetScaled(std::int64_t value) {
    const std::int64_t shown = value;
    if (scale_ < 0) {
        const std::int64_t factor = PowerOfTen(-scale_);
        // Compares against the limits divided by the factor, because a signed overflow in the
        // multiplication itself could not be detected afterwards.
        if (value > std::numeric_limits<std::int64_t>::max() / factor ||
            value < std::numeric_limits<std::int64_t>::min() / factor) {
            Reject(shown);
        }
        value *= factor;
    }
    switch (type_) {
        case SQL_SHORT: {
            if (value < std::numeric_limits<short>::min() || value > std::numeric_limits<short>::max()) Reject(shown);
            Store(data_, static_cast<short>(value));
            break;
        }
        case SQL_LONG: {
            if (value < std::numeric_limits<ISC_LONG>::min() || value > std::numeric_limits<ISC_LONG>::max()) {
                Reject(shown);
            }
            Store(data_, static_cast<ISC_LONG>(value));
            break;
        }
        case SQL_INT64:
            Store(data_, static_cast<ISC_INT64>(value));
            break;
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
        case SQL_FLOAT:
            Store(data_, static_cast<float>(value));
            break;
        case SQL_DOUBLE:
            Store(data_, static_cast<double>(value));
            break;
        case SQL_BOOLEAN:
            data_[0] = value != 0 ? 1 : 0;
            break;
        // SetText clears the indicator itself, as SetScaled does above, hence the return.
        case SQL_VARYING:
            SetText(DecimalText(value));
            return;
        default:
            Reject(value);
    }
    *indicator_ = 0;
}

// Text for a VARCHAR is trimmed at the right and then cut to the declared length without an error:
// "Anna" in VARCHAR(3) becomes "Ann". An empty text is stored with length 0, not as NULL.
void SqlParam::SetText(std::u16string_view text) {
    text = TrimRight(text);
    if (type_ == SQL_VARYING) {
        text = text.substr(0, static_cast<std::size_t>(length_));
        // The prefix counts UTF-16 units, so it is right only as long as the encoder writes one
        // byte for each unit.
        Store(data_, static_cast<short>(text.size()));
        EncodeWindows1252(text, data_ + sizeof(short));
        *indicator_ = 0;
        return;
    }
    if (type_ == SQL_SHORT || type_ == SQL_LONG || type_ == SQL_INT64 || type_ == SQL_FLOAT || type_ == SQL_DOUBLE ||
        type_ == SQL_BOOLEAN) {
        // FLOAT and DOUBLE take this way too: a text must parse as an integer, whatever the
        // numeric type.
        const auto value = TryParseIntegerText(Trim(text));
        if (!value) Reject(text);
        SetInteger(*value);
        return;
    }
    Reject(text);
}

std::optional<std::u16string_view> SqlParam::Lacking(std::u16string_view text) const {
    if (type_ != SQL_VARYING || storage_.StoresEveryByte()) return std::nullopt;
    // Trims and cuts as SetText does, so that only characters that would really be stored are
    // examined.
    return storage_.Lacking(TrimRight(text).substr(0, static_cast<std::size_t>(length_)));
}

void SqlParam::SetDateTime(const LocalDateTime& value) {
    switch (type_) {
        case SQL_TYPE_DATE:
            Store(data_, ToIscDate(value));
            break;
        case SQL_TYPE_TIME:
            Store(data_, ToIscTime(value));
            break;
        case SQL_TIMESTAMP:
            Store(data_, ISC_TIMESTAMP{ToIscDate(value), ToIscTime(value)});
            break;
        // SetText cuts this to the declared length: VARCHAR(10) keeps just the date, as in
        // 2024-03-05.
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

// NULL reads as 0. Scaled values lose their fraction toward zero: 1299 at scale -2 gives 12, and
// -1299 gives -12. The 32-bit range is checked after that division.
std::int32_t SqlParam::AsInteger() const {
    if (IsNull()) return 0;
    std::int64_t value = 0;
    switch (type_) {
        case SQL_SHORT: {
            value = Load<short>(data_);
            break;
        }
        case SQL_LONG: {
            value = Load<ISC_LONG>(data_);
            break;
        }
        case SQL_INT64: {
            value = Load<ISC_INT64>(data_);
            break;
        }
        case SQL_BOOLEAN:
            return data_[0] != 0 ? 1 : 0;
        // AsText calls back into AsInteger for the integer types and BOOLEAN, so those must keep
        // their own cases above; otherwise the two would call each other without end.
        default:
            return ParseIntegerText(Trim(AsText()));
    }
    if (scale_ < 0) value /= PowerOfTen(-scale_);
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        Reject(value);
    }
    return static_cast<std::int32_t>(value);
}

// NULL reads as an empty text. Integer types go through AsInteger, so a NUMERIC appears without
// its fraction and a whole part beyond 32 bits throws.
std::u16string SqlParam::AsText() const {
    if (IsNull()) return {};
    switch (type_) {
        case SQL_VARYING: {
            const auto size = Load<short>(data_);
            return std::u16string(
                TrimRight(DecodeWindows1252(std::string_view(data_ + sizeof size, static_cast<std::size_t>(size)))));
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
        case SQL_BOOLEAN:
            return DecimalText(AsInteger());
        // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        case SQL_FLOAT:
            return DecimalText(std::llround(Load<float>(data_)));
        case SQL_DOUBLE:
            return DecimalText(std::llround(Load<double>(data_)));
        case SQL_TYPE_DATE:
            return DateText(Load<ISC_DATE>(data_));
        case SQL_TYPE_TIME:
            return TimeText(Load<ISC_TIME>(data_));
        case SQL_TIMESTAMP: {
            const auto stamp = Load<ISC_TIMESTAMP>(data_);
            return DateText(stamp.timestamp_date) + u" " + TimeText(stamp.timestamp_time);
        }
        default:
            return {};
    }
}

// A DATE comes back as midnight of its day. NULL, and types without a date such as TIME or text,
// give nullopt.
std::optional<LocalDateTime> SqlParam::AsDateTime() const {
    if (IsNull()) return std::nullopt;
    ISC_TIMESTAMP stamp{};
    if (type_ == SQL_TIMESTAMP) {
        stamp = Load<ISC_TIMESTAMP>(data_);
    } else if (type_ == SQL_TYPE_DATE) {
        stamp.timestamp_date = Load<ISC_DATE>(data_);
    } else {
        return std::nullopt;
    }
    const std::chrono::year_month_day ymd{kFirebirdEpoch + std::chrono::days{stamp.timestamp_date}};
    const auto tenths = static_cast<unsigned>(stamp.timestamp_time);  // of milliseconds
    LocalDateTime value;
    value.year = static_cast<int>(ymd.year());
    value.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    value.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    // The reverse of ToIscTime: 450152500 gives hour 12, minute 750 % 60 = 30, second 45015 % 60 =
    // 15 and millisecond 250.
    value.hour = static_cast<int>(tenths / 36000000);
    value.minute = static_cast<int>(tenths / 600000 % 60);
    value.second = static_cast<int>(tenths / 10000 % 60);
    value.millisecond = static_cast<int>(tenths / 10 % 1000);
    return value;
}

// Works from the declared type, not the bound one, so a CHAR is named as such although it is sent
// as VARCHAR.
std::u16string SqlParam::TypeText() const {
    const auto sized = [this](const char* name) {
        return AsciiToText(name) + u"(" + DecimalText(static_cast<int>(length_)) + u")";
    };
    // The precision is the one passed for the storage type, not the declared one: a NUMERIC(5,2)
    // kept in an INTEGER is shown as NUMERIC(9,2).
    const auto numeric = [this](int precision, const char* integer) {
        if (scale_ == 0) return AsciiToText(integer);
        return u"NUMERIC(" + DecimalText(precision) + u"," + DecimalText(-scale_) + u")";
    };
    switch (declaredType_) {
        case SQL_TEXT:
            return sized("CHAR");
        case SQL_VARYING:
            return sized("VARCHAR");
        case SQL_SHORT:
            return numeric(4, "SMALLINT");
        case SQL_LONG:
            return numeric(9, "INTEGER");
        case SQL_INT64:
            return numeric(18, "BIGINT");
        case SQL_FLOAT:
            return u"FLOAT";
        case SQL_DOUBLE:
            return u"DOUBLE PRECISION";
        case SQL_TYPE_DATE:
            return u"DATE";
        case SQL_TYPE_TIME:
            return u"TIME";
        case SQL_TIMESTAMP:
            return u"TIMESTAMP";
        case SQL_BOOLEAN:
            return u"BOOLEAN";
        case SQL_BLOB:
            return u"BLOB";
        default:
            return u"Typ " + DecimalText(static_cast<int>(declaredType_));
    }
}

}  // namespace velkaro
