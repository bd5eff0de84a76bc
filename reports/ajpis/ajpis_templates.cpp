#include "reports/ajpis/ajpis_templates.h"

#include "documents/sheet/cell_reference.h"

#include <QStringList>

namespace vatrix::sheet {

const char *const kBracketTexts[11] = {" 0 - 200",      " 200,1 - 320",  " 320,1 - 440",  " 440,1 - 560",
                                       " 560,1 - 680",  "680,1 - 920",   "920,1 - 1040",  "1040,1 - 1160",
                                       "1160,1 - 1280", "1280,1 - 1386", "1386,1 -2053"};

namespace {

const char *const kSeasonMonthNames[5] = {"noiembrie", "decembrie", "ianuarie", "februarie", "martie"};

// Writes one sheet: texts, numbers, formulas in the few formats the annexes use.
class SheetWriter {
public:
    enum Look { Plain, Bold, Title, Box, Amount, Count, Heading, Wrapped, Centred };

    SheetWriter(Workbook &book, QString *error) : book_(book), error_(error)
    {
        auto format = [&](bool bold, bool border, bool wrap, CellFormat::Align align, const char *number) {
            CellFormat f;
            f.bold = bold;
            f.thinBorder = border;
            f.wrap = wrap;
            f.align = align;
            f.numberFormat = QString::fromLatin1(number);
            const int index = book.addFormat(f);
            ok_ = ok_ && index >= 0;
            return index;
        };
        using A = CellFormat::Align;
        formats_ = {-1,
                    format(true, false, false, A::General, ""),
                    format(true, true, true, A::Center, ""),
                    format(false, true, false, A::General, ""),
                    format(false, true, false, A::Right, "0.00"),
                    format(false, true, false, A::Center, "0"),
                    format(true, false, true, A::Center, ""),
                    format(false, true, true, A::General, ""),
                    format(false, true, false, A::Center, "")};
        if (!ok_)
            *error_ = QStringLiteral("the workbook does not take new formats");
    }
    bool ok() const { return ok_; }

