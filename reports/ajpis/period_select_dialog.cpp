#include "reports/ajpis/period_select_dialog.h"

#include "core/dialogs/enter_key.h"
#include "core/dialogs/problem_balloon.h"
#include "months/working_months.h"
#include "ui_period_select_dialog.h"

#include <QKeyEvent>

namespace vatrix {

TPerSelect::TPerSelect(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TPerSelect>())
{
    ui->setupUi(this);
    const auto season = heatingSeason();
    ui->Data0->setDate(season.first);
    ui->Data1->setDate(season.second);
    connect(ui->MemoBut, &QPushButton::clicked, this, &TPerSelect::MemoButClick);
}

TPerSelect::~TPerSelect() = default;

bool TPerSelect::Execute()
{
    chosen_ = false;
    ui->Data0->setFocus();
    exec();
    return chosen_;
}

QDate TPerSelect::first() const { return ui->Data0->date(); }
QDate TPerSelect::last() const { return ui->Data1->date(); }

void TPerSelect::MemoButClick()
{
    if (ui->Data1->date() < ui->Data0->date()) {
        dialogs::ShowProblem(QStringLiteral("Perioada incorecta!"), ui->Data1);
        return;
    }
    chosen_ = true;
    accept();
}

void TPerSelect::keyPressEvent(QKeyEvent *event)
{
    if (!dialogs::EnterMovesOn(*this, event))
        QDialog::keyPressEvent(event);
}

}  // namespace vatrix
