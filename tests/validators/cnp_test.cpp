#include "core/text/clock.h"
#include "core/validators/cnp.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace vatrix::validators;

namespace {

// The day the table's codes are read on: the century of a resident's code depends on it.
const QDate kReadOn(2026, 6, 15);

struct CnpCase {
    const char *text;
    bool corect;
    const char *sex;
    // A null date is expected when no birth date can be read from the text.
    QDate nascutLa;
};

class CnpTable : public ::testing::TestWithParam<CnpCase> {};

TEST_P(CnpTable, ValiditySexAndBirthDate)
{
    const CnpCase &c = GetParam();
    vatrix::clock::FixedForScope fixed(kReadOn);
    const CnpCheck check = CheckCnp(QString::fromLatin1(c.text));
    EXPECT_EQ(check.corect, c.corect);
    EXPECT_EQ(check.sex, QString::fromLatin1(c.sex));
    EXPECT_EQ(check.nascutLa, c.nascutLa);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, CnpTable,
    ::testing::Values(
        CnpCase{"1900101000006", true, "masculin", QDate(1990, 1, 1)},
        CnpCase{"1900101000007", false, "masculin", QDate(1990, 1, 1)},
        CnpCase{"1900101000005", false, "masculin", QDate(1990, 1, 1)},
        CnpCase{"2900101000008", true, "feminin", QDate(1990, 1, 1)},
        CnpCase{"5000101000006", true, "masculin", QDate(2000, 1, 1)},
        CnpCase{"6000229123455", true, "feminin", QDate(2000, 2, 29)},
        // 1900 was no leap year.
        CnpCase{"1000229123456", false, "masculin", QDate(1900, 1, 1)},
        // A resident's or foreigner's code carries no century: the 2000s unless that date is
        // after the day it is read on, then the 1900s.
        CnpCase{"7000229123457", true, "masculin", QDate(2000, 2, 29)},
        CnpCase{"7150101123458", true, "masculin", QDate(2015, 1, 1)},    // a child, not a man of 111
        CnpCase{"7260615123457", true, "masculin", QDate(2026, 6, 15)},   // born that very day
        CnpCase{"7260616123451", true, "masculin", QDate(1926, 6, 16)},   // the next day is still to come
        CnpCase{"8001010123452", true, "feminin", QDate(2000, 10, 10)},
        CnpCase{"8750620120010", true, "feminin", QDate(1975, 6, 20)},
        CnpCase{"9231215123452", true, "masculin", QDate(2023, 12, 15)},
        // 3 and 4 (born in the 1800s) are refused even with the right control digit.
        CnpCase{"3900101000001", false, "feminin", QDate(1890, 1, 1)},
        CnpCase{"4991231123457", false, "feminin", QDate(1899, 12, 31)},
        // 30 February: control digit right, date wrong.
        CnpCase{"1900230000003", false, "masculin", QDate(1900, 1, 1)},
        // Sum mod 11 = 10 gives control digit 1.
        CnpCase{"1900101000091", true, "masculin", QDate(1990, 1, 1)},
        CnpCase{"190010100006", false, "masculin", QDate(1990, 1, 1)},
        CnpCase{"19001010000060", false, "masculin", QDate(1990, 1, 1)},
        CnpCase{"19001010000a6", false, "masculin", QDate(1990, 1, 1)},
        CnpCase{"1900101", false, "masculin", QDate(1990, 1, 1)},
        CnpCase{"190010", false, "masculin", QDate()},
        CnpCase{"1a00101000006", false, "masculin", QDate()},
        CnpCase{"", false, "masculin", QDate()}));

TEST(CnpBirthDate, AResidentsCenturyIsReadOnTheProgramsDay)
{
    vatrix::clock::FixedForScope fixed(kReadOn);
    EXPECT_EQ(CnpBirthDate(u"7260616123451"), QDate(1926, 6, 16));
    {
        vatrix::clock::FixedForScope nextDay(kReadOn.addDays(1));
        EXPECT_EQ(CnpBirthDate(u"7260616123451"), QDate(2026, 6, 16));
        EXPECT_EQ(CheckCnp(u"7260616123451").nascutLa, QDate(2026, 6, 16));
    }
    // or on a day given
    EXPECT_EQ(CnpBirthDate(u"7150101123458", QDate(2014, 12, 31)), QDate(1915, 1, 1));
    EXPECT_EQ(CnpBirthDate(u"7150101123458", QDate(2015, 1, 1)), QDate(2015, 1, 1));
    // no date: too short, letters among the date digits, a date that does not exist
    EXPECT_FALSE(CnpBirthDate(u"715010").isValid());
    EXPECT_FALSE(CnpBirthDate(u"71501a1123458").isValid());
    EXPECT_FALSE(CnpBirthDate(u"1900230000003").isValid());
    EXPECT_EQ(CheckCnp(u"1900230000003").nascutLa, QDate(1900, 1, 1));  // the input's own answer for it
    // the first character is no date digit: any other than 3 to 9 reads as the 1900s
    EXPECT_EQ(CnpBirthDate(u"a900101"), QDate(1990, 1, 1));
}

// Accepting an empty text does not relax the check of a text that is present: the last code still
// fails on its control digit.
TEST(CheckCnp, EmptyIsValidOnlyWhenAccepted)
{
    EXPECT_FALSE(CheckCnp(u"", false).corect);
    EXPECT_TRUE(CheckCnp(u"", true).corect);
    EXPECT_FALSE(CheckCnp(u"1900101000007", true).corect);
}

struct CnpKeyCase {
    const char *name;
    EditState state;
    InputKey key;
    // Holds nullopt when the key must leave text and caret as they are.
    std::optional<EditResult> expected;
};

class CnpKeys : public ::testing::TestWithParam<CnpKeyCase> {};

// The beep is checked on ignored keys too: this input refuses in silence, unlike numericKey.
TEST_P(CnpKeys, Edit)
{
    const CnpKeyCase &c = GetParam();
    const KeyVerdict verdict = cnpKey(c.state, c.key);
    EXPECT_EQ(verdict.edit, c.expected) << c.name;
    EXPECT_FALSE(verdict.beep) << c.name;
}

// With the default selLength of 0 nothing is selected.
EditState at(const char *text, int cursor, int selStart = 0, int selLength = 0)
{
    return EditState{QString::fromLatin1(text), cursor, selStart, selLength};
}

EditResult result(const char *text, int cursor)
{
    return EditResult{QString::fromLatin1(text), cursor};
}

// A selection is removed before the digit goes in: "1234" with "23" selected becomes "14", then
// "194" with the caret at 2. That is why a full 13-digit code still takes a digit over a
// selection.
INSTANTIATE_TEST_SUITE_P(
    Keys, CnpKeys,
    ::testing::Values(
        CnpKeyCase{"digit into empty", at("", 0), InputKey::character(u'5'), result("5", 1)},
        CnpKeyCase{"digit inserted at caret", at("1234", 2), InputKey::character(u'9'), result("12934", 3)},
        CnpKeyCase{"a lone 0 is replaced", at("0", 1), InputKey::character(u'1'), result("1", 1)},
        CnpKeyCase{"fourteenth digit ignored", at("1900101000006", 13), InputKey::character(u'1'), std::nullopt},
        CnpKeyCase{"digit replaces selection", at("1234", 3, 1, 2), InputKey::character(u'9'), result("194", 2)},
        CnpKeyCase{"full text, selection replaced", at("1900101000006", 1, 0, 1),
                   InputKey::character(u'2'), result("2900101000006", 1)},
        CnpKeyCase{"digit before '-' ignored", at("12-3", 2), InputKey::character(u'4'), std::nullopt},
        CnpKeyCase{"letter ignored", at("1234", 2), InputKey::character(u'a'), std::nullopt},
        CnpKeyCase{"backspace", at("1234", 2), InputKey::backspace(), result("134", 1)},
        CnpKeyCase{"backspace at start", at("1234", 0), InputKey::backspace(), std::nullopt},
        CnpKeyCase{"backspace over selection", at("1234", 3, 1, 2), InputKey::backspace(), result("14", 1)},
        CnpKeyCase{"delete", at("1234", 2), InputKey::del(), result("124", 2)},
        CnpKeyCase{"delete at end", at("1234", 4), InputKey::del(), std::nullopt},
        CnpKeyCase{"delete over selection", at("1234", 4, 0, 4), InputKey::del(), result("", 0)}),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name and wants it
        // unique, so two names must differ in more than punctuation. The cast is needed because
        // isalnum is undefined for negative char values.
        std::string name = info.param.name;
        for (char &ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

}  // namespace
