#include "months/pay_month_dialog.h"

#include "core/dialogs/problem_balloon.h"
#include "months/working_months.h"
#include "ui_pay_month_dialog.h"

#include <algorithm>

#include <QDate>
#include "core/text/clock.h"

namespace vatrix {

namespace {

// The second text becomes the item's data, and MonthNumber returns that, not the name shown.
const std::pair<const char *, const char *> SeasonMonths[] = {
    {"Noiembrie", "11"}, {"Decembrie", "12"}, {"Ianuarie", "01"}, {"Februarie", "02"}, {"Martie", "03"}};

}  // namespace

TSelLuna::TSelLuna(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TSelLuna>())
{
    ui->setupUi(this);
    for (const auto &[name, number] : SeasonMonths)
        ui->PlLuna->addItem(QString::fromLatin1(name), QString::fromLatin1(number));
    ui->PlLuna->setCurrentIndex(0);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TSelLuna::BitBtn3Click);
}

TSelLuna::~TSelLuna() = default;

void TSelLuna::prepare(bool showYear, int workMonthKey)
{
    chosen_ = false;
    const auto [month, year] = proposedPayMonth(workMonthKey, vatrix::clock::today());
    ui->PlLuna->setCurrentIndex(std::max(0, ui->PlLuna->findData(month)));
    ui->AnulE->setText(QString::number(year));
    ui->AnulL->setVisible(showYear);
    ui->AnulE->setVisible(showYear);
}

bool TSelLuna::Execute(bool showYear, int workMonthKey)
{
    prepare(showYear, workMonthKey);
    exec();
    return chosen_;
}

QString TSelLuna::MonthNumber() const
{
    return ui->PlLuna->currentData().toString();
}

QString TSelLuna::yearText() const
{
    return ui->AnulE->text();
}

void TSelLuna::BitBtn3Click()
{
    if (!ui->AnulE->isHidden()) {
        bool ok = false;
        const int year = ui->AnulE->text().trimmed().toInt(&ok);
        if (!ok || year < 2010 || year > lastPayYear(vatrix::clock::today())) {
            dialogs::ShowProblem(QStringLiteral("An incorect!"), ui->AnulE);
            return;
        }
    }
    chosen_ = true;
    accept();
}

}  // namespace vatrix
