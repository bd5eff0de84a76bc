/*
 * Three independent yes-or-no checks on typed text. The fiscal code is normalised and then tested
 * by its control digit, the telephone number is reduced to its digits, and the e-mail address is
 * split at its first "@" and each side is checked.
 */
#include "core/validators/codes.h"

#include "core/validators/input_keys.h"

#include <QList>
#include <QString>

namespace vatrix::validators {

bool CheckFiscalCode(QStringView text)
{
    QString code;
    for (QChar c : text)
        if (!c.isSpace())
            code += c.toUpper();
    if (code.size() < 3)
        return false;
    qsizetype start = 0;
    while (start < code.size() && !isAsciiDigit(code[start]))
        ++start;
    code.remove(0, start);
    for (QChar c : code)
        if (!isAsciiDigit(c))
            return false;
    // The length is tested again because the prefix has gone; a text without digits is empty by
    // now and fails here.
    if (code.size() < 3 || code.size() > 10)
        return false;
    // Padding on the left lines short codes up with the key. "124" becomes 0000000124: the sum is
    // 1*3 + 2*2 = 7, and 70 mod 11 = 4 matches the last digit. A remainder of 10 counts as 0.
    code = code.rightJustified(10, u'0');
    static constexpr int key[9] = {7, 5, 3, 2, 1, 7, 5, 3, 2};
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += key[i] * (code[i].unicode() - u'0');
    return (sum * 10) % 11 % 10 == code[9].unicode() - u'0';
}

bool CheckPhone(QStringView text)
{
    QString digits;
    for (QChar c : text)
        if (isAsciiDigit(c))
            digits += c;
    // The international form with +40 has 11 digits and is refused.
    if (digits.size() != 10)
        return false;
    return digits.startsWith(u"07") || digits.startsWith(u"03") || digits.startsWith(u"02")
           || digits.startsWith(u"01");
}

namespace {

bool emailCharacters(QStringView part)
{
    for (QChar c : part) {
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        if (!letter && !isAsciiDigit(c) && c != u'-' && c != u'.' && c != u'_')
            return false;
    }
    return true;
}

}  // namespace

bool CheckEmail(QStringView text)
{
    const qsizetype at = text.indexOf(u'@');  // 0-based; the 1-based position is at + 1
    const qsizetype n = text.size();
    // The second limit asks for at least five characters after the "@", so "ab.ro" is long enough
    // and "a.ro" is not.
    if (at < 0 || at + 1 <= 3 || at + 1 > n - 5)
        return false;
    const QStringView local = text.left(at);
    const QStringView domain = text.mid(at + 1);
    // This also refuses a second "@", which would be part of `domain`.
    if (!emailCharacters(local) || !emailCharacters(domain))
        return false;
    // Subdomains ("primaria.judet.ro", "yahoo.co.uk") are common; only the last label is held
    // to 2 or 3 characters, and no label may be empty.
    const auto labels = domain.split(u'.');
    if (labels.size() < 2)
        return false;
    for (QStringView label : labels)
        if (label.isEmpty())
            return false;
    const qsizetype last = labels.back().size();
    return last == 2 || last == 3;
}

}  // namespace vatrix::validators
