#include "reports/dispositions/dispositions_template.h"

#include "documents/sheet/cell_reference.h"

namespace vatrix::sheet {

namespace {

// One printed line each; a line starting with "*" is bold, "^" centred and bold.
const char *const kDispositionText[] = {
    "*ROMANIA",
    "*JUDETUL [JUDET]",
    "*[TipLoc] [Loc]",
    "*PRIMAR",
    "",
    "^DISPOZITIA Nr. [DispNr] din [DispData]",
    "^privind acordarea ajutorului pentru incalzirea locuintei si a suplimentului pentru energie",
    "^pentru perioada [Perioada]",
    "",
    "Primarul unitatii administrativ-teritoriale [TipLoc] [Loc], judetul [Judet],",
    "",
    "    Avand in vedere cererile si declaratiile pe propria raspundere pentru acordarea",
    "ajutorului pentru incalzirea locuintei si a suplimentului pentru energie depuse in luna",
    "[Luna] [Anul]: cererile de ajutor pentru incalzirea locuintei cu numerele de la [Nr1]",
    "la [Nr0], in numar de [NrCereri], si cererile de supliment pentru energie, in numar de [NrSup],",
    "precum si referatul compartimentului de asistenta sociala;",
    "    In conformitate cu prevederile Legii nr. 226/2021 privind stabilirea masurilor de",
    "protectie sociala pentru consumatorul vulnerabil de energie si ale Normelor metodologice",
    "de aplicare a prevederilor Legii nr. 226/2021, aprobate prin H.G. nr. 1073/2021;",
    "    In temeiul art. 196 alin. (1) lit. b) din O.U.G. nr. 57/2019 privind Codul administrativ,",
    "cu modificarile si completarile ulterioare,",
    "",
    "^DISPUNE:",
    "",
    "    Art. 1. Incepand cu data de [DataStart] se acorda ajutorul pentru incalzirea locuintei,",
    "pe o perioada de cel mult [NrLuni] luni, unui numar de [NrAprob] titulari, in cuantumurile",
    "prevazute in anexa nr. 1.",
    "    Art. 2. Se acorda suplimentul pentru energie titularilor si in cuantumurile lunare",
    "prevazute in anexa nr. 2.",
    "    Art. 3. Plata drepturilor se face la data de [DataPlatii].",
    "    Art. 4. Titularii au obligatia de a comunica in scris primariei, in termen de 5 zile,",
    "orice modificare a componentei familiei, a veniturilor sau a sistemului de incalzire.",
    "    Art. 5. Compartimentul de asistenta sociala si compartimentul financiar-contabil vor",
    "duce la indeplinire prevederile prezentei dispozitii.",
    "    Art. 6. Prezenta dispozitie se comunica titularilor, Agentiei Judetene pentru Plati si",
    "Inspectie Sociala [Judet] si Institutiei Prefectului - judetul [Judet].",
    "    Art. 7. Impotriva prezentei dispozitii titularii pot formula plangere prealabila la emitent,",
    "in termen de 30 de zile de la comunicare, iar apoi se pot adresa Tribunalului [Tribunal],",
    "potrivit Legii contenciosului administrativ nr. 554/2004.",
    "    Anexele nr. 1 si nr. 2 fac parte integranta din prezenta dispozitie.",
    "",
    "",
};

struct AnnexLayout {
    const char *name;
    const char *title;
    int templateRow;
    QList<const char *> row;     // columns A.. of the template row
    QList<const char *> titles;  // column titles, the same columns
    QList<int> totalColumns;     // summed under the rows
    QList<double> widths;
};

}  // namespace

bool buildUniqueDispositionTemplate(Workbook &book, QString *error)
{
    CellFormat boldFormat;
    boldFormat.bold = true;
    CellFormat centredFormat = boldFormat;
    centredFormat.align = CellFormat::Align::Center;
    CellFormat titleFormat = centredFormat;
    titleFormat.thinBorder = true;
    titleFormat.wrap = true;
    CellFormat boxFormat;
    boxFormat.thinBorder = true;
    CellFormat amountFormat = boxFormat;
    amountFormat.numberFormat = QStringLiteral("0.00");
    CellFormat wholeFormat = boxFormat;
    wholeFormat.numberFormat = QStringLiteral("0");
    CellFormat totalFormat = amountFormat;
    totalFormat.bold = true;
    CellFormat wholeTotalFormat = wholeFormat;
    wholeTotalFormat.bold = true;
    const int bold = book.addFormat(boldFormat);
    const int centred = book.addFormat(centredFormat);
    const int title = book.addFormat(titleFormat);
    const int box = book.addFormat(boxFormat);
    const int amount = book.addFormat(amountFormat);
    const int whole = book.addFormat(wholeFormat);
    const int total = book.addFormat(totalFormat);
    const int wholeTotal = book.addFormat(wholeTotalFormat);
    for (int f : {bold, centred, title, box, amount, whole, total, wholeTotal})
        if (f < 0) {
            *error = QStringLiteral("the workbook does not take new formats");
            return false;
        }
    auto text = [&](int row, int column, const QString &value, int format = -1) {
        book.setCell(row, column, CellValue::text(value));
        if (format >= 0)
            book.setCellFormat(row, column, format);
    };
    auto addSheet = [&](const char *name) {
        const int index = book.addSheet(QString::fromLatin1(name));
        if (index < 0 || !book.setActiveSheet(index)) {
            *error = QStringLiteral("cannot add the sheet %1").arg(QString::fromLatin1(name));
            return false;
        }
        return true;
    };

    // The disposition: column A as wide as a portrait page's text.
    if (!addSheet("Dispozitie"))
        return false;
    int row = 1;
    for (const char *line : kDispositionText) {
        const QString value = QString::fromLatin1(line);
        if (value.startsWith(u'*'))
            text(row, 1, value.mid(1), bold);
        else if (value.startsWith(u'^')) {
            text(row, 1, value.mid(1), centred);
            book.mergeCells({row, 1, row, 2});
        }
        else if (!value.isEmpty())
            text(row, 1, value);
        ++row;
    }
    text(row, 1, QStringLiteral("PRIMAR,"), centred);
    text(row, 2, QStringLiteral("Contrasemneaza pentru legalitate,"), centred);
    text(row + 1, 2, QStringLiteral("SECRETAR GENERAL,"), centred);
    text(row + 2, 1, QStringLiteral("[PRIMAR]"), centred);
    text(row + 2, 2, QStringLiteral("[SECRETAR]"), centred);
    book.setColumnWidth(1, 56);
    book.setColumnWidth(2, 30);
    // The disposition itself is one portrait page with its signatures.
    PageSetup onePage;
    onePage.fitWidth = onePage.fitHeight = 1;
    onePage.centerHorizontally = true;
    onePage.footer = QStringLiteral("&CPagina &P din &N");
    if (!book.setPageSetup(onePage)) {
        *error = QStringLiteral("cannot set the print setup of the disposition");
        return false;
    }

    // Titles on one line each (a spreadsheet program does not grow a row for wrapped text);
    // widths for a landscape page.
    const QList<AnnexLayout> annexes = {
        {"Anexa 1", "Tabel nominal cu titularii carora li se acorda ajutorul pentru incalzirea locuintei",
         kUniqueAnnex1Row,
         {"%NRCRT", "#TITULAR", "#CNP", "#ADRESA", "#NR_MEMBRI", "#CUANTUM", "#VALMAX", "#NR_LUNI", "#DBF"},
         {"Nr.", "Numele si prenumele", "CNP", "Adresa", "Pers.", "Comp. %", "Ajutor max.", "Luni"},
         {5},
         {5, 28, 14, 40, 6, 8, 11, 6}},
        {"Anexa 2", "Tabel nominal cu titularii carora li se acorda suplimentul pentru energie", kUniqueAnnex2Row,
         {"%NRCRT", "#TITULAR", "#CNP", "#ADRESA", "#NR_MEMBRI", "#SUMAL", "#SUMAG", "#SUMAE", "#SUMAT", "#DBF"},
         {"Nr.", "Numele si prenumele", "CNP", "Adresa", "Pers.", "Lemne", "Gaze", "En. el.", "En. term."},
         {5, 6, 7, 8, 9},
         {5, 28, 14, 40, 6, 9, 9, 9, 9}},
    };
    for (const AnnexLayout &annex : annexes) {
        if (!addSheet(annex.name))
            return false;
        const int titleRow = annex.templateRow - 1;
        text(1, 1, QStringLiteral("Anexa nr. %1 la Dispozitia nr. [DispNr] din [DispData]").arg(QString::fromLatin1(annex.name).mid(6)), bold);
        text(2, 1, QString::fromLatin1(annex.title), bold);
        for (int c = 1; c <= annex.titles.size(); ++c)
            text(titleRow, c, QString::fromLatin1(annex.titles[c - 1]), title);
        for (int c = 1; c <= annex.row.size(); ++c) {
            const bool money = c >= 6 && annex.templateRow == kUniqueAnnex2Row;
            const bool number = c == 1 || c == 5 || c == 6 || c == 8;
            const int format = c > annex.titles.size() ? -1
                               : money || (annex.templateRow == kUniqueAnnex1Row && c == 7) ? amount
                               : number ? whole
                                        : box;
            text(annex.templateRow, c, QString::fromLatin1(annex.row[c - 1]), format);
        }
        // The totals add the title row too (text counts as nothing), so the range spans the
        // template row and grows as the records' rows are inserted there.
        const int totalRow = annex.templateRow + 1;
        text(totalRow, 4, QStringLiteral("TOTAL"), bold);
        for (int c : annex.totalColumns) {
            const QString column = columnLetters(c - 1);
            if (!book.setFormula(totalRow, c,
                                 QStringLiteral("SUM(%1%2:%1%3)").arg(column).arg(titleRow).arg(annex.templateRow), error))
                return false;
            book.setCellFormat(totalRow, c, c == 5 ? wholeTotal : total);
        }
        text(totalRow + 2, 2, QStringLiteral("Intocmit,"), bold);
        text(totalRow + 3, 2, QStringLiteral("[Intocmit]"));
        for (int c = 1; c <= annex.widths.size(); ++c)
            book.setColumnWidth(c, annex.widths[c - 1]);
        // Landscape, one page wide, the column titles again on every page.
        if (!book.setPageSetup(officePageSetup(1, titleRow))) {
            *error = QStringLiteral("cannot set the print setup of %1").arg(QString::fromLatin1(annex.name));
            return false;
        }
        if (annex.templateRow == kUniqueAnnex2Row) {
            text(titleRow - 1, 6, QStringLiteral("Supliment pentru energie (lei/luna)"), title);
            for (int c = 7; c <= 9; ++c)
                book.setCellFormat(titleRow - 1, c, title);
            book.mergeCells({titleRow - 1, 6, titleRow - 1, 9});
        }
    }
    book.setActiveSheet(0);
    return true;
}

}  // namespace vatrix::sheet
