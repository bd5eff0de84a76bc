#include "months/add_month_dialog.h"

#include "core/dialogs/problem_balloon.h"
#include "months/working_months.h"
#include "ui_add_month_dialog.h"

#include <QDate>
#include <QIntValidator>
#include "core/text/clock.h"

namespace vatrix {

TAdaugaF::TAdaugaF(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TAdaugaF>())
{
    ui->setupUi(this);
    for (int m = 1; m <= 12; ++m)
        ui->ComboBox1->addItem(QStringLiteral("%1").arg(m, 2, 10, QChar(u'0')));
    ui->ComboBox1->setCurrentIndex(0);
    ui->AnulL->setValidator(new QIntValidator(0, 9999, ui->AnulL));
    // the year follows the month within the season around today (in January, November is last
    // year's); the clerk may still type another
    connect(ui->ComboBox1, &QComboBox::currentIndexChanged, this, [this] { proposeYear(); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TAdaugaF::BitBtn1Click);
}

TAdaugaF::~TAdaugaF() = default;

void TAdaugaF::prepare()
{
    answer_.clear();
    proposeYear();
}

void TAdaugaF::proposeYear()
{
    ui->AnulL->setText(QString::number(seasonYearOf(ui->ComboBox1->currentText().toInt(), vatrix::clock::today())));
}

QString TAdaugaF::Execute()
{
    prepare();
    exec();
    return answer_;
}

void TAdaugaF::BitBtn1Click()
{
    // Text that is not a number reads as year 0, which newMonthText refuses like any year before
    // 2006; the dialog then stays open for another try.
    const QString month = WorkingMonths::newMonthText(ui->ComboBox1->currentText().toInt(), ui->AnulL->text().toInt());
    if (month.isEmpty()) {
        dialogs::ShowProblem(QStringLiteral("Anul este scris gresit!"), ui->AnulL);
        return;
    }
    answer_ = month;
    accept();
}

}  // namespace vatrix
