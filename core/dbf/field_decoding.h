#pragma once
// The decoders of plain field bytes that a scan runs once per value: the end of a text
// without its padding, a single-byte text widened to UTF-16, a right-aligned number, a date.
// Inline, sixteen bytes at a time with SSE2 (always there on x86-64), with a portable way
// elsewhere. Internal to the table engine.

#include <QtGlobal>

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VATRIX_DBF_SSE2 1
#ifdef _MSC_VER
#include <intrin.h>
#endif
#endif

namespace vatrix::dbf::detail {

#ifdef VATRIX_DBF_SSE2
/// The lanes of sixteen bytes that are padding (blanks or NULs), one bit each.
inline unsigned paddingLanes(const unsigned char *sixteen)
{
    // A blank and a NUL are the bytes that are 0x20 once that bit is set.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sixteen));
    const __m128i blank = _mm_set1_epi8(' ');
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(v, blank), blank)));
}

inline int highestBit(unsigned bits)
{
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long index;
    _BitScanReverse(&index, bits);
    return int(index);
#else
    return 31 - __builtin_clz(bits);
#endif
}
#endif

/// Text field bytes without the trailing blanks (and NULs).
inline int trimmedWidth(const unsigned char *bytes, int width)
{
#ifdef VATRIX_DBF_SSE2
    // Text fields are mostly blank padding: sixteen bytes at a time from the end, and the
    // first ones of a wide field through one more load from its start.
    const int full = width;
    while (width >= 16) {
        const unsigned text = ~paddingLanes(bytes + width - 16) & 0xFFFFu;
        if (text)
            return width - 16 + highestBit(text) + 1;
        width -= 16;
    }
    if (full >= 16 && width > 0) {
        const unsigned text = ~paddingLanes(bytes) & ((1u << width) - 1);
        return text ? highestBit(text) + 1 : 0;
    }
#else
    constexpr quint64 kBlanks = 0x2020202020202020ULL;
    while (width >= 8) {
        quint64 tail;
        memcpy(&tail, bytes + width - 8, 8);
        if (tail != kBlanks)
            break;
        width -= 8;
    }
#endif
    while (width > 0 && (bytes[width - 1] == ' ' || bytes[width - 1] == 0))
        --width;
    return width;
}

/// trimmedWidth() of a field no wider than 16 whose sixteen bytes up to its end can be read
/// (those of the record before it): one load.
Q_ALWAYS_INLINE int trimmedShortWidth(const unsigned char *bytes, int width)
{
#ifdef VATRIX_DBF_SSE2
    const unsigned text = ~paddingLanes(bytes + width - 16) & (0xFFFFu & (0xFFFFu << (16 - width)));
    return text ? highestBit(text) + 1 - (16 - width) : 0;
#else
    return trimmedWidth(bytes, width);
#endif
}

#ifdef VATRIX_DBF_SSE2
/// Sixteen bytes widened as they are, then those of the upper half (a few letters of a
/// name) through the table.
Q_ALWAYS_INLINE void widenBlock(const unsigned char *bytes, const char16_t *unicode, char16_t *out)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi8(v, zero));
    for (unsigned upper = unsigned(_mm_movemask_epi8(v)); upper; upper &= upper - 1) {
#if defined(_MSC_VER) && !defined(__clang__)
        unsigned long k;
        _BitScanForward(&k, upper);
#else
        const int k = __builtin_ctz(upper);
#endif
        out[k] = unicode[bytes[k]];
    }
}
#endif

