#include "reports/payment_statement/payment_statement_template.h"

#include "documents/sheet/cell_reference.h"

namespace vatrix::sheet {

namespace {

struct SheetLayout {
    const char *name;
    const char *subtitle;
    QList<const char *> row11;    // columns A.. of the template row
    QList<const char *> titles;   // column titles, the same columns
    int sumColumn;                // 1-based column of the row total, 0 for none
    int sumFirst, sumLast;        // the columns it adds
    int markerColumn;             // where "#DBF" stands
    QList<int> totalColumns;      // columns summed in row 12; none: no total row
};

const QList<const char *> CommonTitles = {"Nr. crt.", "Titular", "CNP", "Nr. dispozitie", "Data dispozitiei", "Adresa"};

}  // namespace

bool buildPaymentStatementTemplate(Workbook &book, QString *error)
{
    const QList<SheetLayout> sheets = {
        {"Cumulat",
         "privind ajutoarele pentru incalzirea locuintei cu energie termica si a suplimentelor pentru energie",
         {"%NRCRT", "#Titular", "#CNP", "#NRDISP", "#DATADISP", "#ADRESA", "#CUANTUM", "#NR_LUNI", "#SUMAL", "#SUMAG",
          "#SUMAT", "#SUMAE"},
         {"Compensare %", "Nr. luni", "Supliment lemne", "Supliment gaze", "Supliment energie termica",
          "Supliment energie electrica", "Total suplimente"},
         13, 9, 12, 15, {9, 10, 11, 12, 13}},
        {"Ajutoare", "privind ajutoarele pentru incalzirea locuintei cu energie termica",
         {"%NRCRT", "#Titular", "#CNP", "#NRDISP", "#DATADISP", "#ADRESA", "#CUANTUM", "#NR_LUNI"},
         {"Compensare %", "Nr. luni"}, 0, 0, 0, 10, {}},
        {"Suplimente", "privind suplimentele pentru energie",
         {"%NRCRT", "#Titular", "#CNP", "#NRDISP", "#DATADISP", "#ADRESA", "#SUMAL", "#SUMAG", "#SUMAT", "#SUMAE"},
         {"Supliment lemne", "Supliment gaze", "Supliment energie termica", "Supliment energie electrica",
          "Total suplimente"},
         11, 7, 10, 13, {7, 8, 9, 10, 11}},
    };
    CellFormat boldFormat;
    boldFormat.bold = true;
    CellFormat titleFormat = boldFormat;
    titleFormat.thinBorder = true;
    titleFormat.wrap = true;
    titleFormat.align = CellFormat::Align::Center;
    CellFormat boxFormat;
    boxFormat.thinBorder = true;
    CellFormat amountFormat = boxFormat;
    amountFormat.numberFormat = QStringLiteral("0.00");
    CellFormat dateFormat = boxFormat;
    dateFormat.numberFormat = QStringLiteral("dd.mm.yyyy");
    dateFormat.align = CellFormat::Align::Center;
    CellFormat wrappedFormat = boxFormat;  // names and addresses: the row grows instead of cutting them
    wrappedFormat.wrap = true;
    CellFormat centredFormat = boxFormat;
    centredFormat.align = CellFormat::Align::Center;
    CellFormat headingFormat = boldFormat;
    headingFormat.align = CellFormat::Align::Center;
    headingFormat.wrap = true;
    const int bold = book.addFormat(boldFormat);
    const int title = book.addFormat(titleFormat);
    const int box = book.addFormat(boxFormat);
    const int amount = book.addFormat(amountFormat);
    const int date = book.addFormat(dateFormat);
    const int wrapped = book.addFormat(wrappedFormat);
    const int centred = book.addFormat(centredFormat);
    const int heading = book.addFormat(headingFormat);
    if (bold < 0 || title < 0 || box < 0 || amount < 0 || date < 0 || wrapped < 0 || centred < 0 || heading < 0) {
        *error = QStringLiteral("the workbook does not take new formats");
        return false;
    }
    auto text = [&](int row, int column, const char *value, int format = -1) {
        book.setCell(row, column, CellValue::text(QString::fromUtf8(value)));
        if (format >= 0)
            book.setCellFormat(row, column, format);
    };
    for (const SheetLayout &layout : sheets) {
        const int index = book.addSheet(QString::fromLatin1(layout.name));
        if (index < 0 || !book.setActiveSheet(index)) {
            *error = QStringLiteral("cannot add the sheet %1").arg(QString::fromLatin1(layout.name));
            return false;
        }
        text(1, 1, "R O M A N I A", bold);
        text(2, 1, "#Judet");
        text(3, 1, "#Primaria");
        const QList<const char *> titles = CommonTitles + layout.titles;
        // title, subtitle and period centred over the table, so they print whole on its first page
        const int width = int(titles.size());
        text(4, 1, "SITUATIE PLATI", heading);
        text(5, 1, layout.subtitle, heading);
        text(6, 1, "#Luna", heading);
        for (int r = 4; r <= 6; ++r)
            book.mergeCells({r, 1, r, width});
        for (int c = 1; c <= titles.size(); ++c) {
            text(8, c, titles[c - 1], title);
            for (int r = 9; r <= 10; ++r)
                book.setCellFormat(r, c, title);
            book.mergeCells({8, c, 10, c});
            const char *field = layout.row11.value(c - 1);
            const bool isAmount = c >= 7 && qstrcmp(field, "#NR_LUNI") != 0 && qstrcmp(field, "#CUANTUM") != 0;
            const int format = qstrcmp(field, "#DATADISP") == 0                                ? date
                : qstrcmp(field, "#Titular") == 0 || qstrcmp(field, "#ADRESA") == 0           ? wrapped
                : c == 1 || c == 4 || qstrcmp(field, "#CUANTUM") == 0 || qstrcmp(field, "#NR_LUNI") == 0 ? centred
                : isAmount                                                                      ? amount
                                                                                                : box;
            if (c <= layout.row11.size())
                text(11, c, field, format);
            else
                book.setCellFormat(11, c, amount);
        }
        if (layout.sumColumn) {
            const QString range = columnLetters(layout.sumFirst - 1) + QStringLiteral("11:") + columnLetters(layout.sumLast - 1) + QStringLiteral("11");
            if (!book.setFormula(11, layout.sumColumn, QStringLiteral("SUM(%1)").arg(range), error))
                return false;
            book.setCellFormat(11, layout.sumColumn, amount);
        }
        text(11, layout.markerColumn, "#DBF");
        book.setRowHeight(11, 0);  // the rows grow with a long name or address
        if (!layout.totalColumns.isEmpty()) {
            text(12, 6, "TOTAL GENERAL", bold);
            for (int c : layout.totalColumns) {
                const QString column = columnLetters(c - 1);
                if (!book.setFormula(12, c, QStringLiteral("SUM(") + column + QStringLiteral("10:") + column + QStringLiteral("11)"), error))
                    return false;
                book.setCellFormat(12, c, amount);
            }
        }
        text(15, 5, "#P1");
        text(15, 8, "#C1");
        text(16, 5, "#PRIMAR");
        text(16, 8, "#C2");
        text(18, 7, "#I1");
        text(19, 7, "#I2");
        const double widths[] = {5, 26, 14, 10, 11, 30};
        for (int c = 1; c <= 6; ++c)
            book.setColumnWidth(c, widths[c - 1]);
        for (int c = 7; c <= titles.size(); ++c)
            book.setColumnWidth(c, qstrcmp(layout.row11.value(c - 1), "#CUANTUM") == 0 ? 13 : 11);
        if (!book.setPageSetup(officePageSetup(8, 10))) {
            *error = QStringLiteral("cannot set the print setup of the sheet %1").arg(QString::fromLatin1(layout.name));
            return false;
        }
    }
    book.setActiveSheet(0);
    return true;
}

}  // namespace vatrix::sheet
