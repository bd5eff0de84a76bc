/*
 * Translates between the bytes of a record and SQLite values. Reading goes through decodeField,
 * which yields a typed FieldValue, and resultField, which hands that to SQLite; text and date
 * values point into the record, so its buffer must stay alive until the result is set. Writing
 * goes through encodeField, which checks and formats a value before it touches the field's bytes.
 * parseNumber, numberOfValue and compareNumbers let a stored number be compared with an SQL
 * operand without building a result first.
 */
#include "core/dbf/dbf_values.h"

#include "core/dbf/codepages.h"
#include "core/text/formats.h"

#include <sqlite3.h>

#include <QDate>

#include <charconv>
#include <cmath>
#include <cstring>

namespace vatrix::dbf::detail {
namespace {

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The bytes are widened before shifting, because a byte promoted to a signed int could be shifted
// into the sign bit.
quint32 be32(const unsigned char *p) { return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]); }
qint32 le32s(const unsigned char *p) { return qint32(quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24)); }
qint64 le64s(const unsigned char *p)
{
    quint64 v = 0;
    // Runs from the highest byte down, so p[0] ends up lowest: 10 27 followed by six zero bytes
    // gives 0x2710, or 10000.
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return qint64(v);
}
double leDouble(const unsigned char *p)
{
    const qint64 bits = le64s(p);
    double d;
    // Copying the bits avoids a misaligned or aliasing read through a double pointer, and
    // assembling them by shifts first makes the result independent of the host's byte order.
    memcpy(&d, &bits, 8);
    return d;
}
// dBase 7 stores doubles big-endian with the sign bit flipped for positives and every bit
// flipped for negatives, so that the bytes sort as the numbers do.
double dbase7Double(const unsigned char *p)
{
    quint64 v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    // A set top bit means a positive number. 1.0 is stored as BF F0 00... and loses just that bit
    // to become 3FF0...; -1.0 is stored as 40 0F FF... and is inverted whole to BFF0....
    if (v & (quint64(1) << 63))
        v ^= (quint64(1) << 63);
    else
        v = ~v;
    double d;
    memcpy(&d, &v, 8);
    return d;
}

// Names a field in error texts with its type and size, such as "PRET (N 10,2)", or "COD (C 8)"
// when it has no decimals.
QString fieldLabel(const Field &field)
{
    return field.decimals > 0 ? QStringLiteral("%1 (%2 %3,%4)").arg(field.name, QString(QChar(field.type))).arg(field.width).arg(field.decimals)
                              : QStringLiteral("%1 (%2 %3)").arg(field.name, QString(QChar(field.type))).arg(field.width);
}

QString valueText(sqlite3_value *value)
{
    // The text is requested before its byte count, since sqlite3_value_text may convert the value
    // and sqlite3_value_bytes then reports the converted length. SQL NULL gives an empty string.
    const auto *t = sqlite3_value_text(value);
    return t ? QString::fromUtf8(reinterpret_cast<const char *>(t), sqlite3_value_bytes(value)) : QString();
}

// A decimal text split into its parts; false when the text is not a plain decimal number.
struct Decimal {
    // Keeps the digits as text, so that rounding works on the decimal digits and not on a binary
    // approximation.
    bool negative = false;
    std::string whole;     // without leading zeros
    std::string fraction;  // without trailing zeros
};

// Appends to *out, so the caller must pass a fresh Decimal. " -007.50 " becomes negative, whole
// "7", fraction "5". "5." and ".5" are accepted, while ".", "1e5" and inner spaces are not.
bool parseDecimal(std::string_view s, Decimal *out)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    size_t end = s.size();
    while (end > i && s[end - 1] == ' ')
        --end;
    if (i < end && (s[i] == '-' || s[i] == '+'))
        out->negative = s[i++] == '-';
    bool digits = false;
    while (i < end && isDigit(s[i])) {
        // Leading zeros are skipped but still count as digits, so "000" is a valid zero with an
        // empty whole part.
        if (!(out->whole.empty() && s[i] == '0'))
            out->whole.push_back(s[i]);
        digits = true;
        ++i;
    }
    if (i < end && s[i] == '.') {
        ++i;
        while (i < end && isDigit(s[i])) {
            out->fraction.push_back(s[i]);
            digits = true;
            ++i;
        }
    }
    if (!digits || i != end)
        return false;
    while (!out->fraction.empty() && out->fraction.back() == '0')
        out->fraction.pop_back();
    return true;
}