/// Widens `size` bytes of a single-byte code page into `out` through its `unicode` table,
/// sixteen at a time where the bytes are ASCII. Whole blocks of sixteen are read and written
/// where `readable` (bytes from `bytes` on) and `room` (characters of `out`) allow it: a
/// caller that has room past the text saves the work of its tail.
Q_ALWAYS_INLINE void widen(const unsigned char *bytes, size_t size, size_t readable, const char16_t *unicode, char16_t *out,
                           size_t room)
{
    size_t i = 0;
#ifdef VATRIX_DBF_SSE2
    for (; i + 16 <= size; i += 16)
        widenBlock(bytes + i, unicode, out + i);
    if (i == size)
        return;
    if (i + 16 <= readable && i + 16 <= room)
        return widenBlock(bytes + i, unicode, out + i);
    if (size >= 16)
        return widenBlock(bytes + size - 16, unicode, out + size - 16);  // the last sixteen again, overlapping
#else
    Q_UNUSED(readable);
    Q_UNUSED(room);
#endif
    // Eight at a time: the ASCII half of every single-byte code page is ASCII.
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        memcpy(&word, bytes + i, 8);
        if (word & 0x8080808080808080ULL) {
            for (size_t k = i; k < i + 8; ++k)
                out[k] = unicode[bytes[k]];
        } else {
            for (size_t k = i; k < i + 8; ++k)
                out[k] = char16_t(bytes[k]);
        }
    }
    for (; i < size; ++i)
        out[i] = unicode[bytes[i]];
}

/// widen() where whole blocks of sixteen can be read from `bytes` and written to `out` up to
/// `size` rounded up to sixteen.
Q_ALWAYS_INLINE void widenBlocks(const unsigned char *bytes, int size, const char16_t *unicode, char16_t *out)
{
#ifdef VATRIX_DBF_SSE2
    for (int i = 0; i < size; i += 16)
        widenBlock(bytes + i, unicode, out + i);
#else
    widen(bytes, size_t(size), size_t(size), unicode, out, size_t(size));
#endif
}

#ifdef VATRIX_DBF_SSE2
/// Eight digit values (0..9, the first byte the most significant) as one number, without a
/// loop: pairs, then fours, then the eight.
inline quint64 eightDigits(quint64 v)
{
    v = v * 10 + (v >> 8);
    return (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32)))
            + (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32))))
           >> 32;
}
#endif

/// What reading the right-aligned numbers of one field takes, worked out once per field: a
/// number as dBase programs write it, in a field of at most sixteen bytes, is blanks, an
/// optional minus, digits, and a point before exactly the last `decimals` of them.
struct NumberShape {
    alignas(16) unsigned char fieldLanes[16] = {};   // 0xFF on the field's lanes: the last `width` of sixteen
    alignas(16) unsigned char beforePoint[16] = {};  // 0xFF on the lanes the whole digits take once moved past the point
    alignas(16) unsigned char afterPoint[16] = {};   // 0xFF on the lanes after the point (all of them without one)
    unsigned field = 0;       // the field's lanes, one bit each
    unsigned point = 0;       // the point's lane; 0 without decimals
    quint64 moneyLimit = 0;   // the most digits that are money exactly (fourteen whole ones)
    qint64 moneyScale = 0;    // 10^(4 - decimals): the digits as a count of 1/10 000
    bool usable = false;      // a width of 1..16 with 0..4 decimals, fewer than the width
};

inline NumberShape numberShape(int width, int decimals)
{
    NumberShape s;
    if (width < 1 || width > 16 || decimals < 0 || decimals > 4 || decimals >= width)
        return s;
    const int pointLane = decimals > 0 ? 15 - decimals : 16;
    for (int lane = 0; lane < 16; ++lane) {
        s.fieldLanes[lane] = lane >= 16 - width ? 0xFF : 0;
        s.beforePoint[lane] = decimals > 0 && lane <= pointLane ? 0xFF : 0;
        s.afterPoint[lane] = lane > pointLane || decimals == 0 ? 0xFF : 0;
    }
    s.field = 0xFFFFu & (0xFFFFu << (16 - width));
    s.point = decimals > 0 ? 1u << pointLane : 0;
    s.moneyLimit = decimals == 0 ? 99999999999999ULL : ~0ULL;
    s.moneyScale = decimals == 0 ? 10000 : decimals == 1 ? 1000 : decimals == 2 ? 100 : decimals == 3 ? 10 : 1;
    s.usable = true;
    return s;
}

