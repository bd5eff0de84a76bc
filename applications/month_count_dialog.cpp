/*
 * Asks for one number of months and leaves applying it to the caller. The button and Enter both go
 * through the same check, so after Execute returns true months() is within 1 to 5.
 */
#include "applications/month_count_dialog.h"

#include "applications/month_carry_over.h"
#include "core/dialogs/problem_balloon.h"
#include "ui_month_count_dialog.h"

#include <QKeyEvent>

#include <cmath>

namespace vatrix {

TFNrLuni::TFNrLuni(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFNrLuni>())
{
    ui->setupUi(this);
    ui->NumericEdit1->setMaskInt(1);
    ui->NumericEdit1->setMaskZec(0);
    ui->NumericEdit1->setMaxLength(1);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFNrLuni::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFNrLuni::~TFNrLuni() = default;

bool TFNrLuni::Execute()
{
    ui->NumericEdit1->setFocus();
    // The last value is still there; selecting it lets the next digit replace it, which the
    // one-character limit would otherwise block.
    ui->NumericEdit1->selectAll();
    return exec() == QDialog::Accepted;
}

int TFNrLuni::months() const
{
    return int(std::trunc(ui->NumericEdit1->NumericValue()));
}

void TFNrLuni::BitBtn1Click()
{
    // An empty input becomes a visible 0, which the range check below then refuses like any other
    // wrong number.
    if (ui->NumericEdit1->text().trimmed().isEmpty())
        ui->NumericEdit1->setText(QStringLiteral("0"));
    if (!validMonthCount(months())) {
        dialogs::ShowProblem(QStringLiteral("Numar de luni incorect!"), ui->NumericEdit1);
        return;
    }
    accept();
}

void TFNrLuni::keyPressEvent(QKeyEvent *event)
{
    // Enter in the only input changes, as the button does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() == ui->NumericEdit1)
        BitBtn1Click();
    else
        QDialog::keyPressEvent(event);
}

}  // namespace vatrix
