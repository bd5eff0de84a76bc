#pragma once
// The state of a one-line input and the keys the inputs handle themselves. The key rules of the
// CNP and numeric inputs are pure functions over these, so they are tested without widgets.

#include <QChar>
#include <QString>

#include <optional>

namespace vatrix::validators {

/// Text, caret and selection of an input at the moment a key arrives.
struct EditState {
    QString text;
    int cursor = 0;
    int selectionStart = 0;
    int selectionLength = 0;  ///< 0: no selection

    bool hasSelection() const { return selectionLength > 0; }
};

/// A key that changes text: Backspace, Delete or a typed character.
struct InputKey {
    enum Kind { Backspace, Delete, Character };
    Kind kind = Character;
    QChar ch;

    static InputKey backspace() { return {Backspace, QChar()}; }
    static InputKey del() { return {Delete, QChar()}; }
    static InputKey character(QChar c) { return {Character, c}; }
};

/// The text and caret an input shows after a key.
struct EditResult {
    QString text;
    int cursor = 0;
    bool operator==(const EditResult &) const = default;
};

/// What a key does: a new text and caret (or nothing when `edit` is empty), and whether the
/// input beeps.
struct KeyVerdict {
    std::optional<EditResult> edit;
    bool beep = false;
};

/// The state with its selection removed and the caret where the selection began.
EditState withoutSelection(const EditState &state);

bool isAsciiDigit(QChar c);

}  // namespace vatrix::validators
