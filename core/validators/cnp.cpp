#include "core/validators/cnp.h"

namespace vatrix::validators {

namespace {

// The character at `index` must already be known to be an ASCII digit; anything else gives a
// meaningless number.
int digitAt(QStringView text, int index)
{
    return text[index].unicode() - u'0';
}

bool allDigits(QStringView text)
{
    for (QChar c : text)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

bool cnpValid(QStringView text, bool acceptGol, const QDate &born)
{
    if (text.isEmpty())
        return acceptGol;
    if (text.size() != kCnpLength || !allDigits(text))
        return false;
    switch (text[0].unicode()) {
    case u'1': case u'2': case u'5': case u'6': case u'7': case u'8': case u'9':
        break;
    default:
        return false;
    }
    if (!born.isValid())
        return false;
    static constexpr int key[12] = {2, 7, 9, 1, 4, 6, 3, 5, 8, 2, 7, 9};
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += key[i] * digitAt(text, i);
    int control = sum % 11;
    if (control == 10)
        control = 1;
    return control == digitAt(text, 12);
}

}  // namespace

QDate CnpBirthDate(QStringView text, const QDate &today)
{
    if (text.size() < 7 || !allDigits(text.mid(1, 6)))
        return {};
    const int yy = digitAt(text, 1) * 10 + digitAt(text, 2);
    const int month = digitAt(text, 3) * 10 + digitAt(text, 4);
    const int day = digitAt(text, 5) * 10 + digitAt(text, 6);
    switch (text[0].unicode()) {
    case u'3': case u'4':
        return QDate(1800 + yy, month, day);
    case u'5': case u'6':
        return QDate(2000 + yy, month, day);
    case u'7': case u'8': case u'9': {
        // No century in the code: the latest reading that is not in the future. A child born in
        // 2015 is not an adult born in 1915; 29 February of year 00 exists only in 2000.
        const QDate recent(2000 + yy, month, day);
        return recent.isValid() && recent <= today ? recent : QDate(1900 + yy, month, day);
    }
    default:
        return QDate(1900 + yy, month, day);
    }
}

bool CnpNamesAMan(QStringView text)
{
    const QStringView t = text.trimmed();
    return !t.isEmpty() && (t[0] == u'1' || t[0] == u'5' || t[0] == u'7' || t[0] == u'9');
}

CnpCheck CheckCnp(QStringView text, bool acceptGol, const QDate &today)
{
    CnpCheck out;
    const QDate born = CnpBirthDate(text, today);
    out.corect = cnpValid(text, acceptGol, born);
    const bool male = text.isEmpty() || CnpNamesAMan(text);
    out.sex = male ? QStringLiteral("masculin") : QStringLiteral("feminin");
    if (text.size() > 6 && allDigits(text.mid(1, 6)))  // else no date yet: null
        out.nascutLa = born.isValid() ? born : QDate(1900, 1, 1);
    return out;
}

KeyVerdict cnpKey(const EditState &state, const InputKey &key)
{
    KeyVerdict verdict;
    switch (key.kind) {
    case InputKey::Backspace:
        if (state.hasSelection()) {
            const EditState s = withoutSelection(state);
            verdict.edit = EditResult{s.text, s.cursor};
        } else if (state.cursor > 0) {
            verdict.edit = EditResult{QString(state.text).remove(state.cursor - 1, 1), state.cursor - 1};
        }
        return verdict;
    case InputKey::Delete:
        if (state.hasSelection()) {
            const EditState s = withoutSelection(state);
            verdict.edit = EditResult{s.text, s.cursor};
        } else if (state.cursor < state.text.size()) {
            verdict.edit = EditResult{QString(state.text).remove(state.cursor, 1), state.cursor};
        }
        return verdict;
    case InputKey::Character:
        break;
    }
    if (!isAsciiDigit(key.ch))
        return verdict;

    // The selection goes first, so a full field can still be typed over.
    EditState s = withoutSelection(state);
    // A lone "0" is a placeholder: typing 5 gives "5", not "05".
    if (s.text == u"0") {
        s.text.clear();
        s.cursor = 0;
    }
    const bool blocked = s.text.size() >= kCnpLength
                         || (s.cursor < s.text.size() && s.text[s.cursor] == u'-');
    if (!blocked) {
        s.text.insert(s.cursor, key.ch);
        ++s.cursor;
    }
    // A blocked digit leaves `edit` empty, which is also how a paste learns that the character was
    // not taken.
    if (s.text != state.text || s.cursor != state.cursor)
        verdict.edit = EditResult{s.text, s.cursor};
    return verdict;
}

}  // namespace vatrix::validators
