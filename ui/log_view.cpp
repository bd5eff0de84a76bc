/*
 * Fills a grid from the Log table and shows it in a modal dialog. The constructor fixes the
 * columns once; load then runs the query into that same model, and Execute calls load before exec,
 * so each opening reads the table afresh.
 */
#include "ui/log_view.h"

#include "core/query_model.h"
#include "core/store.h"
#include "ui_log_view.h"

#include <QHeaderView>

namespace vatrix {

TLogView::TLogView(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TLogView>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    ui->Heading->setColors(QColor(0x36, 0x5F, 0x9C), QColor(0x81, 0xA2, 0xD3));
    model_ = new QueryTableModel(
        {
            {QStringLiteral("DATAL"), QStringLiteral("Data"), ListColumn::Kind::Date, 0, Qt::AlignCenter},
            {QStringLiteral("ORA"), QStringLiteral("Ora"), ListColumn::Kind::Text, 0, Qt::AlignCenter},
            {QStringLiteral("ACTIUNE"), QStringLiteral("Actiunea")},
            {QStringLiteral("UTILIZATOR"), QStringLiteral("Operator")},
        },
        this);
    ui->Grid->setModel(model_);
    ui->Grid->bandedHeader()->setBands({{QStringLiteral("Data si ora"), 0, 1}});
    // Widths go by column index, so the model must already be attached: without it the header has
    // no sections to size.
    ui->Grid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    ui->Grid->setColumnWidth(0, 90);
    ui->Grid->setColumnWidth(1, 80);
    ui->Grid->setColumnWidth(3, 150);
}

TLogView::~TLogView() = default;

void TLogView::load(Store &store)
{
    dbf::Query query(store.db(), QStringLiteral("SELECT * FROM Log ORDER BY IDLOG"));
    model_->load(query);
    // An empty log gives row -1, which selects nothing.
    ui->Grid->selectRow(model_->rowCount() - 1);
}

void TLogView::Execute(Store &store)
{
    load(store);
    exec();
}

}  // namespace vatrix
