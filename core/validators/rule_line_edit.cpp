/*
 * Sends typing, pasting and composed text through `rule()`, which the concrete input supplies. A
 * key passes `translate` and then `applyKey`, which gives the rule a snapshot from `editState()`
 * and shows the verdict. `pasteText` runs the same rule over a private copy and touches the widget
 * only once the whole text has passed. Other keys go to QLineEdit, and the text is put back if
 * they changed it.
 */
#include "core/validators/rule_line_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace vatrix::validators {

RuleLineEdit::RuleLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // QLineEdit would insert dropped text itself, without asking the rule.
    setAcceptDrops(false);
}

EditState RuleLineEdit::editState() const
{
    EditState state;
    state.text = text();
    state.cursor = cursorPosition();
    // Without a selection `selectionStart()` is -1, so the defaults of 0 are kept.
    if (hasSelectedText()) {
        state.selectionStart = selectionStart();
        state.selectionLength = selectionLength();
    }
    return state;
}

InputKey RuleLineEdit::translate(const QKeyEvent *, const InputKey &key) const
{
    return key;
}

void RuleLineEdit::applyKey(const InputKey &key)
{
    // Edit and beep are handled separately because a verdict can carry both, as when Backspace
    // turns the last digit of an amount into "0". `setText` moves the caret to the end, so the
    // caret is set after it; it emits `textChanged` but not `textEdited`.
    const KeyVerdict verdict = rule(editState(), key);
    if (verdict.edit) {
        setText(verdict.edit->text);
        setCursorPosition(verdict.edit->cursor);
    }
    if (verdict.beep)
        QApplication::beep();
}

void RuleLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        pasteText(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
    // These are swallowed without effect. The test must come before the one for Backspace, or a
    // word deletion such as Ctrl+Backspace would be taken for a plain Backspace and remove one
    // character.
    static const QKeySequence::StandardKey editing[] = {
        QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo,
        QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine};
    for (auto sequence : editing) {
        if (event->matches(sequence)) {
            event->accept();
            return;
        }
    }
    if (event->key() == Qt::Key_Backspace) {
        applyKey(translate(event, InputKey::backspace()));
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        applyKey(translate(event, InputKey::del()));
        event->accept();
        return;
    }
    // With one of these modifiers a printable key is a command, not text; Shift and the keypad
    // modifier do not count.
    const Qt::KeyboardModifiers commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const QString typed = event->text();
    if (typed.size() == 1 && typed[0].isPrint() && !(event->modifiers() & commands)) {
        applyKey(translate(event, InputKey::character(typed[0])));
        event->accept();
        return;
    }
    // Caret movement, selection, copy, Enter, Escape: QLineEdit's own handling, which must
    // not change the text; any binding that does is undone.
    const QString before = text();
    const int cursor = cursorPosition();
    QLineEdit::keyPressEvent(event);
    // Restoring only on a difference matters: `setText` would drop the selection that a
    // Shift+arrow has just made.
    if (text() != before) {
        setText(before);
        setCursorPosition(cursor);
    }
}

bool RuleLineEdit::pasteText(const QString &pasted)
{
    // Taken whole or not at all: every character must pass the key rules, as if typed over
    // the selection; blanks around a copied code are dropped.
    const QString text = pasted.trimmed();
    EditState state = editState();
    // A blank paste is refused, so it cannot serve to delete the selection.
    bool accepted = !text.isEmpty() && !isReadOnly();
    for (QChar c : text) {
        // `translate` needs a key event and is not asked here, so a pasted "," is not turned into
        // ".".
        const KeyVerdict verdict = rule(state, InputKey::character(c));
        // A missing edit counts as a refusal even without a beep: 14 digits pasted into an empty
        // CNP input fail at the last one and nothing is inserted.
        if (!verdict.edit || verdict.beep) {
            accepted = false;
            break;
        }
        // The new state has no selection, so only the first character replaces the selected text.
        state = EditState{verdict.edit->text, verdict.edit->cursor};
    }
    if (!accepted) {
        QApplication::beep();
        return false;
    }
    setText(state.text);
    setCursorPosition(state.cursor);
    return true;
}

// Unlike a paste, this is not all or nothing: a refused character is dropped and the others still
// go in.
void RuleLineEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Composed text arrives as if typed one character at a time; the preedit is not shown.
    for (QChar c : event->commitString())
        applyKey(InputKey::character(c));
    event->accept();
}

void RuleLineEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // Only what leaves the text alone: copying and selecting.
    auto *menu = new QMenu(this);
    // `popup` returns at once, so the menu must outlive this function and delete itself on
    // closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copyAction = menu->addAction(QStringLiteral("&Copiaza"), this, &QLineEdit::copy);
    copyAction->setObjectName(QStringLiteral("edit-copy"));
    // Text hidden by a password echo mode cannot be copied.
    copyAction->setEnabled(hasSelectedText() && echoMode() == Normal);
    QAction *pasteAction = menu->addAction(QStringLiteral("&Lipeste"), this,
                                           [this] { pasteText(QGuiApplication::clipboard()->text()); });
    pasteAction->setObjectName(QStringLiteral("edit-paste"));
    // Trimmed as in `pasteText`, so the entry is not offered for a blank clipboard.
    pasteAction->setEnabled(!isReadOnly() && !QGuiApplication::clipboard()->text().trimmed().isEmpty());
    QAction *selectAction = menu->addAction(QStringLiteral("Selecteaza &tot"), this, &QLineEdit::selectAll);
    selectAction->setObjectName(QStringLiteral("select-all"));
    selectAction->setEnabled(!text().isEmpty());
    menu->popup(event->globalPos());
}

void RuleLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the X11 selection.
    if (event->button() == Qt::MiddleButton) {
        // The base class is skipped because it would insert the selection unchecked.
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

}  // namespace vatrix::validators
