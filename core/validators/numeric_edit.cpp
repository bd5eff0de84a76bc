#include "core/validators/numeric_edit.h"

#include <QKeyEvent>
#include <QTimer>

namespace vatrix::validators {

TNumericF::TNumericF(QWidget *parent)
    : RuleLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setMaxLength(10);
    setText(QStringLiteral("0"));
}

double TNumericF::NumericValue() const
{
    return validators::NumericValue(text());
}

KeyVerdict TNumericF::rule(const EditState &state, const InputKey &key) const
{
    return numericKey(state, key, NumericMask{m_maskInt, m_maskZec, maxLength()});
}

InputKey TNumericF::translate(const QKeyEvent *event, const InputKey &key) const
{
    // The keypad's separator key gives "," on Romanian layouts; amounts always use ".".
    if (key.kind == InputKey::Character && key.ch == u','
        && (event->modifiers() & Qt::KeypadModifier))
        return InputKey::character(u'.');
    return key;
}

void TNumericF::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    selectAll();
    // A mouse click places the caret after the focus arrives; select again once it has.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus())
            selectAll();
    });
}

}  // namespace vatrix::validators