// Rounds to `decimals` (halves away from zero, as dBase programs write numeric fields) and
// writes the number as dBase does: no leading zeros, exactly `decimals` decimals.
std::string formatDecimal(Decimal d, int decimals)
{
    // One run of digits with the decimal point implied, padded so that at least `decimals` of them
    // follow it. decimals must not be negative.
    std::string digits = d.whole + d.fraction + std::string(size_t(qMax(0, decimals - int(d.fraction.size()))), '0');
    const size_t keep = d.whole.size() + size_t(decimals);
    if (digits.size() > keep) {
        // The first dropped digit alone decides the rounding. 9.995 with two decimals is "9995":
        // the 5 goes, "999" carries to "000" and gains a leading 1, and "1000" splits into
        // "10.00".
        const char first = digits[keep];
        digits.resize(keep);
        if (first >= '5') {
            int k = int(digits.size()) - 1;
            while (k >= 0 && digits[size_t(k)] == '9')
                digits[size_t(k--)] = '0';
            if (k >= 0)
                ++digits[size_t(k)];
            else
                digits.insert(digits.begin(), '1');
        }
    }
    // Split from the right, so a digit gained by the carry falls into the whole part.
    std::string whole = digits.substr(0, digits.size() - size_t(decimals));
    std::string fraction = digits.substr(digits.size() - size_t(decimals));
    whole.erase(0, qMin(whole.find_first_not_of('0'), whole.size()));
    if (whole.empty())
        whole = "0";
    // Suppresses the minus sign when rounding leaves nothing: -0.004 with two decimals is written
    // "0.00".
    const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
    std::string out = (d.negative && !zero) ? "-" : "";
    out += whole;
    if (decimals > 0)
        out += "." + fraction;
    return out;
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

}  // namespace


