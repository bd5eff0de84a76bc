#include "reports/treasury/treasury_templates.h"

#include "documents/sheet/workbook.h"

namespace vatrix {

const QList<dbf::FieldSpec> &treasuryPaymentFields()
{
    static const QList<dbf::FieldSpec> fields{
        dbf::Char(QStringLiteral("CODJUD"), 2),     dbf::Char(QStringLiteral("CODFISC"), 10),
        dbf::Char(QStringLiteral("CNP"), 13),       dbf::Char(QStringLiteral("CODAJUT"), 3),
        dbf::Char(QStringLiteral("NUMEPREN"), 60),  dbf::Decimal(QStringLiteral("NRPERS"), 2, 0),
        dbf::Decimal(QStringLiteral("SUMA"), 10, 2), dbf::Date(QStringLiteral("DTPLATCRT")),
        dbf::Date(QStringLiteral("DATA_PREL")),
    };
    return fields;
}

QByteArray treasuryTableModel()
{
    // the date the treasury's own model carries, so that the model is the same at every build
    const dbf::FoxProLayout layout{treasuryPaymentFields(), 1252, QDate(2008, 11, 27)};
    QByteArray bytes;
    QString error;
    if (!dbf::buildFoxProTable(layout, {}, &bytes, &error))
        return {};
    return bytes;
}

bool buildTreasuryAnnex2Template(sheet::Workbook &book, QString *error)
{
    using sheet::CellFormat;
    using sheet::CellValue;
    CellFormat boldFormat;
    boldFormat.bold = true;
    CellFormat titleFormat = boldFormat;
    titleFormat.thinBorder = true;
    titleFormat.wrap = true;
    titleFormat.align = CellFormat::Align::Center;
    CellFormat boxFormat;
    boxFormat.thinBorder = true;
    CellFormat centredFormat = boxFormat;
    centredFormat.align = CellFormat::Align::Center;
    CellFormat amountFormat = boxFormat;
    amountFormat.numberFormat = QStringLiteral("0.00");
    CellFormat totalFormat = amountFormat;
    totalFormat.bold = true;
    const int bold = book.addFormat(boldFormat);
    const int title = book.addFormat(titleFormat);
    const int box = book.addFormat(boxFormat);
    const int centred = book.addFormat(centredFormat);
    const int amount = book.addFormat(amountFormat);
    const int total = book.addFormat(totalFormat);
    if (bold < 0 || title < 0 || box < 0 || centred < 0 || amount < 0 || total < 0) {
        *error = QStringLiteral("the workbook does not take new formats");
        return false;
    }
    const int index = book.addSheet(QStringLiteral("Anexa2"));
    if (index < 0 || !book.setActiveSheet(index)) {
        *error = QStringLiteral("cannot add the sheet Anexa2");
        return false;
    }
    auto text = [&](int row, int column, const char *value, int format = -1) {
        book.setCell(row, column, CellValue::text(QString::fromUtf8(value)));
        if (format >= 0)
            book.setCellFormat(row, column, format);
    };
    text(1, 1, "#JUDETUL", bold);
    text(1, 5, "Anexa nr.2", bold);
    text(2, 1, "Unitatea administrativ-teritoriala");
    text(2, 3, "#UAT", bold);
    text(3, 1, "[Situatia]", bold);
    text(4, 1, "privind beneficiarii suplimentului pentru combustibili solizi si/sau petrolieri");
    text(5, 1, "[data]");
    const char *const titles[] = {"Nr. crt.", "Numele si prenumele titularului", "Numar persoane in familie", "CNP",
                                  "Suma (lei)"};
    for (int c = 1; c <= 5; ++c) {
        text(7, c, titles[c - 1], title);
        book.setCellFormat(8, c, title);
        book.mergeCells({7, c, 8, c});
    }
    text(9, 1, "%NRCRT", centred);
    text(9, 2, "#NUMEPREN", box);
    text(9, 3, "#NRPERS", centred);
    text(9, 4, "#CNP", centred);
    text(9, 5, "#SUMA", amount);
    text(9, 6, "#DBF");
    text(10, 2, "TOTAL", title);
    book.setCellFormat(10, 1, box);
    book.setCellFormat(10, 4, box);
    if (!book.setFormula(10, 3, QStringLiteral("SUM(C8:C9)"), error)
        || !book.setFormula(10, 5, QStringLiteral("SUM(E8:E9)"), error))
        return false;
    book.setCellFormat(10, 3, title);
    book.setCellFormat(10, 5, total);
    text(11, 2, "[NrPers]", bold);
    text(11, 3, "persoane");
    text(13, 2, "Ordonator de credite,", bold);
    text(14, 2, "[Primar]", bold);
    const double widths[] = {6, 36, 12, 16, 13};
    for (int c = 1; c <= 5; ++c)
        book.setColumnWidth(c, widths[c - 1]);
    book.setActiveSheet(0);
    return true;
}

QByteArray treasuryAnnex3Template()
{
    // One placeholder per line: the RTF engine replaces them line by line.
    static const char rtf[] =
        "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}}\n"
        "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\n"
        "\\pard\\qr\\f0\\fs20 Anexa nr.3\\par\n"
        "\\pard\\ql\\fs22 Judetul: [CODJUD] - [DENUMJUD]\\par\n"
        "Unitatea administrativ-teritoriala: [CODUNIT] - [DENUMUNIT]\\par\n"
        "\\par\n"
        "\\pard\\qc\\b\\fs26 SITUATIA CENTRALIZATOARE\\par\n"
        "\\fs22 a sumelor virate beneficiarilor\\b0\\par\n"
        "\\pard\\ql\\par\n"
        "Cod ajutor: [CODAJUTOR]\\par\n"
        "Denumire ajutor: [DENUMIREAJUTOR]\\par\n"
        "Data virarii: [DATA]\\par\n"
        "\\par\n"
        "\\trowd\\trgaph70\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx4500\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx6800\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx9600\n"
        "\\pard\\intbl\\b Modalitatea de plata\\cell Numar beneficiari\\cell Suma (lei)\\b0\\cell\\row\n"
        "\\trowd\\trgaph70\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx4500\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx6800\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx9600\n"
        "\\pard\\intbl Numerar (mandat postal)\\cell [NR1]\\cell [SUMA1]\\cell\\row\n"
        "\\trowd\\trgaph70\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx4500\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx6800\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx9600\n"
        "\\pard\\intbl Ordin de plata (cont bancar)\\cell [NR2]\\cell [SUMA2]\\cell\\row\n"
        "\\trowd\\trgaph70\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx4500\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx6800\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx9600\n"
        "\\pard\\intbl\\b TOTAL\\cell [NR]\\cell [SUMA]\\b0\\cell\\row\n"
        "\\pard\\par\n"
        "Sumele sunt in lei, rotunjite la leu.\\par\n"
        "\\par\n"
        "\\pard\\qc Ordonator de credite,\\par\n"
        "[Primar]\\par\n"
        "}\n";
    return QByteArray(rtf);
}

}  // namespace vatrix
