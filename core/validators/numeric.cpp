/*
 * Converts amount text to a number and decides what each key does to it. `numericKey` works on a
 * copy without the selection, builds the text the key would give and has it checked by
 * `numericTextFits`, directly or through `acceptIfFits`; the fixed results "-" and "0" skip that
 * check. A refusal carries no edit, only a beep.
 */
#include "core/validators/numeric.h"

#include "core/text/formats.h"

#include <QString>

#include <cmath>
#include <cstdlib>

namespace vatrix::validators {

double NumericValue(QStringView text)
{
    QString t = text.toString();
    if (t.startsWith(u'.'))
        t.prepend(u'0');
    else if (t.startsWith(u"-."))
        t.insert(1, u'0');
    const auto value = text::parseNumber(t);
    // An infinite or NaN result also counts as 0, so callers can calculate with the value.
    return value && std::isfinite(*value) ? *value : 0.0;
}

bool numericTextFits(QStringView text, int maskInt, int maskZec)
{
    if (text.startsWith(u'-'))
        text = text.mid(1);
    // Stands before the no-limits case, so "00" is refused even without masks.
    if (text.startsWith(u"00"))
        return false;
    if (maskInt == 0 && maskZec == 0)
        return true;
    if (text.isEmpty())
        return true;
    const qsizetype p = text.indexOf(u'.') + 1;  // 1-based, 0: none
    // With masks 3 and 2, "123.45" has p = 4 and two decimals and fits; "1234.5" has p = 5 and
    // does not. A negative `maskInt` limits the digits by its absolute value while still allowing
    // a "-".
    if (p > 0)
        return std::abs(maskInt) + 1 >= p && maskZec >= text.size() - p;
    return text.size() <= std::abs(maskInt);
}

namespace {

KeyVerdict refuse()
{
    return KeyVerdict{std::nullopt, true};
}

KeyVerdict acceptIfFits(const QString &text, int cursor, const NumericMask &mask)
{
    // `maxLength` counts the sign and the separator too, unlike the masks.
    if (text.size() > mask.maxLength || !numericTextFits(text, mask.maskInt, mask.maskZec))
        return refuse();
    return KeyVerdict{EditResult{text, cursor}, false};
}

}  // namespace

// Every candidate text is checked before it is shown, and a refused key leaves the text and
// its selection untouched: typing over a selection must not wipe the field when the key is
// then refused.
KeyVerdict numericKey(const EditState &state, const InputKey &key, const NumericMask &mask)
{
    if (key.kind == InputKey::Delete)
        return {};
    const bool backspace = key.kind == InputKey::Backspace;
    const QChar c = key.ch;
    if (!backspace && !isAsciiDigit(c) && c != u'-' && c != u'.')
        return refuse();

    const EditState s = withoutSelection(state);
    const QString &text = s.text;
    const int cursor = s.cursor;

    // Backspace over a selection removes the selection only.
    if (backspace && state.hasSelection())
        return acceptIfFits(text, cursor, mask);

    // The selection is already out of `text`, so a "." may be typed over a selection that holds
    // the old one.
    if (c == u'.' && (mask.maskZec == 0 || text.contains(u'.')))
        return refuse();
    if (c == u'-' && (text.contains(u'-') || mask.maskInt > 0))
        return refuse();

    if (c == u'-' && cursor != 0) {
        // A "-" typed behind the initial "0" takes its place.
        if (cursor == 1 && text.startsWith(u'0'))
            return KeyVerdict{EditResult{QStringLiteral("-"), 1}, false};
        return refuse();
    }
    if (text == u"0" && (c == u'-' || isAsciiDigit(c)))
        return acceptIfFits(QString(c), 1, mask);
    // Nothing may go in front of the sign.
    if (cursor == 0 && text.contains(u'-'))
        return refuse();

    // No leading zeros: "0" in front of a significant digit.
    if (c == u'0' && cursor <= 1 && cursor < text.size()) {
        // Refuses "0" before "5" or between "-" and "5", but lets "15" become "105", since there
        // the caret is not at the start of the integer part.
        const qsizetype separator = text.indexOf(u'.');
        const bool beforeSeparator = separator < 0 || cursor <= separator;
        const QChar next = text[cursor];
        const bool atIntegerStart = cursor == 0 || text[0] == u'-';
        if (beforeSeparator && next >= u'1' && next <= u'9' && atIntegerStart)
            return refuse();
    }

    if (backspace) {
        if (cursor < 1)
            return {};
        const QString shorter = QString(text).remove(cursor - 1, 1);
        // Removing a character can break the fit: without its ".", "123.45" has five integer
        // digits, and "100" without its 1 begins with "00".
        if (!numericTextFits(shorter, mask.maskInt, mask.maskZec))
            return refuse();
        // Erasing the last character gives "0" instead of an empty field; only removing a
        // selection can leave it empty.
        if (text.size() == 1 && cursor == 1)
            return KeyVerdict{EditResult{QStringLiteral("0"), 1}, true};
        return KeyVerdict{EditResult{shorter, cursor - 1}, false};
    }

    return acceptIfFits(QString(text).insert(cursor, c), cursor + 1, mask);
}

}  // namespace vatrix::validators
