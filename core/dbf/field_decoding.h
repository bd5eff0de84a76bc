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
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sixteen));
    return unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_setzero_si128()))));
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
inline int trimmedShortWidth(const unsigned char *bytes, int width)
{
#ifdef VATRIX_DBF_SSE2
    const unsigned text = ~paddingLanes(bytes + width - 16) & (0xFFFFu & (0xFFFFu << (16 - width)));
    return text ? highestBit(text) + 1 - (16 - width) : 0;
#else
    return trimmedWidth(bytes, width);
#endif
}

/// Widens `size` bytes of a single-byte code page into `out` through its `unicode` table,
/// sixteen at a time where the bytes are ASCII. Whole blocks of sixteen are read and written
/// where `readable` (bytes from `bytes` on) and `room` (characters of `out`) allow it: a
/// caller that has room past the text saves the work of its tail.
inline void widen(const unsigned char *bytes, size_t size, size_t readable, const char16_t *unicode, char16_t *out,
                  size_t room)
{
    size_t i = 0;
#ifdef VATRIX_DBF_SSE2
    const auto block = [&](size_t at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at));
        if (_mm_movemask_epi8(v) == 0) {
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at + 8), _mm_unpackhi_epi8(v, zero));
        } else {
            for (size_t k = at; k < at + 16; ++k)
                out[k] = unicode[bytes[k]];
        }
    };
    for (; i + 16 <= size; i += 16)
        block(i);
    if (i == size)
        return;
    if (i + 16 <= readable && i + 16 <= room)
        return block(i);
    if (size >= 16)
        return block(size - 16);  // the last sixteen again, overlapping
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

/// A number as dBase programs write it, right-aligned in a field of at most sixteen bytes:
/// blanks, an optional minus, digits, and a point before exactly the last `decimals` of them.
/// The sixteen bytes up to the field's end (`end`) are read at once and those before the field
/// left out. *digits: the digits read as one number, the point as a 0 digit. false for any
/// other form (and without SSE2), which the general readers take.
inline bool rightAlignedNumber(const unsigned char *end, int width, int decimals, quint64 *digits, bool *negative)
{
#ifdef VATRIX_DBF_SSE2
    if (width > 16 || width < 1 || decimals < 0 || decimals >= width)
        return false;
    // Lanes 16 - width .. 15 are the field's.
    alignas(16) static constexpr unsigned char kFieldLanes[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(end - 16));
    const __m128i field = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kFieldLanes + width));
    const __m128i values = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_and_si128(_mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values), field);
    const unsigned digitLanes = unsigned(_mm_movemask_epi8(isDigit));
    const unsigned fieldLanes = 0xFFFFu & (0xFFFFu << (16 - width));
    const unsigned point = decimals > 0 ? 1u << (15 - decimals) : 0;
    // Digits (and the point among them) up to the field's end, with nothing else between.
    const unsigned number = digitLanes | point;
    const unsigned first = number & (0u - number);
    if (number + first != 0x10000u)
        return false;
    if (point && !(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')))) & point))
        return false;
    // Before them only blanks, and a minus right before the first.
    const unsigned before = fieldLanes & ~number;
    const unsigned blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
    const unsigned minus = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')))) & before & (first >> 1);
    if (before & ~blanks & ~minus)
        return false;
    alignas(16) quint64 halves[2];
    _mm_store_si128(reinterpret_cast<__m128i *>(halves), _mm_and_si128(values, isDigit));
    *digits = eightDigits(halves[0]) * 100000000ULL + eightDigits(halves[1]);
    *negative = minus != 0;
    return true;
#else
    Q_UNUSED(end);
    Q_UNUSED(width);
    Q_UNUSED(decimals);
    Q_UNUSED(digits);
    Q_UNUSED(negative);
    return false;
#endif
}

/// A right-aligned number (see above) with at most four decimals as a count of 1/10 000, as
/// Currency holds money. false for any other form, or when it would not fit.
inline bool rightAlignedMoney(const unsigned char *end, int width, int decimals, qint64 *raw)
{
    quint64 digits = 0;
    bool negative = false;
    if (decimals > 4 || !rightAlignedNumber(end, width, decimals, &digits, &negative))
        return false;
    // The point was read as a digit: whole * 10^(decimals + 1) + fraction.
    qint64 v = 0;
    switch (decimals) {
    case 0:
        if (digits >= 100000000000000ULL)
            return false;
        v = qint64(digits) * 10000;
        break;
    case 1: v = qint64(digits / 100) * 10000 + qint64(digits % 10) * 1000; break;
    case 2: v = qint64(digits / 1000) * 10000 + qint64(digits % 100) * 100; break;
    case 3: v = qint64(digits / 10000) * 10000 + qint64(digits % 1000) * 10; break;
    default: v = qint64(digits / 100000) * 10000 + qint64(digits % 10000); break;
    }
    *raw = negative ? -v : v;
    return true;
}

/// "YYYYMMDD" as a Julian day number (proleptic Gregorian, as QDate counts); 0 when the bytes
/// are not eight digits of a real date.
inline qint64 julianDayOfDigits(const unsigned char *p)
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
