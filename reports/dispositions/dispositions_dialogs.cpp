#include "reports/dispositions/dispositions_dialogs.h"

#include "core/dialogs/enter_key.h"
#include "core/dialogs/problem_balloon.h"
#include "core/settings.h"
#include "reports/dispositions/dispositions.h"
#include "ui_dispositions_range_dialog.h"
#include "ui_dispositions_unique_dialog.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include "core/text/clock.h"

namespace vatrix {

namespace {

// Whole numbers of up to 10 digits: qint64 holds them all.
void acceptDigits(QDialog *dialog, QLineEdit *edit)
{
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), dialog));
    edit->installEventFilter(dialog);
}

bool isEnter(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

const QString kSection = QStringLiteral("DISPCUM");

}  // namespace

// --- TListDispF ---

TListDispF::TListDispF(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TListDispF>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    acceptDigits(this, ui->Disp0);
    acceptDigits(this, ui->Disp1);
    ui->DataA->installEventFilter(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TListDispF::B11Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TListDispF::~TListDispF() = default;

qint64 TListDispF::first() const { return ui->Disp0->text().toLongLong(); }
qint64 TListDispF::last() const { return ui->Disp1->text().toLongLong(); }
QDate TListDispF::aidStart() const { return ui->DataA->date(); }

bool TListDispF::Execute(int workMonthKey)
{
    accepted_ = false;
    if (workMonthKey != proposedFor_) {
        ui->DataA->setDate(firstDayOfAid(workMonthKey, vatrix::clock::today()));
        proposedFor_ = workMonthKey;
    }
    ui->Disp0->setText(QStringLiteral("1"));
    ui->Disp1->setText(QStringLiteral("1"));
    ui->Disp0->setFocus();
    exec();
    return accepted_;
}

void TListDispF::B11Click()
{
    ui->Disp0->setText(QString::number(first()));
    ui->Disp1->setText(QString::number(last()));
    if (last() < first()) {
        dialogs::ShowProblem(QStringLiteral("Intervalul ales este incorect!"), ui->Disp0);
        return;
    }
    accepted_ = true;
    accept();
}

bool TListDispF::eventFilter(QObject *watched, QEvent *event)
{
    if (isEnter(event)) {
        if (watched == ui->DataA)
            B11Click();
        else
            dialogs::EnterMovesOn(*this, static_cast<QKeyEvent *>(event));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// --- TAlegeNrDisp ---

TAlegeNrDisp::TAlegeNrDisp(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TAlegeNrDisp>())
{
    ui->setupUi(this);
    acceptDigits(this, ui->NrDisp);
    for (QWidget *w : {static_cast<QWidget *>(ui->Data0), static_cast<QWidget *>(ui->Perioada),
                       static_cast<QWidget *>(ui->DataPlatii), static_cast<QWidget *>(ui->Tribunal)})
        w->installEventFilter(this);
    ui->Data0->setDate(vatrix::clock::today());
    connect(ui->ListB, &QPushButton::clicked, this, &TAlegeNrDisp::ListBClick);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TAlegeNrDisp::~TAlegeNrDisp() = default;

QString TAlegeNrDisp::number() const { return ui->NrDisp->text(); }
QDate TAlegeNrDisp::start() const { return ui->Data0->date(); }
QString TAlegeNrDisp::period() const { return ui->Perioada->text(); }
QString TAlegeNrDisp::paymentDate() const { return ui->DataPlatii->text(); }
QString TAlegeNrDisp::court() const { return ui->Tribunal->text(); }

bool TAlegeNrDisp::Execute(Settings &settings)
{
    accepted_ = false;
    ui->Perioada->setText(settings.ReadSetting(kSection, QStringLiteral("PERIOADA")));
    ui->DataPlatii->setText(settings.ReadSetting(kSection, QStringLiteral("DATAP")));
    ui->Tribunal->setText(settings.ReadSetting(kSection, QStringLiteral("TRIBUNAL")));
    ui->NrDisp->setFocus();
    exec();
    if (accepted_) {
        settings.WriteSetting(kSection, QStringLiteral("PERIOADA"), period());
        settings.WriteSetting(kSection, QStringLiteral("DATAP"), paymentDate());
        settings.WriteSetting(kSection, QStringLiteral("TRIBUNAL"), court());
    }
    return accepted_;
}

void TAlegeNrDisp::ListBClick()
{
    if (number().toLongLong() < 1) {
        dialogs::ShowProblem(QStringLiteral("De emotie, ati uitat sa scrieti numarul de Dispozitie de listat!"),
                             ui->NrDisp);
        return;
    }
    accepted_ = true;
    accept();
}

bool TAlegeNrDisp::eventFilter(QObject *watched, QEvent *event)
{
    if (isEnter(event)) {
        if (watched == ui->Tribunal)
            ListBClick();
        else
            dialogs::EnterMovesOn(*this, static_cast<QKeyEvent *>(event));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace vatrix