// Reads a numeric field in two stages: a quick loop for plain integers, then a stricter path for
// everything else. A blank field, a lone sign or text that is not a number returns n without a
// value.
Number parseNumber(const unsigned char *bytes, int width, int decimals)
{
    Number n;
    int i = 0;
    while (i < width && (bytes[i] == ' ' || bytes[i] == 0))
        ++i;
    int end = trimmedWidth(bytes, width);
    if (i >= end)
        return n;
    // The common case: optional sign and digits only.
    bool negative = false;
    int j = i;
    if (bytes[j] == '-' || bytes[j] == '+')
        negative = bytes[j++] == '-';
    // Up to 18 digits fit a qint64 without an overflow check. Longer numbers, and fields that
    // declare decimals, go on to the floating-point path, so "12" in a field with two decimals
    // becomes the real 12.0.
    if (decimals == 0 && j < end && end - j <= 18) {
        qint64 v = 0;
        int k = j;
        for (; k < end && isDigit(bytes[k]); ++k)
            v = v * 10 + (bytes[k] - '0');
        // A sign without digits is kept out by the j < end test, and a stop at another character,
        // as in "12.5", falls through to the general path.
        if (k == end) {
            n.kind = Number::Integer;
            n.i = negative ? -v : v;
            return n;
        }
    }
    char buf[80];
    int len = 0;
    bool digits = false;
    // A plus sign, which from_chars does not take, only before the number itself.
    if (bytes[i] == '+' && i + 1 < end && (isDigit(bytes[i + 1]) || bytes[i + 1] == '.' || bytes[i + 1] == ','))
        ++i;
    for (int k = i; k < end; ++k) {
        char c = char(bytes[k]);
        // A decimal comma is read as a point, so "3,5" gives 3.5.
        if (c == ',')
            c = '.';
        if (!(isDigit(c) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return n;  // "*****" of an overflowed field, letters...
        digits |= isDigit(c);
        if (len < int(sizeof buf) - 1)
            buf[len++] = c;
    }
    if (!digits)
        return n;
    buf[len] = 0;
    double d = 0;
    const auto res = std::from_chars(buf, buf + len, d);
    // The whole text must be consumed: in "1-2" the conversion stops at the minus sign, and the
    // field counts as having no number. A value out of range is refused too.
    if (res.ec != std::errc() || res.ptr != buf + len)
        return n;
    n.kind = Number::Real;
    n.d = d;
    return n;
}

int compareNumbers(const Number &a, const Number &b)
{
    // Integers are compared as such, because large neighbours like 9007199254740992 and
    // 9007199254740993 would be equal as doubles. Callers must sort out Numbers without a value
    // first, since below anything that is not an Integer is compared through its d.
    if (a.kind == Number::Integer && b.kind == Number::Integer)
        return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    const long double x = a.kind == Number::Integer ? (long double)a.i : (long double)a.d;
    const long double y = b.kind == Number::Integer ? (long double)b.i : (long double)b.d;
    return x < y ? -1 : (x > y ? 1 : 0);
}

Number numberOfValue(sqlite3_value *value)
{
    Number n;
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        n.kind = Number::Integer;
        n.i = sqlite3_value_int64(value);
        break;
    case SQLITE_FLOAT:
        n.kind = Number::Real;
        n.d = sqlite3_value_double(value);
        break;
    case SQLITE_TEXT: {
        // SQLite applies the column's numeric affinity to a text operand that looks like a
        // number; anything else never equals a number.
        const auto *t = sqlite3_value_text(value);
        const int len = sqlite3_value_bytes(value);
        Decimal d;
        if (!t || !parseDecimal(std::string_view(reinterpret_cast<const char *>(t), size_t(len)), &d))
            break;
        // Trailing zeros are already gone from the fraction, so "12.00" counts as the integer 12.
        // The limit of 18 digits keeps std::stoll within range.
        if (d.fraction.empty() && d.whole.size() <= 18) {
            n.kind = Number::Integer;
            n.i = d.whole.empty() ? 0 : std::stoll(d.whole);
            if (d.negative)
                n.i = -n.i;
        } else {
            n.kind = Number::Real;
            n.d = std::strtod(reinterpret_cast<const char *>(t), nullptr);
        }
        break;
    }
    default:
        break;
    }
    return n;
}

// Returns the eight digits stored in a D field, or an empty array when the text is no usable date.
// "2024-03-05 10:20" gives "20240305"; the time of day is dropped.
QByteArray dateBytesOf(QStringView text)
{
    const QString t = text.trimmed().toString();
    QDate date;
    // The length is tested before the characters at 4, 7 and 10 are looked at, so short text does
    // not index past its end.
    if (t.size() >= 10 && t[4] == u'-' && t[7] == u'-' && (t.size() == 10 || t[10] == u' ' || t[10] == u'T'))
        date = QDate::fromString(t.left(10), u"yyyy-MM-dd");
    else if (t.size() == 8 && t.indexOf(u'.') < 0)
        date = QDate::fromString(t, u"yyyyMMdd");
    else
        date = text::parseDate(t);
    // Years outside 1 to 9999 would not fit the four digits of the stored form.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return {};
    char buf[16];
    snprintf(buf, sizeof buf, "%04d%02d%02d", date.year(), date.month(), date.day());
    return QByteArray(buf, 8);
}

// Interprets one field by its type. A return of v as constructed means NULL, and that is also the
// answer for blank, damaged or unsupported content, so reading a record does not fail here.
FieldValue decodeField(const Header &header, const Field &field, const unsigned char *record)
{
    FieldValue v;
    const unsigned char *p = record + field.offset;
    const int w = field.width;
    if (field.nullBit >= 0 && header.nullFlagsField >= 0) {
        const Field &flags = header.fields[header.nullFlagsField];
        // Bit 10, for example, is tested in the second flag byte with mask 4. This comes before
        // the type switch, so the leftover bytes of a NULL field are not interpreted.
        if (record[flags.offset + field.nullBit / 8] & (1 << (field.nullBit % 8)))
            return v;
    }
    // Leaves v untouched unless the day is positive and valid and the time lies within one day; an
    // all-zero field therefore stays NULL.
    auto dateTime = [&](qint64 julianDay, qint64 msOfDay) {
        const QDate date = QDate::fromJulianDay(julianDay);
        if (julianDay <= 0 || !date.isValid() || msOfDay < 0 || msOfDay >= 86400000)
            return;
        v.kind = FieldValue::DateTime;
        v.i = julianDay;
        v.ms = msOfDay;
    };
    switch (field.type) {
    case 'C':
    case 'V': {
        int n = trimmedWidth(p, w);
        // A Visual FoxPro varchar shorter than its field: its length is the field's last byte.
        if (field.varLengthBit >= 0 && header.nullFlagsField >= 0 && w > 0) {
            const Field &flags = header.fields[header.nullFlagsField];
            if (record[flags.offset + field.varLengthBit / 8] & (1 << (field.varLengthBit % 8)))
                n = qMin<int>(p[w - 1], w - 1);
        }
        v.kind = FieldValue::Text;
        // Points into the record without copying, so v is valid for as long as the record buffer
        // is.
        v.bytes = p;
        v.size = n;
        return v;
    }
    case 'N':
    case 'F': {
        const Number n = parseNumber(p, w, field.decimals);
        // A field without decimals can still hold "12.5", which comes back from parseNumber as
        // Real and is passed on as such.
        if (n.kind == Number::Integer && field.decimals == 0) {
            v.kind = FieldValue::Integer;
            v.i = n.i;
        } else if (n.kind != Number::Null) {
            v.kind = FieldValue::Real;
            v.d = n.kind == Number::Integer ? double(n.i) : n.d;
        }
        return v;
    }
    case 'D':
        // Eight zeros count as an empty date, and a field of spaces fails the digit test below;
        // both read as NULL.
        if (w != 8 || memcmp(p, "00000000", 8) == 0)
            return v;
        for (int i = 0; i < 8; ++i) {
            if (!isDigit(p[i]))
                return v;
        }
        v.kind = FieldValue::Date;
        v.bytes = p;
        v.size = 8;
        return v;
    case 'L':
        // Anything else, such as a space or '?', is neither true nor false and reads as NULL.
        switch (p[0]) {
        case 'T': case 't': case 'Y': case 'y': v.kind = FieldValue::Integer; v.i = 1; return v;
        case 'F': case 'f': case 'N': case 'n': v.kind = FieldValue::Integer; v.i = 0; return v;
        default: return v;
        }
    case 'I':
    case '+':
        // An unexpected width leaves the switch and ends as NULL, so four bytes are not read from
        // a narrower field.
        if (w != 4)
            break;
        v.kind = FieldValue::Integer;
        // dBase 7 stores integers big-endian with the sign bit flipped, so they sort as bytes: 80
        // 00 00 05 is 5 and 7F FF FF FF is -1. The other flavors are read as little-endian.
        v.i = header.flavor == Flavor::DBase7 ? qint64(qint32(be32(p) ^ 0x80000000u)) : qint64(le32s(p));
        return v;
    case 'O':
        if (w != 8)
            break;
        v.kind = FieldValue::Real;
        v.d = dbase7Double(p);
        return v;
    case 'B':
        if (header.flavor != Flavor::FoxPro || w != 8)
            break;  // dBase: a binary memo
        v.kind = FieldValue::Real;
        v.d = leDouble(p);
        return v;
    case 'Y':
        if (w != 8)
            break;
        v.kind = FieldValue::Real;
        // The stored integer counts ten-thousandths: 125000 stands for 12.5.
        v.d = double(le64s(p)) / 10000.0;
        return v;
    case 'T':
        // The first four bytes are the Julian day, the next four the milliseconds since midnight.
        if (w == 8)
            dateTime(le32s(p), le32s(p + 4));
        return v;
    case '@': {
        if (w != 8)
            break;
        const double ms = dbase7Double(p);
        // The bounds keep the conversion to qint64 defined, since casting NaN or a huge double is
        // not. The total then splits into day and time: 212544003600000 is day 2460000 and 3600000
        // ms, one o'clock.
        if (ms > 0 && std::isfinite(ms) && ms <= 1e15) {
            const qint64 total = qint64(ms);
            dateTime(total / 86400000, total % 86400000);
        }
        return v;
    }
    default:
        break;
    }
    return v;  // memo, general, picture and types this engine does not read
}

// Needs a buffer of at least 32 bytes and returns the text's length. Milliseconds are cut, not
// rounded: 3723999 ms gives 01:02:03.
int dateTimeText(qint64 julianDay, qint64 msOfDay, char *buf)
{
    const QDate date = QDate::fromJulianDay(julianDay);
    const qint64 s = msOfDay / 1000;
    return snprintf(buf, 32, "%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(), int(s / 3600),
                    int(s / 60 % 60), int(s % 60));
}

void resultField(sqlite3_context *ctx, const Header &header, const Field &field, const unsigned char *record,
                 std::string &scratch)
{
    const FieldValue v = decodeField(header, field, record);
    switch (v.kind) {
    case FieldValue::Null:
        sqlite3_result_null(ctx);
        return;
    case FieldValue::Integer:
        sqlite3_result_int64(ctx, v.i);
        return;
    case FieldValue::Real:
        sqlite3_result_double(ctx, v.d);
        return;
    case FieldValue::Text: {
        // An empty text field yields an empty string and not NULL, so the two stay distinct in
        // SQL. The literal is static and needs no copy.
        if (v.size == 0) {
            sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
            return;
        }
        bool ascii = true;
        for (int i = 0; i < v.size && ascii; ++i)
            ascii = v.bytes[i] < 0x80;
        // Bytes below 0x80 are passed on as UTF-8 without conversion. SQLite is told to copy them
        // because the record buffer can be reused.
        if (ascii) {
            sqlite3_result_text(ctx, reinterpret_cast<const char *>(v.bytes), v.size, SQLITE_TRANSIENT);
        } else {
            // The caller's string is cleared and reused, which spares an allocation for many of
            // the converted values.
            scratch.clear();
            header.codePage->appendUtf8(v.bytes, size_t(v.size), scratch);
            sqlite3_result_text(ctx, scratch.data(), int(scratch.size()), SQLITE_TRANSIENT);
        }
        return;
    }
    case FieldValue::Date: {
        const unsigned char *p = v.bytes;
        // "20240305" becomes "2024-03-05". The array has no terminating zero, so the length is
        // passed explicitly.
        const char buf[10] = {char(p[0]), char(p[1]), char(p[2]), char(p[3]), '-', char(p[4]), char(p[5]), '-', char(p[6]), char(p[7])};
        sqlite3_result_text(ctx, buf, 10, SQLITE_TRANSIENT);
        return;
    }
    case FieldValue::DateTime: {
        char buf[32];
        sqlite3_result_text(ctx, buf, dateTimeText(v.i, v.ms, buf), SQLITE_TRANSIENT);
        return;
    }
    }
}

// Writes one value into its field, filling unused width with spaces. The failing paths return
// before any byte of the record is changed, so a refused value leaves the former one in place.
bool encodeField(const Header &header, const Field &field, sqlite3_value *value, unsigned char *record, QString *error)
{
    unsigned char *p = record + field.offset;
    const int w = field.width;
    const int type = sqlite3_value_type(value);
    switch (field.type) {
    case 'C': {
        QByteArray bytes;
        // A blob is stored byte for byte, without the code page. SQL NULL leaves bytes empty, so
        // the field is filled with spaces.
        if (type == SQLITE_BLOB)
            bytes = QByteArray(static_cast<const char *>(sqlite3_value_blob(value)), sqlite3_value_bytes(value));
        else if (type != SQLITE_NULL)
            bytes = header.codePage->encode(valueText(value));
        // Text longer than the field is cut, as dBase does; for UTF-8 tables on a character boundary.
        qsizetype n = qMin<qsizetype>(bytes.size(), w);
        // bytes[n] is the first byte cut off; while it is a continuation byte, the cut moves back.
        // With width 2, the bytes 61 C8 99 would lose half a character, so n drops to 1 and a
        // space fills the rest.
        if (header.codePage == &utf8() && n < bytes.size()) {
            while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80)
                --n;
        }
        memcpy(p, bytes.constData(), size_t(n));
        memset(p + n, ' ', size_t(w - n));
        return true;
    }
    case 'N':
    case 'F': {
        if (type == SQLITE_NULL) {
            memset(p, ' ', size_t(w));
            return true;
        }
        std::string text;
        if (type == SQLITE_INTEGER) {
            text = std::to_string(sqlite3_value_int64(value));
        } else if (type == SQLITE_FLOAT) {
            const double d = sqlite3_value_double(value);
            if (!std::isfinite(d))
                return fail(error, QStringLiteral("valoarea %1 nu poate fi scrisa in campul %2").arg(d).arg(fieldLabel(field)));
            char buf[512];
            // Fixed notation avoids the exponent that parseDecimal refuses. It gives the shortest
            // digits that identify the double, so 2.675 is rounded from those digits to 2.68,
            // although its binary value lies slightly lower.
            const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
            text.assign(buf, res.ptr);
        } else {
            const auto *t = sqlite3_value_text(value);
            text.assign(reinterpret_cast<const char *>(t ? t : reinterpret_cast<const unsigned char *>("")),
                        size_t(sqlite3_value_bytes(value)));
            // Text made of spaces alone, or empty, is stored blank like NULL.
            if (text.find_first_not_of(' ') == std::string::npos) {
                memset(p, ' ', size_t(w));
                return true;
            }
        }
        Decimal d;
        if (!parseDecimal(text, &d))
            return fail(error, QStringLiteral("valoarea \"%1\" nu este un numar (campul %2)")
                                   .arg(QString::fromStdString(text), fieldLabel(field)));
        const std::string formatted = formatDecimal(d, field.decimals);
        // A number too wide is refused rather than cut: 1234.5 in an N field of 6,2 formats as
        // "1234.50", which takes seven bytes.
        if (int(formatted.size()) > w)
            return fail(error, QStringLiteral("numarul %1 nu incape in campul %2")
                                   .arg(QString::fromStdString(formatted), fieldLabel(field)));
        // Numbers are right-aligned: "12.50" in eight bytes gets three spaces in front.
        memset(p, ' ', size_t(w - int(formatted.size())));
        memcpy(p + (w - int(formatted.size())), formatted.data(), formatted.size());
        return true;
    }
    case 'D': {
        if (w != 8)
            break;
        if (type == SQLITE_NULL) {
            memset(p, ' ', 8);
            return true;
        }
        const QString text = valueText(value);
        if (type == SQLITE_TEXT && text.trimmed().isEmpty()) {
            memset(p, ' ', 8);
            return true;
        }
        // Dates are taken from text alone; a number or blob leaves bytes empty and is refused
        // below.
        const QByteArray bytes = type == SQLITE_TEXT ? dateBytesOf(text) : QByteArray();
        if (bytes.isEmpty())
            return fail(error, QStringLiteral("data invalida \"%1\" pentru campul %2").arg(text, fieldLabel(field)));
        memcpy(p, bytes.constData(), 8);
        return true;
    }
    case 'L': {
        char c = ' ';
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            c = sqlite3_value_double(value) != 0 ? 'T' : 'F';
        } else if (type != SQLITE_NULL) {
            // Upper-casing makes the accepted words independent of case. Empty text keeps the
            // space set above and so reads back as NULL.
            const QString t = valueText(value).trimmed().toUpper();
            if (t == u"T" || t == u"Y" || t == u"1" || t == u"TRUE" || t == u"DA")
                c = 'T';
            else if (t == u"F" || t == u"N" || t == u"0" || t == u"FALSE" || t == u"NU")
                c = 'F';
            else if (!t.isEmpty())
                return fail(error, QStringLiteral("valoarea \"%1\" nu este logica (campul %2)").arg(t, fieldLabel(field)));
        }
        p[0] = static_cast<unsigned char>(c);
        return true;
    }
    default:
        break;
    }
    // Reached by types that have no writer here and by a date field whose width is not 8.
    return fail(error, QStringLiteral("campul %1 nu poate fi scris de acest program").arg(fieldLabel(field)));
}

}  // namespace vatrix::dbf::detail
