/*
 * Keeps typed text in upper case through a validator that rewrites the input in place and accepts
 * whatever it holds.
 */
#include "core/validators/upper_case.h"

#include <QComboBox>
#include <QLineEdit>

namespace vatrix::validators {

QValidator::State UpperCaseValidator::validate(QString &input, int &) const
{
    input = input.toUpper();
    return Acceptable;
}

void forceUpperCase(QLineEdit *input, int maxLength)
{
    input->setValidator(new UpperCaseValidator(input));
    // Zero or less leaves the input's present limit alone.
    if (maxLength > 0)
        input->setMaxLength(maxLength);
}

void forceUpperCase(QComboBox *input, int maxLength)
{
    // Must come first: a combo box that is not editable has no line edit, so `setValidator` would
    // have no effect and `lineEdit()` would be null.
    input->setEditable(true);
    input->setValidator(new UpperCaseValidator(input));
    if (maxLength > 0)
        input->lineEdit()->setMaxLength(maxLength);
}

}  // namespace vatrix::validators