    bool sheet(const QString &name)
    {
        const int index = book_.addSheet(name);
        if (index < 0 || !book_.setActiveSheet(index))
            return fail(QStringLiteral("cannot add the sheet ") + name);
        return true;
    }
    void text(int row, int column, const QString &value, Look look = Plain)
    {
        book_.setCell(row, column, CellValue::text(value));
        setLook(row, column, look);
    }
    void text(int row, int column, const char *value, Look look = Plain) { text(row, column, QString::fromUtf8(value), look); }
    void number(int row, int column, double value, Look look = Count)
    {
        book_.setCell(row, column, CellValue::number(value));
        setLook(row, column, look);
    }
    void formula(int row, int column, const QString &formula, Look look)
    {
        if (!book_.setFormula(row, column, formula, error_))
            ok_ = false;
        setLook(row, column, look);
    }
    void setLook(int row, int column, Look look)
    {
        if (formats_[look] >= 0)
            book_.setCellFormat(row, column, formats_[look]);
    }
    // A heading over columns first..last of a row.
    void heading(int row, int first, int last, const char *value, Look look = Heading)
    {
        text(row, first, value, look);
        for (int c = first + 1; c <= last; ++c)
            setLook(row, c, look);
        if (last > first)
            book_.mergeCells({row, first, row, last});
    }
    void merge(int firstRow, int firstColumn, int lastRow, int lastColumn, Look look)
    {
        for (int r = firstRow; r <= lastRow; ++r)
            for (int c = firstColumn; c <= lastColumn; ++c)
                setLook(r, c, look);
        book_.mergeCells({firstRow, firstColumn, lastRow, lastColumn});
    }
    // The label of a block of rows on its first row, the block framed: a merged cell would print
    // it at its bottom, beside the block's last row.
    void blockLabel(int firstRow, int lastRow, int column, const QString &value, Look look)
    {
        text(firstRow, column, value, look);
        for (int r = firstRow + 1; r <= lastRow; ++r)
            setLook(r, column, look);
    }
    void blockLabel(int firstRow, int lastRow, int column, const char *value, Look look)
    {
        blockLabel(firstRow, lastRow, column, QString::fromUtf8(value), look);
    }
    void widths(std::initializer_list<double> list)
    {
        int c = 1;
        for (double w : list)
            book_.setColumnWidth(c++, w);
    }
    void rowHeight(int row, double points) { book_.setRowHeight(row, points); }
    // `onePage`: a sheet of fixed size, shrunk to one page; a list prints one page wide and goes on down.
    bool print(bool landscape, int firstTitleRow, int lastTitleRow, bool onePage = false)
    {
        PageSetup setup = officePageSetup(firstTitleRow, lastTitleRow);
        setup.landscape = landscape;
        setup.fitHeight = onePage ? 1 : 0;
        if (!book_.setPageSetup(setup))
            return fail(QStringLiteral("cannot set the print setup of ") + book_.sheetName(book_.activeSheet()));
        return ok_;
    }
    bool fail(const QString &why)
    {
        *error_ = why;
        ok_ = false;
        return false;
    }

private:
    Workbook &book_;
    QString *error_;
    bool ok_ = true;
    QList<int> formats_;
};

QString cellName(int row, int column) { return columnLetters(column - 1) + QString::number(row); }

// SUM of a column over a list of rows: the totals of annexes 21, 22, 23 and 24 add rows that are
// not next to each other.
QString sumOfRows(int column, const QList<int> &rows)
{
    QStringList cells;
    for (int r : rows)
        cells << cellName(r, column);
    return QStringLiteral("SUM(") + cells.join(u',') + u')';
}

QString sumRange(int row1, int column1, int row2, int column2)
{
    return QStringLiteral("SUM(") + cellName(row1, column1) + u':' + cellName(row2, column2) + u')';
}

void signature(SheetWriter &w, int row, int column, const char *title, const char *name)
{
    w.text(row, column, title, SheetWriter::Bold);
    w.text(row + 1, column, name, SheetWriter::Bold);
}

bool annex1Sheet(SheetWriter &w, const char *name)
{
    if (!w.sheet(QString::fromLatin1(name)))
        return false;
    w.text(1, 1, "Judetul", SheetWriter::Bold);
    w.text(2, 2, "[JUDET]", SheetWriter::Bold);
    w.text(1, 10, "ANEXA nr.1", SheetWriter::Bold);
    w.text(4, 2, "Cod fiscal", SheetWriter::Bold);
    w.text(4, 4, "U.A.T.", SheetWriter::Bold);
    w.text(5, 2, "[CIF]", SheetWriter::Bold);
    w.text(5, 4, "[UAT]", SheetWriter::Bold);
    w.heading(7, 1, 11, "ANEXA nr.1");
    w.heading(8, 1, 11, "privind beneficiarii si cuantumul ajutoarelor pentru energie termica");
    w.text(9, 3, "LUNA", SheetWriter::Bold);
    w.text(9, 4, "[LUNA]", SheetWriter::Bold);
    w.text(9, 6, "ANUL", SheetWriter::Bold);
    w.text(9, 7, "[ANUL]", SheetWriter::Bold);
    const char *titles[11] = {"Nr. crt.", "Titular", "CNP", "Adresa", "Nr. membri in familie", "Cod furnizor client",
                              "Venit lunar /membru de familie", "Valoare maxima ajutor", "Numar dispozitie primar",
                              "Nivel compens (%)", "Cuantum maxim ajutor (lei)"};
    const char *markers[10] = {"%NRCRT", "#SUBSEMN", "#CNP", "#ADRESA", "#NR_MEMBRI",
                               "#CODCLT", "#VENITM", "#VALMAX", "#NR_DISP", "#CUANTUM"};
    const SheetWriter::Look looks[11] = {SheetWriter::Centred, SheetWriter::Wrapped, SheetWriter::Box,
                                         SheetWriter::Wrapped, SheetWriter::Count,   SheetWriter::Box,
                                         SheetWriter::Amount,  SheetWriter::Amount,  SheetWriter::Box,
                                         SheetWriter::Count,   SheetWriter::Amount};
    for (int c = 1; c <= 11; ++c) {
        w.text(11, c, titles[c - 1], SheetWriter::Title);
        if (c <= 10)
            w.text(12, c, markers[c - 1], looks[c - 1]);
        else
            w.setLook(12, c, looks[c - 1]);
    }
    w.rowHeight(11, 40);
    w.text(12, 12, "#DBF");
    w.text(13, 7, "TOTAL", SheetWriter::Bold);
    w.formula(13, 8, sumRange(11, 8, 12, 8), SheetWriter::Amount);
    signature(w, 15, 4, "Primar,", "[Primar]");
    w.widths({5, 24, 14, 28, 8, 12, 10, 10, 14, 8, 10, 3});
    return w.print(true, 11, 11);
}

// Annex 21: one block of five rows per bracket, one row per number of months.
bool annex21Sheet(SheetWriter &w)
{
    if (!w.sheet(QStringLiteral("RapStat")))
        return false;
    w.text(1, 1, "Judetul [JUDET]", SheetWriter::Bold);
    w.text(2, 1, "U.A.T. [UAT]", SheetWriter::Bold);
    w.text(1, 9, "ANEXA NR. 21", SheetWriter::Bold);
    w.heading(3, 1, 10, "Situatia statistica a beneficiarilor de ajutor pentru incalzirea locuintei cu energie termica");
    w.heading(4, 1, 10, "pe transe de venit, numar de luni si numar de membri ai familiei");
    const char *titles[10] = {"Venit net lunar / membru (lei)", "Nivel compensare (%)", "Nr. luni", "Total",
                              "Familii 2 membri", "Familii 3 membri", "Familii 4 membri", "Familii 5 membri",
                              "Familii peste 5 membri", "Persoane singure"};
    for (int c = 1; c <= 10; ++c) {
        w.text(5, c, titles[c - 1], SheetWriter::Title);
        w.merge(5, c, 6, c, SheetWriter::Title);
    }
    const int percentages[11] = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 10};
    for (int b = 1; b <= 11; ++b) {
        const int top = 5 * b + 2;
        w.blockLabel(top, top + 4, 1, kBracketTexts[b - 1], SheetWriter::Centred);
        w.number(top, 2, percentages[b - 1]);
        for (int r = top + 1; r <= top + 4; ++r)
            w.setLook(r, 2, SheetWriter::Count);
        for (int m = 5; m >= 1; --m) {
            const int row = top + 5 - m;
            w.number(row, 3, m);
            w.formula(row, 4, sumRange(row, 5, row, 10), SheetWriter::Count);
            for (int c = 5; c <= 10; ++c)
                w.number(row, c, 0);
        }
    }
    // totals per number of months: families over brackets 1..10, single persons over 1..11
    for (int m = 5; m >= 1; --m) {
        const int row = 67 - m;
        w.text(row, 1, "TOTAL", SheetWriter::Bold);
        w.merge(row, 1, row, 2, SheetWriter::Box);
        w.number(row, 3, m);
        w.formula(row, 4, sumRange(row, 5, row, 10), SheetWriter::Count);
        for (int c = 5; c <= 10; ++c) {
            QList<int> rows;
            for (int b = 1; b <= (c == 10 ? 11 : 10); ++b)
                rows << 5 * b - m + 7;
            w.formula(row, c, sumOfRows(c, rows), SheetWriter::Count);
        }
    }
    w.text(67, 1, "TOTAL GENERAL", SheetWriter::Bold);
    w.merge(67, 1, 67, 3, SheetWriter::Box);
    for (int c = 4; c <= 10; ++c)
        w.formula(67, c, sumRange(62, c, 66, c), SheetWriter::Count);
    // filled in by hand by the office
    w.text(69, 1, "La data de", SheetWriter::Title);
    const char *dates[6] = {"31 octombrie", "30 noiembrie", "31 decembrie", "31 ianuarie", "28 februarie", "31 martie"};
    for (int c = 0; c < 6; ++c)
        w.text(69, c + 2, dates[c], SheetWriter::Title);
    w.rowHeight(69, 26);
    w.text(70, 1, "Nr. cereri depuse", SheetWriter::Box);
    w.text(71, 1, "Nr. ajutoare aprobate", SheetWriter::Box);
    for (int r = 70; r <= 71; ++r)
        for (int c = 2; c <= 7; ++c)
            w.setLook(r, c, SheetWriter::Box);
    signature(w, 75, 2, "PRIMAR,", "[Primar]");
    signature(w, 75, 7, "INTOCMIT,", "[Intocmit]");
    w.widths({16, 12, 6, 8, 9, 9, 9, 9, 9, 10});
    w.rowHeight(5, 20);
    w.rowHeight(6, 20);
    return w.print(false, 5, 6, true);
}

}  // namespace

