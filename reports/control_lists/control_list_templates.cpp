#include "reports/control_lists/control_list_templates.h"

namespace vatrix::sheet {

namespace {

// The cell looks the three lists share, added once to the workbook.
struct Looks {
    int bold = -1, heading = -1, title = -1, box = -1, wrapped = -1, centred = -1, amount = -1, date = -1, whole = -1,
        right = -1;
};

bool addLooks(Workbook &book, Looks *looks, QString *error)
{
    CellFormat bold;
    bold.bold = true;
    CellFormat heading = bold;  // the list's title, centred over the table
    heading.align = CellFormat::Align::Center;
    heading.wrap = true;
    CellFormat title = heading;  // column titles
    title.thinBorder = true;
    CellFormat box;
    box.thinBorder = true;
    CellFormat wrapped = box;  // names and addresses: the row grows instead of cutting them
    wrapped.wrap = true;
    CellFormat centred = box;
    centred.align = CellFormat::Align::Center;
    CellFormat amount = box;
    amount.numberFormat = QStringLiteral("0.00");
    CellFormat date = centred;
    date.numberFormat = QStringLiteral("dd.mm.yyyy");
    CellFormat whole = centred;
    whole.numberFormat = QStringLiteral("0");
    CellFormat right;
    right.align = CellFormat::Align::Right;
    *looks = {book.addFormat(bold),   book.addFormat(heading), book.addFormat(title), book.addFormat(box),
              book.addFormat(wrapped), book.addFormat(centred), book.addFormat(amount), book.addFormat(date),
              book.addFormat(whole),  book.addFormat(right)};
    for (int f : {looks->bold, looks->heading, looks->title, looks->box, looks->wrapped, looks->centred, looks->amount,
                  looks->date, looks->whole, looks->right})
        if (f < 0) {
            *error = QStringLiteral("the workbook does not take new formats");
            return false;
        }
    return true;
}

bool addSheet(Workbook &book, const char *name, QString *error)
{
    const int index = book.addSheet(QString::fromLatin1(name));
    if (index < 0 || !book.setActiveSheet(index)) {
        *error = QStringLiteral("cannot add the sheet %1").arg(QString::fromLatin1(name));
        return false;
    }
    return true;
}

void text(Workbook &book, int row, int column, const char *value, int format = -1)
{
    book.setCell(row, column, CellValue::text(QString::fromUtf8(value)));
    if (format >= 0)
        book.setCellFormat(row, column, format);
}

// One column of a list: its title, what its data row holds and how that looks.
struct Column {
    const char *title;
    const char *marker;  // "#FIELD", "%NRCRT"; empty for a formula or a constant set afterwards
    int Looks::*look;
    double width;
    const char *group = nullptr;  // a title over this and the next columns of the same group
};

// Titles in `titleRow` down to `titleRow + titleRows - 1` and the data row under them. A column
// without a group spans all title rows; a group's title spans its columns in the first title row
// and theirs stand under it.
void layColumns(Workbook &book, const Looks &looks, const QList<Column> &columns, int titleRow, int titleRows,
                int dataRow)
{
    const int lastTitleRow = titleRow + titleRows - 1;
    for (int c = 1; c <= columns.size(); ++c) {
        const Column &column = columns[c - 1];
        for (int r = titleRow; r <= lastTitleRow; ++r)
            book.setCellFormat(r, c, looks.title);
        if (column.group && titleRows > 1) {
            text(book, titleRow + 1, c, column.title, looks.title);
            if (c == 1 || qstrcmp(columns[c - 2].group, column.group) != 0) {
                int last = c;
                while (last < columns.size() && qstrcmp(columns[last].group, column.group) == 0)
                    ++last;
                text(book, titleRow, c, column.group, looks.title);
                if (last > c)
                    book.mergeCells({titleRow, c, titleRow, last});
            }
        } else {
            text(book, titleRow, c, column.title, looks.title);
            if (titleRows > 1)
                book.mergeCells({titleRow, c, lastTitleRow, c});
        }
        if (*column.marker)
            text(book, dataRow, c, column.marker);
        book.setCellFormat(dataRow, c, looks.*column.look);
        book.setColumnWidth(c, column.width);
    }
}

bool finishSheet(Workbook &book, const PageSetup &setup, QString *error)
{
    if (!book.setPageSetup(setup)) {
        *error = QStringLiteral("cannot set the print setup of the sheet %1").arg(book.sheetName(book.activeSheet()));
        return false;
    }
    book.setActiveSheet(0);
    return true;
}

}  // namespace

bool buildPersonsAgeTemplate(Workbook &book, QString *error)
{
    Looks looks;
    if (!addLooks(book, &looks, error) || !addSheet(book, "ListaPers", error))
        return false;
    const QList<Column> columns = {
        {"Nr. crt.", "%NRCRT", &Looks::centred, 6},
        {"Nume si prenume", "#TITULAR", &Looks::wrapped, 32},
        {"CNP", "#CNP", &Looks::centred, 15},
        {"Venit lunar       -lei-", "#VENIT", &Looks::amount, 11},
        {"Calitate", "#CALITATE", &Looks::box, 13},
        {"Varsta", "", &Looks::whole, 8},
        {"Data nasterii", "", &Looks::date, 12},
    };
    const int row = PersonsAgeDataRow;
    text(book, 1, 1, "LISTA PERSOANELOR BENEFICIARE DE AJUTOARE DE CALDURA", looks.heading);
    book.mergeCells({1, 1, 1, int(columns.size())});
    text(book, 2, 3, "la data de", looks.right);
    if (!book.setFormula(2, 4, QStringLiteral("TODAY()"), error))
        return false;
    CellFormat today;
    today.bold = true;
    today.numberFormat = QStringLiteral("dd.mm.yyyy");
    const int todayLook = book.addFormat(today);
    if (todayLook >= 0)
        book.setCellFormat(2, 4, todayLook);
    layColumns(book, looks, columns, 4, 2, row);
    // The birth date from the CNP, its century read as everywhere in the program: first digit 1
    // and 2 the 1900s, 3 and 4 the 1800s, 5 and 6 the 2000s; the residents and foreigners (7, 8,
    // 9), whose code carries no century, the 2000s unless that date is still to come, then the
    // 1900s: a child of 10 is not a man of 110, and one born in 1975 is not born in 2075. Nested
    // IFs rather than CHOOSE, which Excel's own files write with a jump table (tAttrChoose).
    const QString cnp = QStringLiteral("C%1").arg(row);
    const QString yy = QStringLiteral("VALUE(MID(%1,2,2))").arg(cnp);
    const QString mmdd = QStringLiteral("VALUE(MID(%1,4,2)),VALUE(MID(%1,6,2))").arg(cnp);
    const QString first = QStringLiteral("VALUE(LEFT(%1,1))").arg(cnp);
    const QString century = QStringLiteral("IF(%1>6,IF(DATE(2000+%2,%3)>TODAY(),1900,2000),IF(%1>4,2000,IF(%1>2,1800,1900)))")
                                .arg(first, yy, mmdd);
    const QString birth = QStringLiteral("DATE(%1+%2,%3)").arg(century, yy, mmdd);
    // Whole years by birthday, as the program counts them: one less until the day and month of
    // birth come round (29 February: on 1 March of a common year). 365.25-day years showed 17
    // on an 18th birthday.
    const QString g = QStringLiteral("G%1").arg(row);
    const QString age = QStringLiteral("YEAR(TODAY())-YEAR(%1)-IF(MONTH(TODAY())*100+DAY(TODAY())<MONTH(%1)*100+DAY(%1),1,0)")
                            .arg(g);
    if (!book.setFormula(row, 7, birth, error) || !book.setFormula(row, 6, age, error))
        return false;
    book.setCellFormat(row, 6, looks.whole);
    book.setCellFormat(row, 7, looks.date);
    text(book, row, 8, "#DBF");
    book.setRowHeight(4, 15);
    book.setRowHeight(5, 15);
    PageSetup setup = officePageSetup(4, 5);
    setup.landscape = false;  // seven narrow columns fit the width of a portrait page
    return finishSheet(book, setup, error);
}

bool buildMembersSituationTemplate(Workbook &book, QString *error)
{
    Looks looks;
    if (!addLooks(book, &looks, error) || !addSheet(book, "Situatia Membrilor", error))
        return false;
    const QList<Column> columns = {
        {"NR. CRT", "%NRCRT", &Looks::centred, 6},
        {"NUME TITULAR", "#NUMET", &Looks::wrapped, 16},
        {"PRENUME TITULAR", "#PRENUMET", &Looks::wrapped, 22},
        {"CNP TITULAR", "#CNPT", &Looks::centred, 15},
        {"NUME MEMBRI", "#NUMEM", &Looks::wrapped, 16},
        {"PRENUME MEMBRI", "#PRENUMEM", &Looks::wrapped, 22},
        {"CNP MEMBRI", "#CNPM", &Looks::centred, 15},
        {"LOCALITATE", "#LOC", &Looks::wrapped, 24},
    };
    text(book, 1, 1, "SITUATIA MEMBRILOR DIN DOSARELE DE AJUTOARE INCALZIRE LEMNE/TERMIC/GAZE/ELECTRIC", looks.heading);
    book.mergeCells({1, 1, 1, int(columns.size())});
    layColumns(book, looks, columns, 3, 1, MembersSituationDataRow);
    text(book, MembersSituationDataRow, 9, "#DBF");
    book.setRowHeight(3, 27);
    return finishSheet(book, officePageSetup(3, 3), error);
}

bool buildRiskControlTemplate(Workbook &book, QString *error)
{
    Looks looks;
    if (!addLooks(book, &looks, error) || !addSheet(book, "CSL", error))
        return false;
    const int row = RiskControlDataRow;
    // Row 5 carries the titles under a group of row 4; a column without a group spans both rows.
    const QList<Column> columns = {
        {"Nr crt", "%NRCRT", &Looks::centred, 5},
        {"Nume si prenume", "#TITULAR", &Looks::wrapped, 24, "Titular"},
        {"CNP", "#CNP", &Looks::centred, 14, "Titular"},
        {"Adresa", "#ADRESA", &Looks::wrapped, 30, "Titular"},
        {"Cod furnizor/ client", "#CODTIT", &Looks::box, 11},
        {"Nr. membri familie", "#NR_MEMBRI", &Looks::centred, 8},
        {"Venit net lunar pe membru de familie", "#VENITM", &Looks::amount, 11},
        {"Nr. dispozitie", "#NR_DISP", &Looks::centred, 10},
        {"Buget de stat", "#VALMAX", &Looks::amount, 10, "Cuantum lunar -lei-"},
        {"Buget local", "", &Looks::amount, 9, "Cuantum lunar -lei-"},
        {"Judet", "#JUD", &Looks::centred, 7},
        {"Primarie", "#PRIMARIE", &Looks::wrapped, 18},
        {"Luna", "#LUNA", &Looks::centred, 6},
        {"An", "#AN", &Looks::centred, 6},
        {"Stare civila titular", "#STCIV", &Looks::centred, 8},
        {"Situatie scolara titular", "#SITSCOL", &Looks::centred, 9},
        {"Venit total", "#TVENIT", &Looks::amount, 10},
        {"Nr. camere", "#NRCAM", &Looks::centred, 8},
    };
    const int width = int(columns.size());
    text(book, 1, 1,
         "LISTA BENEFICIARILOR SI A SUMELOR ACORDATE PENTRU AJUTORUL DE INCALZIRE A LOCUINTEI CU ENERGIE TERMICA",
         looks.heading);
    book.mergeCells({1, 1, 2, width});
    layColumns(book, looks, columns, 4, 2, row);
    book.setCell(row, 10, CellValue::number(0));
    text(book, row, width + 1, "#DBF");
    book.setRowHeight(4, 30);
    book.setRowHeight(5, 45);
    return finishSheet(book, officePageSetup(4, 5), error);
}

}  // namespace vatrix::sheet
