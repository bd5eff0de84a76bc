#include "reports/application_documents/choose_applications_dialog.h"

#include "core/dialogs/problem_balloon.h"
#include "ui_choose_applications_dialog.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace vatrix {

TAlegeCere::TAlegeCere(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TAlegeCere>())
{
    ui->setupUi(this);
    // Whole numbers of up to 10 digits: qint64 holds them all.
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), this);
    for (QLineEdit *edit : {ui->Cere0, ui->Cere1}) {
        edit->setValidator(digits);
        edit->installEventFilter(this);
    }
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TAlegeCere::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TAlegeCere::~TAlegeCere() = default;

qint64 TAlegeCere::first() const { return ui->Cere0->text().toLongLong(); }
qint64 TAlegeCere::last() const { return ui->Cere1->text().toLongLong(); }

bool TAlegeCere::Execute()
{
    accepted_ = false;
    ui->Cere0->setFocus();
    exec();
    return accepted_;
}

void TAlegeCere::BitBtn1Click()
{
    if (last() < first()) {
        dialogs::ShowProblem(QStringLiteral("Interval incorect!"), ui->Cere0);
        return;
    }
    accepted_ = true;
    accept();
}

bool TAlegeCere::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ui->Cere0)
                ui->Cere1->setFocus();
            else if (watched == ui->Cere1)
                BitBtn1Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace vatrix
