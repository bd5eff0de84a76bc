/*
 * Checks three yes/no validators for fiscal codes, phone numbers and e-mail addresses, one table
 * of texts and expected answers for each. The functions share no state, so rows can be added or
 * reordered freely.
 */
#include "core/validators/codes.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace vatrix::validators;

namespace {

using Cases = std::vector<std::pair<const char *, bool>>;

TEST(CheckFiscalCode, Table)
{
    // Blanks go before the RO prefix is looked for, so "R O" counts as RO. For 1235 the control
    // digit is (1*5 + 2*3 + 3*2) * 10 mod 11 = 170 mod 11 = 5.
    const Cases cases = {
        {"12345674", true},
        {"12345675", false},
        {"RO 12345674", true},
        {"ro12345674", true},
        {" R O 1234 5674 ", true},
        {"1235", true},          // three digits and control
        {"1234567897", true},    // ten digits
        {"01234567897", false},  // eleven digits
        {"135481468", true},
        {"12345A674", false},
        {"RO1", false},
        {"12", false},
        {"", false},
    };
    for (const auto &[text, valid] : cases)
        EXPECT_EQ(CheckFiscalCode(QString::fromLatin1(text)), valid) << text;
}

TEST(CheckPhone, Table)
{
    // Blanks and dashes do not count; ten digits must remain, and the second digit decides too:
    // 01, 02, 03 and 07 pass, 00 and 08 do not.
    const Cases cases = {
        {"0745 123 456", true},
        {"+40745123456", false},  // 11 digits
        {"0212345678", true},
        {"031-234-5678", true},
        {"0145123456", true},
        {"0845123456", false},
        {"0045123456", false},
        {"074512345", false},
        {"", false},
    };
    for (const auto &[text, valid] : cases)
        EXPECT_EQ(CheckPhone(QString::fromLatin1(text)), valid) << text;
}

TEST(CheckEmail, Table)
{
    const Cases cases = {
        {"abc@defg.hi", true},
        {"ab@defg.hi", false},    // "@" at position 3
        {"abc@defg.hijk", false}, // four letters after the dot
        {"abc@defg.com", true},
        {"abc@ab.ro", true},
        {"abc@d.ro", false},      // "@" too close to the end
        {"abc@defghi", false},    // no dot
        {"abc@de@fg.hi", false},  // second "@"
        {"ab c@defg.hi", false},
        {"ion.pop_1-x@mail.ro", true},
        {"primarie@comuna.judet.ro", true},
        {"office@yahoo.co.uk", true},
        {"abc@defg..ro", false},
        {"abc@.defg.ro", false},
        {"abcdefg.ro", false},
        {"", false},
    };
    // The text is streamed so that a failure names its row; the loop then carries on.
    for (const auto &[text, valid] : cases)
        EXPECT_EQ(CheckEmail(QString::fromLatin1(text)), valid) << text;
}

}  // namespace
