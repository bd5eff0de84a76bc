#include "core/text/currency.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

using vatrix::Currency;

// Dereferences the result unchecked, so it is only for texts that parse.
static Currency C(const char *text) { return *Currency::parse(QString::fromLatin1(text)); }

TEST(Currency, ParsesFieldTextsExactly)
{
    struct Case { const char *text; int64_t raw; };
    // Excess digits are rounded half to even: 1.00005 is 10000.5 units and goes to 10000, while
    // 1.00015 is 10001.5 and goes to 10002. The last row is the largest whole amount that fits in
    // 64 bits.
    const Case cases[] = {
        {"  123.45", 1234500}, {"0.82", 8200}, {"-0.0001", -1}, {"12", 120000},
        {"1.00005", 10000}, {"1.00015", 10002}, {"-2.50005", -25000}, {".5", 5000},
        {"999999999999.9999", 9999999999999999LL}, {"922337203685477", 9223372036854770000LL},
    };
    for (const Case &c : cases)
        EXPECT_EQ(C(c.text).raw(), c.raw) << c.text;
    // beyond what four decimals hold in 64 bits: no amount rather than a wrapped one
    for (const char *bad : {"", "   ", "1.2.3", "12a", "--1", "1e5", "*****", "922337203685478", "1234567890123456",
                            "-1234567890123456"})
        EXPECT_FALSE(Currency::parse(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(Currency, WholeLeiOutOfRangeAreRefused)
{
    EXPECT_EQ(Currency::fromLeiChecked(922337203685477)->raw(), 9223372036854770000LL);
    EXPECT_FALSE(Currency::fromLeiChecked(922337203685478).has_value());
    // The negative side is bounded as well, so a large debt cannot wrap into a positive amount.
    EXPECT_FALSE(Currency::fromLeiChecked(-922337203685478).has_value());
}

TEST(Currency, ArithmeticRoundsHalfToEvenAtFourDecimals)
{
    EXPECT_EQ((C("1000") / Currency::fromLei(3)).raw(), 3333333);
    EXPECT_EQ((C("0.0001") * C("0.5")).raw(), 0);   // 0.00005 -> 0.0000 (even)
    EXPECT_EQ((C("0.0003") * C("0.5")).raw(), 2);   // 0.00015 -> 0.0002 (even)
    EXPECT_EQ((C("-0.0003") * C("0.5")).raw(), -2);
    EXPECT_EQ((C("400") * C("50") / Currency::fromLei(100) * C("1.7")).toFixed(4), "340.0000");
    // Dividing by zero gives zero and does not trap, so callers need no check of their own.
    EXPECT_EQ(Currency::fromLei(1) / Currency(), Currency());
}

TEST(Currency, RoundingForFieldsAndDisplay)
{
    EXPECT_EQ(C("2.345").toFixed(2), "2.34");   // half to even
    EXPECT_EQ(C("2.355").toFixed(2), "2.36");
    EXPECT_EQ(C("-2.345").toFixed(2), "-2.34");
    EXPECT_EQ(C("-0.004").toFixed(2), "0.00");
    EXPECT_EQ(C("2.5").roundHalfUp(), 3);
    // Half up means towards plus infinity, so -2.5 gives -2 and not -3.
    EXPECT_EQ(C("-2.5").roundHalfUp(), -2);
    EXPECT_EQ(C("2.5").roundHalfEven(), 2);
    EXPECT_EQ(C("3.5").roundHalfEven(), 4);
    EXPECT_EQ(C("1.7000").toString(), "1.7");
    EXPECT_EQ(C("126").toString(), "126");
    EXPECT_EQ(vatrix::RoundHalfUp(2.5), 3);
    EXPECT_EQ(vatrix::RoundHalfUp(2.4999), 2);
}

TEST(Currency, FromDoubleTakesTheShortestDecimal)
{
    EXPECT_EQ(Currency::fromDouble(0.1).raw(), 1000);
    // The sum is really 0.30000000000000004; the tail is far below a ten-thousandth and vanishes.
    EXPECT_EQ(Currency::fromDouble(0.1 + 0.2).raw(), 3000);
    EXPECT_EQ(Currency::fromDouble(1.00005).raw(), 10000);  // the double is just below the half
    EXPECT_EQ(Currency::fromDouble(-12.34567).raw(), -123457);
}

TEST(Currency, ProductOverRoundsOnceAtTheEnd)
{
    struct Case {
        std::initializer_list<Currency> factors;
        int64_t divisor;
        const char *exact;  // the value with four decimals, halves to even
    };
    const Case cases[] = {
        // 1.7 x 339.8765 x 50 / 100 = 288.895025; rounding 169.93825 first gives 288.8949
        {{C("1.7"), C("339.8765"), C("50")}, 100, "288.8950"},
        // 2.37 x 312.4567 x 50 / 100 = 370.26118950; rounding 156.22835 first gives 370.2613
        {{C("2.37"), C("312.4567"), C("50")}, 100, "370.2612"},
        {{C("0.0001"), C("0.5")}, 1, "0.0000"},     // a half: to the even 0
        {{C("0.0003"), C("0.5")}, 1, "0.0002"},
        {{C("-0.0003"), C("0.5")}, 1, "-0.0002"},
        {{C("0.0001"), C("0.5")}, -1, "0.0000"},
        {{C("0.0003"), C("0.5")}, -1, "-0.0002"},
        {{C("1000")}, 3, "333.3333"},
        {{}, 8, "0.1250"},                          // no factor: 1 / divisor
        {{C("0.0001"), C("0.0001"), C("0.0001")}, 1, "0.0000"},
        {{C("99999.9999"), C("100"), C("99.99")}, 100, "9998999.9900"},
    };
    for (const Case &c : cases) {
        const std::optional<Currency> v = Currency::productOver(c.factors, c.divisor);
        ASSERT_TRUE(v.has_value()) << c.exact;
        EXPECT_EQ(v->toFixed(4), c.exact);
    }
    // what no Currency holds is no amount, never a wrapped one
    EXPECT_FALSE(Currency::productOver({C("1")}, 0).has_value());
    EXPECT_FALSE(Currency::productOver({C("900000000000000"), C("100")}).has_value());
    const Currency big = Currency::fromRaw(INT64_MAX);
    EXPECT_FALSE(Currency::productOver({big, big, big}, 1).has_value());  // beyond 128 bits on the way
    EXPECT_EQ(Currency::productOver({big, big}, INT64_MAX)->raw(), INT64_MAX / 10000 + 1);
}
