/*
 * Modal picker for one of the working months, leaving out the current one. Execute fills the list
 * through prepare and then runs the dialog; the button, a double click and Enter on the list all
 * end in BitBtn1Click, which accepts only when a month is selected. The caller reads chosenMonth
 * after Execute has returned true.
 */
#include "applications/choose_month_dialog.h"

#include "core/dialogs/problem_balloon.h"
#include "months/working_months.h"
#include "ui_choose_month_dialog.h"

#include <QKeyEvent>

namespace vatrix {

TAddLuna::TAddLuna(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TAddLuna>())
{
    ui->setupUi(this);
    ui->ListBox1->installEventFilter(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TAddLuna::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ListBox1, &QListWidget::itemDoubleClicked, this, &TAddLuna::BitBtn1Click);
}

// Defined here, where the ui header is included, because unique_ptr needs the complete
// Ui::TAddLuna to delete it.
TAddLuna::~TAddLuna() = default;

void TAddLuna::prepare(const QString &title, const QString &dataFolder, const QString &workMonth)
{
    setWindowTitle(title);
    QStringList months = WorkingMonths(dataFolder).load();
    // Compares whole strings, so workMonth has to be written exactly as load returns the months.
    months.removeAll(workMonth);
    ui->ListBox1->clear();
    ui->ListBox1->addItems(months);
    // With no months left nothing is selected, and BitBtn1Click answers with its message instead
    // of accepting.
    if (!months.isEmpty())
        ui->ListBox1->setCurrentRow(0);
    ui->ListBox1->setFocus();
}

bool TAddLuna::Execute(const QString &title, const QString &dataFolder, const QString &workMonth)
{
    prepare(title, dataFolder, workMonth);
    return exec() == QDialog::Accepted;
}

QString TAddLuna::chosenMonth() const
{
    const QListWidgetItem *item = ui->ListBox1->currentItem();
    return item ? item->text().trimmed() : QString();
}

void TAddLuna::BitBtn1Click()
{
    if (chosenMonth().isEmpty()) {
        dialogs::ShowProblem(QStringLiteral("Alegeti mai intai o luna!"), ui->BitBtn1);
        return;
    }
    accept();
}

bool TAddLuna::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on the list chooses, as the button does.
    if (watched == ui->ListBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BitBtn1Click();
            // Consumed here, so the key does not go on to the dialog and trigger a default button
            // as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace vatrix
