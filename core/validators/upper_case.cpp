#include "core/validators/upper_case.h"

#include <QComboBox>
#include <QLineEdit>

namespace vatrix::validators {

QValidator::State UpperCaseValidator::validate(QString &input, int &) const
{
    input = input.toUpper();
    return Acceptable;
}

namespace {

// The limit is said where the input stops taking characters, not only felt.
void limitTo(QLineEdit *input, int maxLength)
{
    if (maxLength <= 0)
        return;
    input->setMaxLength(maxLength);
    if (input->toolTip().isEmpty())
        input->setToolTip(QStringLiteral("Cel mult %1 caractere").arg(maxLength));
}

}  // namespace

void forceUpperCase(QLineEdit *input, int maxLength)
{
    input->setValidator(new UpperCaseValidator(input));
    limitTo(input, maxLength);
}

void forceUpperCase(QComboBox *input, int maxLength)
{
    input->setEditable(true);
    input->setValidator(new UpperCaseValidator(input));
    limitTo(input->lineEdit(), maxLength);
}

}  // namespace vatrix::validators
