#pragma once
// Enter in the program's forms works as the office's older programs taught its users: it
// moves to the next input, and on a button it presses the button.

class QDialog;
class QKeyEvent;

namespace vatrix::dialogs {

/// Handles Enter for the dialog: presses a focused button, otherwise moves to the next input.
/// False (and nothing done) for any other key.
bool EnterMovesOn(QDialog &dialog, QKeyEvent *event);

}  // namespace vatrix::dialogs
