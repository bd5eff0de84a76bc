#include "ui/month_status_window.h"

#include "core/dbf/sql_database.h"
#include "core/dialogs/message_dialog.h"
#include "core/session.h"
#include "core/text/clock.h"
#include "core/text/formats.h"
#include "reports/month_status.h"
#include "ui_month_status_window.h"

#include <QHeaderView>
#include <QPushButton>

namespace vatrix {

namespace {

QString madeText(const QDateTime &when)
{
    return when.isValid() ? text::formatDate(when.date()) + u' ' + when.time().toString(QStringLiteral("HH:mm")) : QString();
}

}  // namespace

TMonthStatusF::TMonthStatusF(Session &session, std::function<void(const QString &)> act, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TMonthStatusF>()), session_(session), act_(std::move(act))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    ui->Heading->setColors(QColor(0x36, 0x5F, 0x9C), QColor(0x81, 0xA2, 0xD3));
    ui->Lines->verticalHeader()->hide();
    ui->Lines->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    ui->Lines->setColumnWidth(0, 260);
    ui->Lines->setColumnWidth(1, 110);
    ui->Lines->setColumnWidth(2, 120);
}

TMonthStatusF::~TMonthStatusF() = default;

QTableWidget *TMonthStatusF::lines() const
{
    return ui->Lines;
}

void TMonthStatusF::addLine(const QString &what, const QString &state, const QString &made, const QString &place,
                            const QString &action, const QString &button)
{
    QTableWidget *table = ui->Lines;
    const int row = table->rowCount();
    table->insertRow(row);
    const QStringList cells{what, state, made, place};
    for (int c = 0; c < cells.size(); ++c)
        table->setItem(row, c, new QTableWidgetItem(cells[c]));
    if (action.isEmpty())
        return;
    auto *doIt = new QPushButton(button, table);
    doIt->setObjectName(QStringLiteral("do_") + action);
    connect(doIt, &QPushButton::clicked, this, [this, action] {
        act_(action);
        load();
    });
    table->setCellWidget(row, 4, doIt);
}

void TMonthStatusF::load()
{
    ui->Lines->setRowCount(0);
    const QString month = session_.workMonth();
    ui->HeadingLabel->setText(QStringLiteral("Situatia lunii ") + month);
    MonthStatus status;
    try {
        status = monthStatus(session_, month);
    } catch (const dbf::DbError &e) {
        dialogs::Mesaj(QStringLiteral("Situatia lunii"), u'\r' + e.message(), dialogs::OK, dialogs::Error);
        return;
    }
    QStringList states;
    for (auto it = status.byStatus.cbegin(); it != status.byStatus.cend(); ++it)
        states << QStringLiteral("%1 %2").arg(it.key().isEmpty() ? QStringLiteral("fara stare") : it.key()).arg(it.value());
    addLine(QStringLiteral("Cereri"), QString::number(status.applications), {}, states.join(QStringLiteral(", ")));
    addLine(QStringLiteral("Cereri fara numar de dispozitie"), QString::number(status.withoutDisposition), {}, {},
            status.withoutDisposition > 0 ? QStringLiteral("numerotare") : QString(), QStringLiteral("Numeroteaza"));
    addLine(QStringLiteral("Dispozitii numerotate nelistate"), QString::number(status.numberedNotPrinted), {}, {},
            status.numberedNotPrinted > 0 ? QStringLiteral("dispozitii") : QString(), QStringLiteral("Listeaza"));
    for (const MonthOutputStatus &output : status.outputs)
        addLine(output.caption, outputStateText(output), madeText(output.made), output.place,
                output.state == MonthOutputStatus::Done ? QString() : output.kind,
                output.state == MonthOutputStatus::Redo ? QStringLiteral("Reface") : QStringLiteral("Genereaza"));
    const bool backupToday = status.lastBackup.isValid() && status.lastBackup.date() == vatrix::clock::today();
    addLine(QStringLiteral("Ultima salvare locala"),
            status.lastBackup.isValid()
                ? QStringLiteral("acum %1 zile").arg(status.lastBackup.date().daysTo(vatrix::clock::today()))
                : QStringLiteral("niciuna"),
            madeText(status.lastBackup), status.backupPlace, backupToday ? QString() : QStringLiteral("salvare"),
            QStringLiteral("Salveaza"));
    addLine(QStringLiteral("Ultima copie la distanta"), status.remoteCopy, {}, {});
}

}  // namespace vatrix
