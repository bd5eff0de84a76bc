#include "core/validators/date_edit.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace vatrix::validators {

namespace {

constexpr int kDigits = 8;  // ddMMyyyy

// Where the caret goes after `typed` digits in "dd.MM.yyyy": after them, past a point.
int caretAfter(int typed)
{
    return typed + (typed >= 2 ? 1 : 0) + (typed >= 4 ? 1 : 0);
}

}  // namespace

TDateInput::TDateInput(QWidget *parent)
    : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
}

void TDateInput::startTyping()
{
    m_fresh = true;
    m_digits.clear();
}

void TDateInput::focusInEvent(QFocusEvent *event)
{
    QDateEdit::focusInEvent(event);
    startTyping();
}

void TDateInput::mousePressEvent(QMouseEvent *event)
{
    QDateEdit::mousePressEvent(event);
    startTyping();
}

void TDateInput::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const bool digit = text.size() == 1 && text[0].isDigit();
    const bool point = text == QLatin1String(".") || text == QLatin1String(",") || text == QLatin1String("/");
    if (!digit && !point) {
        if (event->key() == Qt::Key_Backspace && !m_fresh && !m_digits.isEmpty()) {
            m_digits.chop(1);
            if (m_digits.isEmpty())
                setDate(m_before);
            else
                showTyped();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // The date is taken as typed; Enter itself belongs to the window, which moves on.
            QDateEdit::keyPressEvent(event);
            startTyping();
            event->ignore();
            return;
        }
        if (event->key() != Qt::Key_Tab
            && event->key() != Qt::Key_Backtab && event->key() != Qt::Key_Escape)
            startTyping();  // arrows and the like edit the sections as Qt does; typing starts anew after
        QDateEdit::keyPressEvent(event);
        return;
    }
    if (m_fresh) {
        m_before = date();
        m_digits.clear();
        m_fresh = false;
    }
    if (digit) {
        if (m_digits.size() < kDigits)
            m_digits += text;
    } else if (m_digits.size() == 1 || m_digits.size() == 3) {
        // "1.3.2026": a point closes a day or month typed with one digit
        m_digits.insert(m_digits.size() - 1, u'0');
    }
    showTyped();
    event->accept();
}

void TDateInput::showTyped()
{
    QString shown = m_before.toString(QStringLiteral("ddMMyyyy"));
    shown.replace(0, m_digits.size(), m_digits);
    const QDate typed = QDate::fromString(shown, QStringLiteral("ddMMyyyy"));
    if (typed.isValid() && typed >= minimumDate() && typed <= maximumDate())
        setDate(typed);
    else if (m_digits.size() == kDigits)
        setDate(m_before);  // eight digits that make no date: the date stays as it was
    lineEdit()->setCursorPosition(caretAfter(int(m_digits.size())));
}

}  // namespace vatrix::validators
