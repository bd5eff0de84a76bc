/*
 * Runs a modal prompt for one new password: Execute starts from an empty input, memorize closes
 * the dialog only with a non-empty result, and the caller reads that result through password()
 * afterwards.
 */
#include "ui/edit_password_dialog.h"

#include "core/dialogs/problem_balloon.h"
#include "core/text/formats.h"
#include "core/validators/upper_case.h"
#include "ui_edit_password_dialog.h"

#include <QKeyEvent>

namespace vatrix {

TEditPassF::TEditPassF(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TEditPassF>())
{
    ui->setupUi(this);
    validators::forceUpperCase(ui->Parola);
    connect(ui->MemoreazaB, &QPushButton::clicked, this, &TEditPassF::memorize);
}

TEditPassF::~TEditPassF() = default;

bool TEditPassF::Execute()
{
    // Dropped before the dialog opens, so a cancelled round leaves password() empty instead of
    // giving the previous answer.
    m_password.clear();
    ui->Parola->clear();
    ui->Parola->setFocus();
    const bool confirmed = exec() == QDialog::Accepted;
    ui->Parola->clear();
    return confirmed;
}

void TEditPassF::keyPressEvent(QKeyEvent *event)
{
    // Enter in the input goes on to the buttons instead of pressing one.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() == ui->Parola) {
        focusNextChild();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TEditPassF::memorize()
{
    const QString cleaned = text::cleanText(ui->Parola->text());
    ui->Parola->setText(cleaned);
    // Tested after cleaning, so input that cleaning reduces to nothing is refused as well and the
    // dialog stays open.
    if (cleaned.isEmpty()) {
        dialogs::ShowProblem(QStringLiteral("Nu ati scris nicio parola!"), ui->Parola);
        ui->Parola->setFocus();
        return;
    }
    m_password = cleaned;
    accept();
}

}  // namespace vatrix
