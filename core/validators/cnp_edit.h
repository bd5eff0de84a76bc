#pragma once
// TCNPEdit: the input of a Romanian personal numeric code. It takes digits only (the keypad's
// too), at most 13, and tells whether the code is valid, the holder's sex and birth date. A
// thirteenth digit that does not check shows at once (red text on pale red, a tooltip), so the
// clerk need not wait for saving to learn of a mistyped code.

#include "core/validators/cnp.h"
#include "core/validators/rule_line_edit.h"

namespace vatrix::validators {

class TCNPEdit : public RuleLineEdit
{
    Q_OBJECT
    Q_PROPERTY(bool Corect READ corect)
    Q_PROPERTY(QString Sex READ sex)
    Q_PROPERTY(QDate NascutLa READ nascutLa)
    Q_PROPERTY(bool AcceptGol READ acceptGol WRITE setAcceptGol)

public:
    explicit TCNPEdit(QWidget *parent = nullptr);

    /// The code is valid; an empty input answers `acceptGol()`.
    bool corect() const;
    /// "masculin" or "feminin" ("masculin" while empty).
    QString sex() const;
    /// Birth date in the code; 01.01.1900 when its digits make no date, null before 7 digits.
    QDate nascutLa() const;

    bool acceptGol() const { return m_acceptGol; }
    void setAcceptGol(bool accept) { m_acceptGol = accept; }

protected:
    KeyVerdict rule(const EditState &state, const InputKey &key) const override;

private:
    void showVerdict();

    bool m_acceptGol = false;
    bool m_wrongShown = false;  // thirteen digits that make no valid code, shown in red
};

}  // namespace vatrix::validators
