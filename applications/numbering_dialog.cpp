#include "applications/numbering_dialog.h"

#include "core/dbf/sql_database.h"
#include "core/dialogs/enter_key.h"
#include "core/dialogs/message_dialog.h"
#include "core/dialogs/problem_balloon.h"
#include "core/dialogs/progress_window.h"
#include "ui_numbering_dialog.h"

#include <QKeyEvent>

#include <cmath>
#include "core/text/clock.h"

namespace vatrix {

TNrDispozF::TNrDispozF(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TNrDispozF>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    ui->Heading->setColors(QColor(0x36, 0x5F, 0x9C), QColor(0x81, 0xA2, 0xD3));
    for (auto *edit : {ui->NumericEdit1, ui->NumericEdit2, ui->NumericEdit3}) {
        edit->setMaskInt(10);
        edit->setMaskZec(0);
        edit->setMaxLength(10);
    }
    ui->DataDisp->setDate(vatrix::clock::today());
    ui->DoarDispozitiile->addItems(dispositionCategoryNames());
    connect(ui->DoarDispozitiile, &QComboBox::currentIndexChanged, this, &TNrDispozF::categoryChosen);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TNrDispozF::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TNrDispozF::~TNrDispozF() = default;

void TNrDispozF::prepare(Store &store, int monthKey, ActionLog *log)
{
    store_ = &store;
    log_ = log;
    monthKey_ = monthKey;
    numbered_ = false;
    for (auto *edit : {ui->NumericEdit1, ui->NumericEdit2, ui->NumericEdit3})
        edit->setText(QStringLiteral("0"));
    ui->NumericEdit1->setFocus();
}

bool TNrDispozF::Execute(Store &store, int monthKey, ActionLog *log)
{
    prepare(store, monthKey, log);
    exec();
    return numbered_;
}

// Each change of category overwrites the check box: plain approvals tick it, another category
// unticks it, whatever the user had set before.
void TNrDispozF::categoryChosen(int index)
{
    // One disposition for all plain approvals is the usual practice; the user may still uncheck it.
    ui->NrFix->setChecked(index == int(DispositionCategory::Approved));
}

DispositionNumbering TNrDispozF::numbering() const
{
    DispositionNumbering n;
    // Ten digits can reach 9999999999, beyond the 2147483647 of a 32-bit int, so the numbers are
    // held as qint64.
    n.fromApplication = qint64(std::trunc(ui->NumericEdit1->NumericValue()));
    n.toApplication = qint64(std::trunc(ui->NumericEdit2->NumericValue()));
    n.firstNumber = qint64(std::trunc(ui->NumericEdit3->NumericValue()));
    n.date = ui->DataDisp->date();
    n.clearOthers = ui->DelDisp->isChecked();
    n.sameNumber = ui->NrFix->isChecked();
    // The position in the list is cast straight to the category, so the names must stay in the
    // order of the enum's values. No selection (-1) counts as 0.
    n.category = DispositionCategory(std::max(0, ui->DoarDispozitiile->currentIndex()));
    return n;
}

void TNrDispozF::BitBtn1Click()
{
    const DispositionNumbering n = numbering();
    switch (checkNumbering(n)) {
    case NumberingProblem::FromZero:
        dialogs::ShowProblem(QStringLiteral("Numar incorect!"), ui->NumericEdit1);
        return;
    case NumberingProblem::ToZero:
        dialogs::ShowProblem(QStringLiteral("Numar incorect!"), ui->NumericEdit2);
        return;
    case NumberingProblem::FirstNumberZero:
        dialogs::ShowProblem(QStringLiteral("Numar incorect!"), ui->NumericEdit3);
        return;
    case NumberingProblem::RangeReversed:
        dialogs::ShowProblem(QStringLiteral("Intervalul ales este incorect!"), ui->NumericEdit1);
        return;
    case NumberingProblem::None:
        break;
    }
    if (!store_)
        return;
    const QString title = QStringLiteral("Numerotare dispozitii");
    dialogs::TContor &progress = dialogs::TContor::instance();
    progress.setDescr(QStringLiteral("Renumerotez ..."));
    try {
        NumberDispositions(*store_, monthKey_, n, [&](int done, int total) {
            if (done == 0) {
                progress.setMaximum(total);
                progress.Begin();
            } else {
                progress.Step();
            }
        }, log_);
    } catch (const std::exception &e) {
        // Nothing was changed: the numbering is one transaction, its log line included.
        progress.End();
        const auto *db = dynamic_cast<const dbf::DbError *>(&e);
        dialogs::Mesaj(title, u'\r' + (db ? db->message() : QString::fromUtf8(e.what())), dialogs::OK, dialogs::Error);
        reject();
        return;
    }
    progress.End();
    numbered_ = true;
    dialogs::Mesaj(title, QStringLiteral("\rDispozitiile au fost numerotate."), dialogs::OK, dialogs::Information);
    accept();
}

void TNrDispozF::keyPressEvent(QKeyEvent *event)
{
    // The inputs in the order they are shown, the date after the numbers; Enter on
    // "&Numeroteaza" presses it.
    if (!dialogs::EnterMovesOn(*this, event))
        QDialog::keyPressEvent(event);
}

}  // namespace vatrix
