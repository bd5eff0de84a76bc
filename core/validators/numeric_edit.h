#pragma once
// TNumericF: a right-aligned input for whole or decimal amounts, limited by MaskInt (digits
// before ".") and MaskZec (decimals). It starts as "0", selects its text when entered, ignores
// Delete and beeps at every refused key.

#include "core/validators/numeric.h"
#include "core/validators/rule_line_edit.h"

namespace vatrix::validators {

class TNumericF : public RuleLineEdit
{
    Q_OBJECT
    Q_PROPERTY(int MaskInt READ maskInt WRITE setMaskInt)
    Q_PROPERTY(int MaskZec READ maskZec WRITE setMaskZec)

public:
    explicit TNumericF(QWidget *parent = nullptr);

    int maskInt() const { return m_maskInt; }
    void setMaskInt(int digits) { m_maskInt = digits; }
    int maskZec() const { return m_maskZec; }
    void setMaskZec(int decimals) { m_maskZec = decimals; }

    /// The text as a number (see vatrix::validators::NumericValue).
    double NumericValue() const;

protected:
    KeyVerdict rule(const EditState &state, const InputKey &key) const override;
    InputKey translate(const QKeyEvent *event, const InputKey &key) const override;
    void focusInEvent(QFocusEvent *event) override;

private:
    int m_maskInt = 0;
    int m_maskZec = 0;
};

}  // namespace vatrix::validators
