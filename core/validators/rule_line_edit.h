#pragma once
// A one-line input whose text changes only through its own key rules (or setText by the
// program): typing, pasting, dropping and input-method text all go through `rule()`, and the
// edits QLineEdit would make on its own (cut, undo, word deletion) are refused.

#include "core/validators/input_keys.h"

#include <QLineEdit>

namespace vatrix::validators {

class RuleLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    /// The input's text, caret and selection as the key rules see them.
    EditState editState() const;
    /// Puts a pasted text in place of the selection when every character of it (blanks around
    /// it dropped) passes the key rules; otherwise beeps, changes nothing and answers false.
    bool pasteText(const QString &text);

protected:
    explicit RuleLineEdit(QWidget *parent = nullptr);

    /// What `key` does to `state`.
    virtual KeyVerdict rule(const EditState &state, const InputKey &key) const = 0;
    /// Lets an input read a key its own way (the keypad's "," as "." for amounts).
    virtual InputKey translate(const QKeyEvent *event, const InputKey &key) const;

    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void applyKey(const InputKey &key);
};

}  // namespace vatrix::validators
