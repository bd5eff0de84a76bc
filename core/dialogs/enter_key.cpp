#include "core/dialogs/enter_key.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

namespace vatrix::dialogs {

bool EnterMovesOn(QDialog &dialog, QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if (auto *button = qobject_cast<QPushButton *>(dialog.focusWidget())) {
        button->click();
    } else {
        // Enter works as Tab: the dialog's own focus chain picks the next input.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &tab);
    }
    return true;
}

void MoveOnAfterSuggestion(QCompleter *completer)
{
    QObject::connect(completer, qOverload<const QString &>(&QCompleter::activated), completer, [completer] {
        QWidget *input = completer->widget();
        QWidget *window = input ? input->window() : nullptr;
        QWidget *focus = window ? window->focusWidget() : nullptr;
        if (!focus || (focus != input && !focus->isAncestorOf(input)))
            return;  // the clerk is elsewhere already (an editable list holds its own input)
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &tab);
    });
}

}  // namespace vatrix::dialogs
