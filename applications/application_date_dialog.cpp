#include "applications/application_date_dialog.h"

#include "applications/month_carry_over.h"
#include "core/dbf/sql_database.h"
#include "core/dialogs/enter_key.h"
#include "core/dialogs/message_dialog.h"
#include "core/dialogs/problem_balloon.h"
#include "ui_application_date_dialog.h"

#include <QKeyEvent>

#include <cmath>
#include "core/text/clock.h"

namespace vatrix {

TNrCereriF::TNrCereriF(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TNrCereriF>())
{
    ui->setupUi(this);
    ui->Heading->setColors(QColor(0x36, 0x5F, 0x9C), QColor(0x81, 0xA2, 0xD3));
    for (auto *edit : {ui->NumericEdit1, ui->NumericEdit2}) {
        edit->setMaskInt(10);
        edit->setMaskZec(0);
        edit->setMaxLength(10);
    }
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TNrCereriF::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TNrCereriF::~TNrCereriF() = default;

void TNrCereriF::prepare(Store &store, const QString &workMonth, ActionLog *log)
{
    store_ = &store;
    log_ = log;
    workMonth_ = workMonth;
    dated_ = false;
    ui->NumericEdit1->setText(QStringLiteral("0"));
    ui->NumericEdit2->setText(QStringLiteral("0"));
    ui->DataCere->setDate(vatrix::clock::today());
    ui->NumericEdit1->setFocus();
}

bool TNrCereriF::Execute(Store &store, const QString &workMonth, ActionLog *log)
{
    prepare(store, workMonth, log);
    exec();
    return dated_;
}

void TNrCereriF::BitBtn1Click()
{
    const qint64 from = qint64(std::trunc(ui->NumericEdit1->NumericValue()));
    const qint64 to = qint64(std::trunc(ui->NumericEdit2->NumericValue()));
    switch (checkApplicationRange(from, to)) {
    case RangeProblem::FromZero:
        dialogs::ShowProblem(QStringLiteral("Numar incorect!"), ui->NumericEdit1);
        return;
    case RangeProblem::ToZero:
        dialogs::ShowProblem(QStringLiteral("Numar incorect!"), ui->NumericEdit2);
        return;
    case RangeProblem::Reversed:
        dialogs::ShowProblem(QStringLiteral("Intervalul ales este incorect!"), ui->NumericEdit1);
        return;
    case RangeProblem::None:
        break;
    }
    if (!store_)
        return;
    const QString title = QStringLiteral("Cereri");
    try {
        SetApplicationDate(*store_, workMonth_, from, to, ui->DataCere->date(), log_);
    } catch (const std::exception &e) {
        // one transaction with its log line: nothing was changed
        const auto *db = dynamic_cast<const dbf::DbError *>(&e);
        dialogs::Mesaj(title, u'\r' + (db ? db->message() : QString::fromUtf8(e.what())), dialogs::OK, dialogs::Error);
        return;
    }
    dated_ = true;
    dialogs::Mesaj(title, QStringLiteral("Cererilor specificate li s-a setat data."), dialogs::OK, dialogs::Information);
    accept();
}

void TNrCereriF::keyPressEvent(QKeyEvent *event)
{
    // Qt reports the main Enter key and the one on the number pad as two different keys.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && focusWidget() == ui->DataCere)
        BitBtn1Click();  // the date is the last input
    else if (!dialogs::EnterMovesOn(*this, event))
        QDialog::keyPressEvent(event);
}

}  // namespace vatrix
