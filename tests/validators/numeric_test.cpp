/*
 * Covers the amount rules without a widget: reading a text as a number, judging whether a text
 * fits a pair of digit limits, and deciding what a key does to a given text, caret and selection.
 * The key table depends on the same limits as the fit check, because an edit is refused when its
 * outcome would not fit. Edit and beep are compared separately, since neither follows from the
 * other.
 */
#include "core/validators/numeric.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace vatrix::validators;

namespace {

TEST(NumericValue, Table)
{
    // A text that is not wholly a number gives 0, with no attempt to read its valid start: "12a"
    // is 0, not 12. "nan" and "inf" are listed because QString's own conversion accepts them.
    const std::pair<const char *, double> cases[] = {
        {".5", 0.5}, {"-.5", -0.5}, {"12.25", 12.25}, {"-7", -7.0}, {"0", 0.0},
        {"abc", 0.0}, {"12a", 0.0}, {"1,5", 0.0}, {"", 0.0}, {"-", 0.0}, {"nan", 0.0}, {"inf", 0.0},
    };
    for (const auto &[text, value] : cases)
        EXPECT_DOUBLE_EQ(NumericValue(QString::fromLatin1(text)), value) << text;
}

TEST(NumericTextFits, Table)
{
    struct Case { const char *text; int maskInt, maskZec; bool fits; };
    // The size of maskInt limits the whole digits and a negative one also permits a minus, so -2
    // takes "-12". With 0/0 there are no limits, yet doubled leading zeros still fail. With 0/2
    // the zero is a real limit, so "0.5" has one whole digit too many.
    const Case cases[] = {
        {"", 2, 2, true},       {"-", -2, 2, true},   {"anything", 0, 0, true},
        {"00", 0, 0, false},    {"-00", 0, 0, false}, {"12.34", 2, 2, true},
        {"12.345", 2, 2, false}, {"123", 2, 2, false}, {"123.4", 2, 2, false},
        {"-12", -2, 0, true},   {"2053", 4, 0, true}, {"20535", 4, 0, false},
        {".25", 2, 2, true},    {"0.5", 0, 2, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(numericTextFits(QString::fromLatin1(c.text), c.maskInt, c.maskZec), c.fits)
            << c.text << " " << c.maskInt << "/" << c.maskZec;
}

struct KeyCase {
    // Used unchanged as the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char *name;
    EditState state;
    InputKey key;
    NumericMask mask;
    std::optional<EditResult> expected;
    // Not simply the opposite of an edit: Backspace on the last digit both changes the text to 0
    // and beeps, while Delete, or Backspace at the start, does nothing in silence.
    bool beep;
};

class NumericKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(NumericKeys, Edit)
{
    const KeyCase &c = GetParam();
    const KeyVerdict verdict = numericKey(c.state, c.key, c.mask);
    EXPECT_EQ(verdict.edit, c.expected);
    EXPECT_EQ(verdict.beep, c.beep);
}

EditState at(const char *text, int cursor, int selStart = 0, int selLength = 0)
{
    return EditState{QString::fromLatin1(text), cursor, selStart, selLength};
}

EditResult result(const char *text, int cursor)
{
    return EditResult{QString::fromLatin1(text), cursor};
}

InputKey key(char c)
{
    return InputKey::character(QChar::fromLatin1(c));
}

// The first number is the whole-digit limit, the second the decimal limit.
constexpr NumericMask kInt4{4, 0};
constexpr NumericMask kDec22{2, 2};
constexpr NumericMask kSigned22{-2, 2};
constexpr NumericMask kFree{0, 0};
// Converts to an empty expected edit: text, caret and selection stay as they were.
constexpr auto refused = std::nullopt;

// Refusals look at the text the key would produce. Backspace over the point of "12.5" would give
// "125", three whole digits against 2; on the 1 of "100" it would give "00"; a point before "123"
// would give three decimals against 1. A minus typed right after a leading 0 replaces the whole
// text, so "0.5" becomes "-". Backspace over a selection removes just that selection, not one more
// character.
INSTANTIATE_TEST_SUITE_P(
    Keys, NumericKeys,
    ::testing::Values(
        KeyCase{"fifth_integer_digit", at("2053", 4), key('5'), kInt4, refused, true},
        KeyCase{"separator_without_decimals", at("2053", 4), key('.'), kInt4, refused, true},
        KeyCase{"third_decimal", at("1.31", 4), key('5'), kDec22, refused, true},
        KeyCase{"leading_zero", at("1.31", 0), key('0'), kDec22, refused, true},
        KeyCase{"leading_zero_after_minus", at("-5", 1), key('0'), kSigned22, refused, true},
        KeyCase{"zero_inside_number", at("12", 1), key('0'), kInt4, result("102", 2), false},
        KeyCase{"zero_before_separator", at(".5", 0), key('0'), kDec22, result("0.5", 1), false},
        KeyCase{"backspace_last_digit_gives_0", at("7", 1), InputKey::backspace(), kInt4, result("0", 1), true},
        KeyCase{"backspace", at("12", 2), InputKey::backspace(), kInt4, result("1", 1), false},
        KeyCase{"backspace_making_too_many_integers", at("12.5", 3), InputKey::backspace(), kDec22, refused, true},
        KeyCase{"backspace_making_leading_zeros", at("100", 1), InputKey::backspace(), kInt4, refused, true},
        KeyCase{"backspace_at_start", at("12", 0), InputKey::backspace(), kInt4, refused, false},
        KeyCase{"backspace_removes_selection_only", at("12.5", 2, 0, 2), InputKey::backspace(), kDec22, result(".5", 0), false},
        KeyCase{"delete_does_nothing", at("12", 0), InputKey::del(), kInt4, refused, false},
        KeyCase{"letter", at("12", 2), key('a'), kInt4, refused, true},
        KeyCase{"comma", at("12", 2), key(','), kDec22, refused, true},
        KeyCase{"digit_replaces_the_lone_0", at("0", 1), key('5'), kInt4, result("5", 1), false},
        KeyCase{"typing_over_selection", at("2053", 4, 0, 4), key('7'), kInt4, result("7", 1), false},
        // A refused key keeps the selected text: nothing is wiped.
        KeyCase{"refused_key_keeps_selection", at("2053", 4, 0, 4), key('.'), kInt4, refused, true},
        KeyCase{"second_separator", at("1.5", 3), key('.'), kDec22, refused, true},
        KeyCase{"separator", at("12", 1), key('.'), kDec22, result("1.2", 2), false},
        KeyCase{"separator_leaving_too_many_decimals", at("123", 0), key('.'), NumericMask{3, 1}, refused, true},
        KeyCase{"minus_forbidden_by_positive_mask", at("0", 1), key('-'), kInt4, refused, true},
        KeyCase{"minus_replaces_the_lone_0", at("0", 1), key('-'), kSigned22, result("-", 1), false},
        KeyCase{"minus_after_leading_0", at("0.5", 1), key('-'), kSigned22, result("-", 1), false},
        KeyCase{"minus_inside_number", at("5", 1), key('-'), kSigned22, refused, true},
        KeyCase{"minus_at_start", at("5", 0), key('-'), kSigned22, result("-5", 1), false},
        KeyCase{"second_minus", at("-5", 0), key('-'), kSigned22, refused, true},
        KeyCase{"digit_before_minus", at("-5", 0), key('3'), kSigned22, refused, true},
        KeyCase{"zero_into_empty", at("", 0), key('0'), kInt4, result("0", 1), false},
        KeyCase{"no_limits", at("123456789", 9), key('1'), kFree, result("1234567891", 10), false},
        KeyCase{"maximum_length", at("1234567890", 10), key('1'), kFree, refused, true}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
