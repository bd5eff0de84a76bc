#pragma once
// TDateInput: the program's date input. A clerk types a date as digits ("20112026") or with its
// points ("20.11.2026") from the first key after a click or Tab, wherever the caret landed, as
// in the other inputs: no section has to be chosen first. Shown as dd.MM.yyyy; Enter is left
// to the window (it moves on, as everywhere).

#include <QDateEdit>

namespace vatrix::validators {

class TDateInput : public QDateEdit
{
    Q_OBJECT

public:
    explicit TDateInput(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void startTyping();
    /// Puts the digits typed so far over the date shown and takes the result when it is a date.
    void showTyped();

    QDate m_before;     // the date as it was when typing began
    QString m_digits;   // up to eight: ddMMyyyy
    bool m_fresh = true;  // the next digit begins a new date
};

}  // namespace vatrix::validators