bool buildAjpisTemplate(Workbook &book, QString *error)
{
    SheetWriter w(book, error);
    for (const char *name : {"5luni", "4luni", "3luni", "2luni", "1luna"})
        if (!w.ok() || !annex1Sheet(w, name))
            return false;
    if (!annex21Sheet(w))
        return false;
    book.setActiveSheet(0);
    return w.ok();
}

bool buildAnnex22Template(Workbook &book, QString *error)
{
    SheetWriter w(book, error);
    if (!w.ok() || !w.sheet(QStringLiteral("Raport")))
        return false;
    w.text(1, 2, "[UAT]", SheetWriter::Bold);
    w.text(1, 18, "ANEXA Nr.22", SheetWriter::Bold);
    w.heading(3, 1, 22, "Situatia platilor ajutorului pentru incalzirea locuintei cu energie termica (lei)");
    w.heading(4, 1, 22, "pe transe de venit, pe luna pentru care s-a solicitat plata si luna in care s-a efectuat plata");
    const char *fixed[4] = {"Venit net lunar / membru (lei)", "Luna solicitarii", "Nivel compensare (%)", "Total"};
    for (int c = 1; c <= 4; ++c) {
        w.text(5, c, fixed[c - 1], SheetWriter::Title);
        w.merge(5, c, 7, c, SheetWriter::Title);
    }
    w.heading(5, 5, 22, "Luna in care se efectueaza plata", SheetWriter::Title);
    const char *months[9] = {"Decembrie", "Ianuarie", "Februarie", "Martie", "Aprilie", "Mai", "Iunie", "Iulie", "August"};
    for (int p = 0; p < 9; ++p) {
        w.text(6, 5 + 2 * p, months[p], SheetWriter::Title);
        w.merge(6, 5 + 2 * p, 6, 6 + 2 * p, SheetWriter::Title);
        w.text(7, 5 + 2 * p, "familii", SheetWriter::Title);
        w.text(7, 6 + 2 * p, "persoane singure", SheetWriter::Title);
    }
    const int percentages[11] = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 10};
    for (int b = 1; b <= 11; ++b) {
        const int top = 5 * b + 3;
        w.blockLabel(top, top + 4, 1, b == 11 ? "1280,1-2053" : kBracketTexts[b - 1], SheetWriter::Centred);
        for (int y = 0; y < 5; ++y) {
            const int row = top + y;
            w.text(row, 2, kSeasonMonthNames[y], SheetWriter::Box);
            w.number(row, 3, percentages[b - 1]);
            w.formula(row, 4, sumRange(row, 5, row, 22), SheetWriter::Amount);
            for (int c = 5; c <= 22; ++c)
                w.setLook(row, c, SheetWriter::Amount);
            for (int c = 5; c <= 14; ++c)
                w.number(row, c, 0, SheetWriter::Amount);
        }
    }
    for (int y = 0; y < 5; ++y) {
        const int row = 63 + y;
        w.text(row, 1, "TOTAL", SheetWriter::Bold);
        w.text(row, 2, kSeasonMonthNames[y], SheetWriter::Box);
        w.setLook(row, 3, SheetWriter::Box);
        for (int c = 4; c <= 22; ++c) {
            QList<int> rows;
            for (int b = 1; b <= 11; ++b)
                rows << 5 * b + 3 + y;
            w.formula(row, c, sumOfRows(c, rows), SheetWriter::Amount);
        }
    }
    signature(w, 69, 12, "Intocmit,", "[Intocmit]");
    w.widths({14, 11, 8, 11, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 7, 7, 7, 7, 7, 7, 7, 7});
    w.rowHeight(7, 24);
    book.setActiveSheet(0);
    return w.print(true, 5, 7, true);
}

