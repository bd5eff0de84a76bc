#pragma once
// Enter in the program's forms works as the office's older programs taught its users: it
// moves to the next input, and on a button it presses the button.

class QCompleter;
class QDialog;
class QKeyEvent;

namespace vatrix::dialogs {

/// Handles Enter for the dialog: presses a focused button, otherwise moves to the next input.
/// False (and nothing done) for any other key.
bool EnterMovesOn(QDialog &dialog, QKeyEvent *event);

/// Taking a suggestion of `completer` (Enter or a click in its list) works as Enter does: the
/// input keeps the suggestion and the focus moves to the next input, so that what is typed
/// next goes there and is not appended to the suggestion.
void MoveOnAfterSuggestion(QCompleter *completer);

}  // namespace vatrix::dialogs
