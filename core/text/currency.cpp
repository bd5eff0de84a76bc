#include "core/text/currency.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vatrix {

namespace {

// n / d rounded to the nearest integer, halves to even (d != 0), without narrowing.
__int128 quotientHalfEven(__int128 n, __int128 d)
{
    if (d < 0) {
        n = -n;
        d = -d;
    }
    __int128 q = n / d;
    __int128 r = n % d;
    if (r < 0) {  // make r non-negative so that q is the floor
        r += d;
        q -= 1;
    }
    const __int128 twice = 2 * r;
    if (twice > d || (twice == d && (q & 1) != 0))
        q += 1;
    return q;
}

}  // namespace

int64_t divideHalfEven(__int128 n, __int128 d)
{
    return static_cast<int64_t>(quotientHalfEven(n, d));
}

int64_t RoundHalfUp(double x)
{
    return static_cast<int64_t>(x + 0.5);
}

Currency Currency::fromDouble(double value)
{
    // This bound keeps the scaled value within 9e18, under the 64-bit limit of about 9.22e18;
    // anything else becomes zero.
    if (!std::isfinite(value) || std::fabs(value) > 9e14)
        return Currency();
    // Through the shortest decimal text that reads back as the same double, so that 0.1 is
    // taken as 0.1000 and binary noise does not push a half the wrong way. to_chars does not
    // depend on the C locale.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc())
        return Currency();
    return parse(buf, size_t(res.ptr - buf)).value_or(Currency());
}

std::optional<Currency> Currency::parse(QStringView text)
{
    char buf[64];
    size_t n = 0;
    for (QChar ch : text) {
        if (n >= sizeof buf)
            return std::nullopt;
        if (ch.unicode() > 0x7F)
            return std::nullopt;
        buf[n++] = static_cast<char>(ch.unicode());
    }
    return parse(buf, n);
}

std::optional<Currency> Currency::parse(const char *data, size_t size)
{
    size_t i = 0;
    while (i < size && (data[i] == ' ' || data[i] == '\t'))
        ++i;
    while (size > i && (data[size - 1] == ' ' || data[size - 1] == '\t' || data[size - 1] == '\0'))
        --size;
    bool negative = false;
    if (i < size && (data[i] == '-' || data[i] == '+')) {
        negative = data[i] == '-';
        ++i;
    }
    __int128 whole = 0;
    int digits = 0;
    for (; i < size && data[i] >= '0' && data[i] <= '9'; ++i) {
        whole = whole * 10 + (data[i] - '0');
        if (++digits > 18)
            return std::nullopt;
    }
    __int128 fraction = 0;
    __int128 fractionScale = 1;
    int decimals = 0;
    if (i < size && data[i] == '.') {
        ++i;
        for (; i < size && data[i] >= '0' && data[i] <= '9'; ++i) {
            if (decimals < 30) {
                fraction = fraction * 10 + (data[i] - '0');
                fractionScale *= 10;
                ++decimals;
            }
        }
    }
    // Leftover characters, such as the comma in "1,5", make the text malformed; "5." and ".5"
    // pass, since a digit on either side is enough.
    if (i != size || (digits == 0 && decimals == 0))
        return std::nullopt;
    __int128 total = whole * fractionScale + fraction;  // value * fractionScale
    // More lei than four decimals hold in 64 bits (over 14 digits): no amount, not a wrapped one.
    if (total * kScale / fractionScale >= __int128(INT64_MAX))
        return std::nullopt;
    int64_t raw = divideHalfEven(total * kScale, fractionScale);
    return Currency(negative ? -raw : raw);
}

Currency Currency::rounded(int decimals) const
{
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    int64_t unit = 1;
    for (int i = decimals; i < 4; ++i)
        unit *= 10;
    return Currency(divideHalfEven(raw_, unit) * unit);
}

int64_t Currency::roundHalfUp() const
{
    // floor(x + 0.5) on the exact value
    __int128 n = __int128(raw_) + kScale / 2;
    // Integer division truncates towards zero, so a negative remainder means q is one above the
    // floor: -1.7 gives n = -12000, q = -1, then -2.
    int64_t q = static_cast<int64_t>(n / kScale);
    if (n % kScale < 0)
        q -= 1;
    return q;
}

int64_t Currency::roundHalfEven() const
{
    return divideHalfEven(raw_, kScale);
}

QString Currency::toFixed(int decimals) const
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 4)
        decimals = 4;
    const Currency r = rounded(decimals);
    const bool negative = r.raw_ < 0;
    // Adding 1 before negating avoids overflow for INT64_MIN, whose magnitude does not fit in
    // int64_t.
    const uint64_t magnitude = negative ? uint64_t(-(r.raw_ + 1)) + 1 : uint64_t(r.raw_);
    QString text = QString::number(magnitude / kScale);
    if (decimals > 0) {
        QString frac = QString::number(magnitude % kScale).rightJustified(4, u'0');
        text += u'.' + frac.left(decimals);
    }
    if (negative && r.raw_ != 0)
        text.prepend(u'-');
    return text;
}

QString Currency::toString() const
{
    QString text = toFixed(4);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

Currency Currency::operator*(Currency o) const
{
    // The raw product carries kScale twice, so one is divided out: 1.5 * 0.0001 becomes 15000 /
    // 10000, a tie that goes to the even raw 2, or 0.0002.
    return Currency(divideHalfEven(__int128(raw_) * o.raw_, kScale));
}

Currency Currency::operator/(Currency o) const
{
    if (o.raw_ == 0)
        return Currency();
    // Dividing two raw values cancels kScale, so it is multiplied in first: 1 / 3 gives 100000000
    // / 30000, raw 3333.
    return Currency(divideHalfEven(__int128(raw_) * kScale, o.raw_));
}

Currency Currency::operator/(int64_t n) const
{
    if (n == 0)
        return Currency();
    return Currency(divideHalfEven(raw_, n));
}

std::optional<Currency> Currency::productOver(std::initializer_list<Currency> factors, int64_t divisor)
{
    if (divisor == 0)
        return std::nullopt;
    // value = (r1 / S) x ... x (rn / S) / divisor with S = kScale; its raw count is value x S,
    // that is r1 x ... x rn / (S^(n-1) x divisor). One S cancels: for money formulas of three
    // factors the numerator stays near 10^21, far inside 128 bits.
    __int128 numerator = 1;
    __int128 denominator = divisor;
    for (const Currency f : factors)
        if (__builtin_mul_overflow(numerator, __int128(f.raw_), &numerator))
            return std::nullopt;
    if (factors.size() == 0) {
        numerator = kScale;
    } else {
        for (size_t i = 1; i < factors.size(); ++i)
            if (__builtin_mul_overflow(denominator, __int128(kScale), &denominator))
                return std::nullopt;
    }
    const __int128 raw = quotientHalfEven(numerator, denominator);
    if (raw > INT64_MAX || raw < -INT64_MAX)
        return std::nullopt;
    return Currency(static_cast<int64_t>(raw));
}

}  // namespace vatrix