namespace {

bool kindAnnex(Workbook &book, QString *error, const char *title)
{
    SheetWriter w(book, error);
    if (!w.ok() || !w.sheet(QStringLiteral("Raport")))
        return false;
    w.text(1, 1, "U.A.T. [UAT]", SheetWriter::Bold);
    w.heading(3, 1, 15, title);
    w.heading(4, 1, 15, "[TIPS]");
    w.text(6, 1, "Luna", SheetWriter::Title);
    w.merge(6, 1, 6, 3, SheetWriter::Title);
    const char *brackets[11] = {"0-200",       "200,1-320",   "320,1-440",   "440,1-560",   "560,1-680",  "680,1-920",
                                "920,1-1040",  "1040,1-1160", "1160,1-1280", "1280,1-1386", "1280,1-2053"};
    for (int b = 1; b <= 11; ++b)
        w.text(6, b + 3, brackets[b - 1], SheetWriter::Title);
    w.text(6, 15, "TOTAL", SheetWriter::Title);
    const char *months[12] = {"Ianuarie", "Februarie", "Martie",     "Aprilie", "Mai",       "Iunie",
                              "Iulie",    "August",    "Septembrie", "Octombrie", "Noiembrie", "Decembrie"};
    const bool sums = QString::fromLatin1(title).startsWith(QLatin1String("SUME"));
    const SheetWriter::Look value = sums ? SheetWriter::Amount : SheetWriter::Count;
    auto rowOf = [&](int row, const char *who) {
        w.text(row, 3, who, SheetWriter::Box);
        w.formula(row, 15, sumRange(row, 4, row, 14), value);
    };
    for (int single = 0; single <= 1; ++single) {
        const int row = 7 + single;
        w.text(row, 1, single ? "" : "TOTAL", SheetWriter::Bold);
        w.merge(row, 1, row, 2, SheetWriter::Box);
        rowOf(row, single ? "persoane singure" : "familii");
        for (int c = 4; c <= 14; ++c) {
            QList<int> rows;
            for (int m = 1; m <= 12; ++m)
                rows << 2 * m + 7 + single;
            w.formula(row, c, sumOfRows(c, rows), value);
        }
    }
    for (int m = 1; m <= 12; ++m) {
        const int row = 2 * m + 7;
        w.blockLabel(row, row + 1, 1, months[m - 1], SheetWriter::Box);
        for (int r = row; r <= row + 1; ++r)
            w.setLook(r, 2, SheetWriter::Box);
        for (int single = 0; single <= 1; ++single) {
            rowOf(row + single, single ? "persoane singure" : "familii");
            for (int c = 4; c <= 14; ++c)
                w.number(row + single, c, 0, value);
        }
    }
    signature(w, 34, 5, "Intocmit,", "[Intocmit]");
    w.widths({8, 4, 15, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 11});
    w.rowHeight(6, 26);
    book.setActiveSheet(0);
    return w.print(true, 6, 6, true);
}

struct ListAnnex {
    const char *number;
    const char *subject;
    QList<const char *> titles;
    QList<const char *> markers;
    int totalColumn;  // the amount's column, summed in the TOTAL row
};

bool listAnnex(Workbook &book, QString *error, const ListAnnex &annex)
{
    SheetWriter w(book, error);
    if (!w.ok() || !w.sheet(QStringLiteral("Anexa") + QString::fromLatin1(annex.number)))
        return false;
    const int width = int(annex.titles.size());
    w.text(1, 1, "ROMANIA", SheetWriter::Bold);
    w.text(1, width - 1, (QStringLiteral("ANEXA nr.") + QString::fromLatin1(annex.number)).toUtf8().constData(), SheetWriter::Bold);
    w.text(2, 1, "Judetul [JUDET]", SheetWriter::Bold);
    w.text(3, 1, "Primarul comunei/orasului/municipiului [Localit]", SheetWriter::Bold);
    w.heading(5, 1, width, "S I T U A T I A");
    w.heading(6, 1, width, annex.subject);
    w.heading(7, 1, width, "luna [luna] / anul [anul]");
    for (int c = 1; c <= width; ++c) {
        w.text(9, c, annex.titles[c - 1], SheetWriter::Title);
        const QString marker = QString::fromLatin1(annex.markers[c - 1]);
        const SheetWriter::Look look = c == annex.totalColumn                                ? SheetWriter::Amount
                                       : marker == QLatin1String("#VENITM")                  ? SheetWriter::Amount
                                       : marker == QLatin1String("#TITULAR") || marker == QLatin1String("#ADRESA")
                                           ? SheetWriter::Wrapped
                                       : c == 1 || marker == QLatin1String("#NR_MEMBRI") ? SheetWriter::Centred
                                                                                           : SheetWriter::Box;
        w.text(10, c, annex.markers[c - 1], look);
    }
    w.text(10, width + 1, "#DBF");
    w.text(11, annex.totalColumn - 1, "TOTAL", SheetWriter::Bold);
    w.formula(11, annex.totalColumn, sumRange(9, annex.totalColumn, 10, annex.totalColumn), SheetWriter::Amount);
    signature(w, 13, 3, "Primar,", "[Primar]");
    QList<double> widths;
    for (int c = 1; c <= width; ++c) {
        const QString marker = QString::fromLatin1(annex.markers[c - 1]);
        widths << (c == 1                                ? 5
                   : marker == QLatin1String("#TITULAR") ? 24
                   : marker == QLatin1String("#ADRESA")  ? 28
                   : marker == QLatin1String("#CNP")     ? 15
                                                         : 13);
    }
    for (int c = 1; c <= width; ++c)
        book.setColumnWidth(c, widths[c - 1]);
    book.setColumnWidth(width + 1, 3);
    w.rowHeight(9, 40);
    book.setActiveSheet(0);
    return w.print(true, 9, 9);
}

const QList<const char *> kPersonTitles = {"Nr. crt.", "Titular", "CNP", "Adresa"};

}  // namespace

