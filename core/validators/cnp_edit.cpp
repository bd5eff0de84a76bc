#include "core/validators/cnp_edit.h"

#include <QPalette>

namespace vatrix::validators {

TCNPEdit::TCNPEdit(QWidget *parent)
    : RuleLineEdit(parent)
{
    setMaxLength(kCnpLength);
    connect(this, &QLineEdit::textChanged, this, &TCNPEdit::showVerdict);
}

void TCNPEdit::showVerdict()
{
    const bool wrong = text().size() == kCnpLength && !CheckCnp(text()).corect;
    if (wrong == m_wrongShown)
        return;
    m_wrongShown = wrong;
    if (wrong) {
        QPalette colours = palette();
        colours.setColor(QPalette::Text, QColor(0xB0, 0x00, 0x00));
        colours.setColor(QPalette::Base, QColor(0xFF, 0xE0, 0xE0));
        setPalette(colours);
        setToolTip(QStringLiteral("CNP incorect"));
    } else {
        // back to the colours the input inherits
        setPalette(QPalette());
        setToolTip(QString());
    }
}

bool TCNPEdit::corect() const
{
    return CheckCnp(text(), m_acceptGol).corect;
}

QString TCNPEdit::sex() const
{
    return CheckCnp(text(), m_acceptGol).sex;
}

QDate TCNPEdit::nascutLa() const
{
    return CheckCnp(text(), m_acceptGol).nascutLa;
}

KeyVerdict TCNPEdit::rule(const EditState &state, const InputKey &key) const
{
    return cnpKey(state, key);
}

}  // namespace vatrix::validators
