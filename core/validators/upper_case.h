#pragma once
// Names, addresses and codes are typed in upper case whatever the keyboard's state.

#include <QValidator>

class QLineEdit;
class QComboBox;

namespace vatrix::validators {

/// Turns what is typed into upper case as it is typed (the caret stays where it was).
class UpperCaseValidator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

/// Makes the input upper case and limits it to `maxLength` characters (0: no limit).
void forceUpperCase(QLineEdit *input, int maxLength = 0);
/// The same for an editable combo box's text.
void forceUpperCase(QComboBox *input, int maxLength = 0);

}  // namespace vatrix::validators
