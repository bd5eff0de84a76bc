#pragma once
// Money as a fixed-point number: a 64-bit count of 1/10 000 lei.
// Arithmetic rounds to the nearest 0.0001 with halves to even; no double ever carries money
// from one step to the next. Amounts shown as whole lei are rounded half up (roundHalfUp).

#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <initializer_list>
#include <optional>

namespace vatrix {

class Currency {
public:
    static constexpr int64_t kScale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(int64_t raw) { return Currency(raw); }
    static constexpr Currency fromLei(int64_t lei) { return Currency(lei * kScale); }
    /// Whole lei as money; nullopt beyond what four decimals in 64 bits hold (a stored number of
    /// more than 14 digits).
    static constexpr std::optional<Currency> fromLeiChecked(int64_t lei)
    {
        if (lei > INT64_MAX / kScale || lei < INT64_MIN / kScale)
            return std::nullopt;
        return fromLei(lei);
    }
    /// The nearest value with four decimals (halves to even) of a number typed or read as a double.
    static Currency fromDouble(double value);
    /// Parses "  -123.4567" exactly: optional blanks, sign, digits, "." and decimals.
    /// More than four decimals round half to even. Empty or malformed text gives nullopt.
    static std::optional<Currency> parse(QStringView text);
    static std::optional<Currency> parse(const char *data, size_t size);

    constexpr int64_t raw() const { return raw_; }
    double toDouble() const { return double(raw_) / kScale; }
    bool isZero() const { return raw_ == 0; }

    /// Rounded to `decimals` (0..4) decimals, halves to even.
    Currency rounded(int decimals) const;
    /// Whole lei, halves up (the way amounts are shown to the user).
    int64_t roundHalfUp() const;
    /// Whole lei, halves to even.
    int64_t roundHalfEven() const;
    /// Integer part, decimals cut off.
    int64_t truncated() const { return raw_ / kScale; }

    /// Text with exactly `decimals` decimals and "." as separator, rounded half to even.
    QString toFixed(int decimals) const;
    /// Shortest text: no trailing zeros, no "." when whole ("1.7", "126", "0.82").
    QString toString() const;

    Currency operator-() const { return Currency(-raw_); }
    Currency operator+(Currency o) const { return Currency(raw_ + o.raw_); }
    Currency operator-(Currency o) const { return Currency(raw_ - o.raw_); }
    Currency &operator+=(Currency o) { raw_ += o.raw_; return *this; }
    Currency &operator-=(Currency o) { raw_ -= o.raw_; return *this; }
    /// Product rounded to four decimals, halves to even.
    Currency operator*(Currency o) const;
    Currency operator*(int64_t n) const { return Currency(raw_ * n); }
    /// Quotient rounded to four decimals, halves to even. Division by zero gives zero.
    Currency operator/(Currency o) const;
    Currency operator/(int64_t n) const;

    /// The product of `factors` divided by `divisor`, taken exactly and rounded once to four
    /// decimals, halves to even: for a formula of several steps whose result must not depend
    /// on roundings between them (x * y / 100 * z rounds twice). nullopt when `divisor` is 0 or
    /// the value is beyond what Currency holds.
    static std::optional<Currency> productOver(std::initializer_list<Currency> factors, int64_t divisor = 1);

    friend constexpr auto operator<=>(Currency, Currency) = default;

private:
    constexpr explicit Currency(int64_t raw) : raw_(raw) {}
    int64_t raw_ = 0;
};

/// Rounds n / d to the nearest integer, halves to even (d != 0).
int64_t divideHalfEven(__int128 n, __int128 d);

/// Whole part (truncation) of x + 0.5, as the program rounds whole amounts for display.
int64_t RoundHalfUp(double x);

}  // namespace vatrix