/// A right-aligned number (see NumberShape) whose field ends at `end`: *digits are its digits
/// read as one number, the point left out. The sixteen bytes up to `end` are read at once, those
/// before the field left out: the caller makes sure they can be read. false for any other form
/// (and without SSE2), which the general readers take.
Q_ALWAYS_INLINE bool rightAlignedDigits(const unsigned char *end, const NumberShape &shape, quint64 *digits, bool *negative)
{
#ifdef VATRIX_DBF_SSE2
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(end - 16));
    const __m128i values = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_and_si128(_mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values),
                                          _mm_load_si128(reinterpret_cast<const __m128i *>(shape.fieldLanes)));
    // Digits (and the point among them) up to the field's end, with nothing else between.
    const unsigned number = unsigned(_mm_movemask_epi8(isDigit)) | shape.point;
    const unsigned first = number & (0u - number);
    if (number + first != 0x10000u)
        return false;
    if (shape.point && !(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')))) & shape.point))
        return false;
    // Before them blanks, or a minus right before the first.
    *negative = false;
    if (const unsigned before = shape.field & ~number) {
        const unsigned rest = before & ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
        if (rest) {
            if (rest != (first >> 1) || !(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')))) & rest))
                return false;
            *negative = true;
        }
    }
    // The whole digits one lane on, over the point: one run of digits.
    const __m128i t = _mm_and_si128(values, isDigit);
    const __m128i joined = _mm_or_si128(_mm_and_si128(_mm_slli_si128(t, 1), _mm_load_si128(reinterpret_cast<const __m128i *>(shape.beforePoint))),
                                        _mm_and_si128(t, _mm_load_si128(reinterpret_cast<const __m128i *>(shape.afterPoint))));
    alignas(16) quint64 halves[2];
    _mm_store_si128(reinterpret_cast<__m128i *>(halves), joined);
    *digits = eightDigits(halves[0]) * 100000000ULL + eightDigits(halves[1]);
    return true;
#else
    Q_UNUSED(end);
    Q_UNUSED(shape);
    Q_UNUSED(digits);
    Q_UNUSED(negative);
    return false;
#endif
}

/// A right-aligned number as a count of 1/10 000, as Currency holds money: exactly what its
/// digits say. false for any other form, or more than fourteen whole digits.
Q_ALWAYS_INLINE bool rightAlignedMoney(const unsigned char *end, const NumberShape &shape, qint64 *raw)
{
    quint64 digits = 0;
    bool negative = false;
    if (!rightAlignedDigits(end, shape, &digits, &negative) || digits > shape.moneyLimit)
        return false;
    *raw = negative ? -qint64(digits) * shape.moneyScale : qint64(digits) * shape.moneyScale;
    return true;
}

/// "YYYYMMDD" as a Julian day number (proleptic Gregorian, as QDate counts); 0 when the bytes
/// are not eight digits of a real date.
Q_ALWAYS_INLINE qint64 julianDayOfDigits(const unsigned char *p)
{
    quint64 w;
    memcpy(&w, p, 8);
    // Every byte 0x30..0x39: its high half 3, and still 3 after adding 6.
    if ((w & 0xF0F0F0F0F0F0F0F0ULL) != 0x3030303030303030ULL
        || ((w + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) != 0x3030303030303030ULL)
        return 0;
    const int year = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
    const int month = (p[4] - '0') * 10 + (p[5] - '0');
    const int day = (p[6] - '0') * 10 + (p[7] - '0');
    static constexpr int kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month] + (month == 2 && leap))
        return 0;
    // Fliegel and Van Flandern's count, from March so that the leap day ends a year.
    const qint64 a = (14 - month) / 12, y = year + 4800 - a, m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

}  // namespace vatrix::dbf::detail