bool buildAnnex23Template(Workbook &book, QString *error)
{
    return kindAnnex(book, error, "NUMAR BENEFICIARI SUPLIMENT PENTRU ENERGIE");
}

bool buildAnnex24Template(Workbook &book, QString *error)
{
    return kindAnnex(book, error, "SUME PLATITE SUPLIMENT PENTRU ENERGIE");
}

bool buildAnnex25Template(Workbook &book, QString *error)
{
    SheetWriter w(book, error);
    if (!w.ok() || !w.sheet(QStringLiteral("Anexa 25")))
        return false;
    w.text(1, 1, "Judetul [JUDET]", SheetWriter::Bold);
    w.text(1, 4, "ANEXA nr.25", SheetWriter::Bold);
    w.text(2, 1, "Primarul comunei/orasului/municipiului [Localit]", SheetWriter::Bold);
    w.text(4, 1, "Furnizor: [Furnizor]", SheetWriter::Bold);
    w.heading(6, 1, 4, "SITUATIE");
    w.heading(7, 1, 4,
              "cu titularii de ajutor pentru incalzirea locuintei/supliment pentru energie, in evidenta, si pentru "
              "care se solicita decontarea sumelor in luna [Luna]");
    const char *titles[4] = {"Nr. crt.", "Numele si prenumele", "C.N.P.", "Plati efectuate in luna raportata (lei)"};
    const char *markers[4] = {"%NRCRT", "#SUBSEMN", "#CNP", "#SUMAT"};
    const SheetWriter::Look looks[4] = {SheetWriter::Centred, SheetWriter::Wrapped, SheetWriter::Box, SheetWriter::Amount};
    for (int c = 1; c <= 4; ++c) {
        w.text(11, c, titles[c - 1], SheetWriter::Title);
        w.text(12, c, markers[c - 1], looks[c - 1]);
    }
    w.text(12, 5, "#DBF");
    w.text(13, 3, "Total", SheetWriter::Bold);
    w.formula(13, 4, sumRange(11, 4, 12, 4), SheetWriter::Amount);
    signature(w, 16, 2, "Primar,", "[Primar]");
    signature(w, 16, 4, "Intocmit,", "[Intocmit]");
    w.widths({6, 32, 16, 18, 3});
    w.rowHeight(11, 30);
    w.rowHeight(7, 30);
    book.setActiveSheet(0);
    return w.print(false, 11, 11);
}

