/*
 * Ties the CNP functions to a widget: keys go to `cnpKey`, and each getter runs `CheckCnp` on the
 * current text, so no stored result can go stale.
 */
#include "core/validators/cnp_edit.h"

namespace vatrix::validators {

TCNPEdit::TCNPEdit(QWidget *parent)
    : RuleLineEdit(parent)
{
    setMaxLength(kCnpLength);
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
