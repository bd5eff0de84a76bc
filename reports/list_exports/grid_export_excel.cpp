#include "reports/list_exports/grid_export_excel.h"

#include "core/query_model.h"
#include "documents/sheet/workbook.h"
#include "documents/template_filler.h"

#include <QDate>

namespace vatrix {

using sheet::CellValue;

bool writeGridExportXls(const QString &path, const QueryTableModel &model, const GridExportLayout &layout,
                        QString *error)
{
    auto book = sheet::Workbook::createXls();
    if (book->addSheet(QStringLiteral("Cereri")) < 0 || !book->setActiveSheet(0)) {
        *error = QStringLiteral("Foaia de calcul nu poate fi creata.");
        return false;
    }
    sheet::CellFormat boldFormat;
    boldFormat.bold = true;
    sheet::CellFormat headerFormat = boldFormat;
    headerFormat.thinBorder = true;
    headerFormat.wrap = true;
    headerFormat.align = sheet::CellFormat::Align::Center;
    // every cell of the table framed, as the grid shows it; money always with two decimals
    sheet::CellFormat boxFormat;
    boxFormat.thinBorder = true;
    sheet::CellFormat dateFormat = boxFormat;
    dateFormat.numberFormat = QStringLiteral("dd.mm.yyyy");
    sheet::CellFormat moneyFormat = boxFormat;
    moneyFormat.numberFormat = QStringLiteral("0.00");
    const int bold = book->addFormat(boldFormat);
    const int header = book->addFormat(headerFormat);
    const int date = book->addFormat(dateFormat);
    const int box = book->addFormat(boxFormat);
    const int money = book->addFormat(moneyFormat);

    book->setCell(1, 1, CellValue::text(gridExportTitle(layout)));
    book->setCellFormat(1, 1, bold);
    const int titleRow = 3;
    const QList<ListColumn> &columns = model.columns();
    QString previousBand;
    for (qsizetype i = 0; i < layout.columns.size(); ++i) {
        const int c = int(i) + 1;
        const int column = layout.columns[i];
        // the band over its columns, written once where it starts (columns may have been moved)
        const QString band = layout.bandOf.value(column);
        if (!band.isEmpty() && band != previousBand) {
            book->setCell(titleRow - 1, c, CellValue::text(band));
            book->setCellFormat(titleRow - 1, c, bold);
        }
        previousBand = band;
        book->setCell(titleRow, c, CellValue::text(columns[column].title));
        book->setCellFormat(titleRow, c, header);
        book->setColumnWidth(c, columns[column].kind == ListColumn::Kind::Text ? 24 : 12);
    }
    for (int r = 0; r < model.rowCount(); ++r) {
        const int row = titleRow + 1 + r;
        for (qsizetype i = 0; i < layout.columns.size(); ++i) {
            const int c = int(i) + 1;
            const ListColumn &column = columns[layout.columns[i]];
            const QString shown = model.displayText(r, layout.columns[i]);
            const QVariant raw = model.value(r, column.field);
            book->setCellFormat(row, c, column.kind == ListColumn::Kind::Money ? money : box);
            switch (column.kind) {
            case ListColumn::Kind::Date: {
                const QDate day = QDate::fromString(raw.toString().left(10), Qt::ISODate);
                if (day.isValid()) {
                    book->setCell(row, c, CellValue::number(TExpXLSOLE::dayNumber(day)));
                    book->setCellFormat(row, c, date);
                }
                break;
            }
            case ListColumn::Kind::Integer:
            case ListColumn::Kind::Money: {
                bool ok = false;
                const double number = raw.toDouble(&ok);
                if (raw.isNull() || !ok) {
                    if (!shown.isEmpty())
                        book->setCell(row, c, CellValue::text(shown));
                    break;
                }
                book->setCell(row, c, CellValue::number(number));
                break;
            }
            case ListColumn::Kind::Text:
                if (!shown.isEmpty())
                    book->setCell(row, c, CellValue::text(shown));
                break;
            }
        }
    }
    book->setCell(titleRow + model.rowCount() + 2, 1, CellValue::text(gridExportFooter(layout)));
    // the band and title rows repeat on every printed page
    if (!book->setPageSetup(sheet::officePageSetup(titleRow - 1, titleRow))) {
        *error = QStringLiteral("Foaia de calcul nu poate fi pregatita pentru tiparire.");
        return false;
    }
    return book->save(path, error);
}

}  // namespace vatrix
