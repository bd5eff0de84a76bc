#include "reports/payment_statement/payment_statement_dialog.h"

#include "core/session.h"
#include "ui_payment_statement_dialog.h"

namespace vatrix {

namespace {
const QString AllLocalities = QStringLiteral("* toate localitatile *");
}

TTipStatF::TTipStatF(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TTipStatF>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    ui->Lit1->addItems(paymentStatementLetters());
    ui->Lit2->addItems(paymentStatementLetters());
    ui->Lit1->setCurrentText(QStringLiteral("A"));
    ui->Lit2->setCurrentText(QStringLiteral("Z"));
    ui->Stat1->hide();
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TTipStatF::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TTipStatF::~TTipStatF() = default;

void TTipStatF::prepare(Session &session, bool showPeriod)
{
    session_ = &session;
    chosen_ = false;
    ui->Localit->clear();
    ui->Localit->addItem(AllLocalities);
    ui->Localit->addItems(paymentStatementLocalities(session.store().db(), session.workMonthKey()));
    ui->Localit->setCurrentIndex(0);
    periodShown_ = showPeriod;
    ui->Stat1->setVisible(showPeriod);
    if (showPeriod)
        ui->PerioadaS->setText(session.settings().ReadSetting(QStringLiteral("CONST"), QStringLiteral("PERSTAT")));
}

bool TTipStatF::Execute(Session &session, bool showPeriod)
{
    prepare(session, showPeriod);
    exec();
    return chosen_;
}

PaymentStatementChoice TTipStatF::choice() const
{
    PaymentStatementChoice c;
    if (ui->Localit->currentIndex() > 0)
        c.locality = ui->Localit->currentText();
    const QString first = ui->Lit1->currentText(), last = ui->Lit2->currentText();
    c.firstLetter = first.isEmpty() ? QChar(u'A') : first.front();
    c.lastLetter = last.isEmpty() ? QChar(u'Z') : last.front();
    c.period = ui->PerioadaS->text();
    return c;
}

void TTipStatF::BitBtn1Click()
{
    if (periodShown_ && session_)
        session_->settings().WriteSetting(QStringLiteral("CONST"), QStringLiteral("PERSTAT"), ui->PerioadaS->text());
    periodShown_ = false;
    ui->Stat1->hide();
    chosen_ = true;
    accept();
}

}  // namespace vatrix