namespace {

// Annexes 14 to 17: the lists of the work month's beneficiaries of each supplement.
const QList<ListAnnex> &listAnnexes()
{
    const QList<const char *> withPlace = {"Cod client", "Cod loc consum (POD)", "Nr. membri", "Venit net lunar / membru",
                                           "Nr./data dispozitie"};
    static const QList<ListAnnex> list = {
        {"14", "privind beneficiarii si cuantumul suplimentului pentru energie termica",
         kPersonTitles + QList<const char *>{"Cod client", "Nr. membri", "Venit net lunar / membru",
                                             "Supliment energie termica (lei)", "Nr./data dispozitie"},
         {"%NRCRT", "#TITULAR", "#CNP", "#ADRESA", "#CODCLT", "#NR_MEMBRI", "#VENITM", "#SUMAT", "#NR_DISP"}, 8},
        {"15", "privind beneficiarii si cuantumul suplimentului pentru gaze naturale",
         kPersonTitles + withPlace + QList<const char *>{"Supliment gaze naturale (lei)"},
         {"%NRCRT", "#TITULAR", "#CNP", "#ADRESA", "#CODCLG", "#PODG", "#NR_MEMBRI", "#VENITM", "#NR_DISP", "#SUMAG"}, 10},
        {"16", "privind beneficiarii si cuantumul suplimentului pentru energie electrica",
         kPersonTitles + withPlace + QList<const char *>{"Supliment energie electrica (lei)"},
         {"%NRCRT", "#TITULAR", "#CNP", "#ADRESA", "#CODCLE", "#PODE", "#NR_MEMBRI", "#VENITM", "#NR_DISP", "#SUMAE"}, 10},
        {"17", "privind beneficiarii si cuantumul suplimentului pentru combustibili solizi sau lichizi",
         kPersonTitles + QList<const char *>{"Nr./data dispozitie", "Nr. membri", "Venit net lunar / membru",
                                             "Supliment combustibili (lei)"},
         {"%NRCRT", "#TITULAR", "#CNP", "#ADRESA", "#NR_DISP", "#NR_MEMBRI", "#VENITM", "#SUMAL"}, 8},
    };
    return list;
}

}  // namespace

bool buildAnnex14Template(Workbook &book, QString *error) { return listAnnex(book, error, listAnnexes()[0]); }
bool buildAnnex15Template(Workbook &book, QString *error) { return listAnnex(book, error, listAnnexes()[1]); }
bool buildAnnex16Template(Workbook &book, QString *error) { return listAnnex(book, error, listAnnexes()[2]); }
bool buildAnnex17Template(Workbook &book, QString *error) { return listAnnex(book, error, listAnnexes()[3]); }

}  // namespace vatrix::sheet
