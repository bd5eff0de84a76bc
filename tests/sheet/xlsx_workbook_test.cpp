// .xlsx workbooks: built by the program, changed with row copies, and the Excel-made sample;
// every produced file is read back by openpyxl, and parts we do not change stay byte for byte.

#include "documents/sheet/formula_text.h"
#include "documents/sheet/workbook.h"
#include "documents/sheet/zip_archive.h"
#include "sheet_test_support.h"

#include <QFile>
#include <QJsonArray>

using namespace vatrix::sheet;
using vatrix::sheet::test::buildTemplate;
using vatrix::sheet::test::inspect;

namespace {

QJsonObject sheetInfo(const QString &file, int index)
{
    return inspect(QStringLiteral("read_xlsx.py"), file).value(QStringLiteral("sheets")).toArray()[index].toObject();
}

QJsonValue at(const QJsonObject &sheet, const char *what, int row, int column)
{
    return sheet.value(QLatin1String(what)).toObject().value(QStringLiteral("%1,%2").arg(row).arg(column));
}

class XlsxWorkbookTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

}  // namespace

TEST(FormulaTextTest, MoveReferencesInFormulaText)
{
    // 2 rows inserted at row 11 of sheet "Date"
    const struct {
        const char *formula;
        bool hostIsTarget;
        int rowDelta, columnDelta;
        bool copy;
        const char *expected;  // nullptr: fails
    } cases[] = {
        {"SUM(G10:G11)", true, 0, 0, false, "SUM(G10:G13)"},
        {"A5+$B$20*C11-\"A20\"", true, 0, 0, false, "A5+$B$22*C13-\"A20\""},
        {"LOG10(A20)+ROUND(B11,2)", true, 0, 0, false, "LOG10(A22)+ROUND(B13,2)"},
        {"Date!A20+'Alt foaie'!A20+Alta!B30", false, 0, 0, false, "Date!A22+'Alt foaie'!A20+Alta!B30"},
        {"'Date'!$A$11:$M$40", false, 0, 0, false, "'Date'!$A$13:$M$42"},
        {"SUM(A:A)+SUM(A1:A1048576)", true, 0, 0, false, "SUM(A:A)+SUM(A1:A1048576)"},
        {"[1]Date!A20", false, 0, 0, false, "[1]Date!A20"},
        {"A11+$B$11+C10", true, 1, 0, true, "A12+$B$13+C11"},
        {"SUM(G10:G11)", true, 0, 2, true, "SUM(I10:I11)"},
        {"Date:Alta!A20", false, 0, 0, false, nullptr},
        {"A1048576", true, 0, 0, false, nullptr},
    };
    for (const auto &c : cases) {
        TextReferenceMove move;
        move.targetSheet = QStringLiteral("Date");
        move.hostIsTarget = c.hostIsTarget;
        move.firstRow = 10;
        move.count = 2;
        move.copy = c.copy;
        move.rowDelta = c.rowDelta;
        move.columnDelta = c.columnDelta;
        QString out, error;
        const bool ok = moveFormulaText(QString::fromLatin1(c.formula), move, &out, &error);
        if (!c.expected) {
            EXPECT_FALSE(ok) << c.formula;
            EXPECT_FALSE(error.isEmpty());
        } else {
            EXPECT_TRUE(ok) << c.formula << error.toStdString();
            EXPECT_EQ(out, QString::fromLatin1(c.expected)) << c.formula;
        }
    }
}

TEST_F(XlsxWorkbookTest, NewWorkbookAndRowCopiesReadBackInOpenpyxl)
{
    auto built = buildTemplate(Workbook::createXlsx());
    QString error;
    ASSERT_TRUE(built->save(path(QStringLiteral("t.xlsx")), &error)) << error.toStdString();
    const QJsonObject s = sheetInfo(path(QStringLiteral("t.xlsx")), 0);
    EXPECT_EQ(s.value(QStringLiteral("name")).toString(), QStringLiteral("Cumulat"));
    EXPECT_EQ(at(s, "cells", 1, 1).toString(), QStringLiteral("R O M A N I A"));
    EXPECT_TRUE(at(s, "styles", 1, 1).toObject().value(QStringLiteral("bold")).toBool());
    EXPECT_TRUE(at(s, "styles", 11, 2).toObject().value(QStringLiteral("border")).toBool());
    EXPECT_EQ(at(s, "cells", 12, 7).toString(), QStringLiteral("=SUM(G10:G11)"));
    EXPECT_EQ(s.value(QStringLiteral("widths")).toObject().value(QStringLiteral("B")).toDouble(), 30.0);
    EXPECT_EQ(s.value(QStringLiteral("merged")).toArray().size(), 3);

    auto book = Workbook::open(path(QStringLiteral("t.xlsx")), &error);
    ASSERT_TRUE(book) << error.toStdString();
    EXPECT_EQ(book->format(), Workbook::Format::Xlsx);
    EXPECT_EQ(book->lastRow(), 12);
    EXPECT_EQ(book->lastColumn(), 16);
    ASSERT_TRUE(book->insertRowCopies(11, 2, &error)) << error.toStdString();
    for (int r = 11; r <= 13; ++r)
        book->setCell(r, 7, CellValue::number(0.1 * r));
    book->setCell(12, 2, CellValue::text(QStringLiteral("Ana & <Ion> \"Ș\"")));
    ASSERT_TRUE(book->save(path(QStringLiteral("filled.xlsx")), &error)) << error.toStdString();
    const QJsonObject f = sheetInfo(path(QStringLiteral("filled.xlsx")), 0);
    EXPECT_EQ(at(f, "cells", 14, 7).toString(), QStringLiteral("=SUM(G10:G13)"));
    EXPECT_EQ(at(f, "cells", 14, 9).toString(), QStringLiteral("=SUM(I10:I13)+M13"));
    EXPECT_EQ(at(f, "cells", 14, 6).toString(), QStringLiteral("TOTAL GENERAL"));
    for (int r = 11; r <= 13; ++r) {
        EXPECT_EQ(at(f, "cells", r, 13).toString(), QStringLiteral("=SUM(I%1:L%1)").arg(r));
        EXPECT_EQ(at(f, "cells", r, 16).toString(), QStringLiteral("=$G$14*2"));
        EXPECT_EQ(at(f, "cells", r, 7).toDouble(), 0.1 * r);
        EXPECT_TRUE(at(f, "styles", r, 2).toObject().value(QStringLiteral("border")).toBool()) << r;
    }
    EXPECT_EQ(at(f, "cells", 12, 2).toString(), QStringLiteral("Ana & <Ion> \"Ș\""));
    EXPECT_EQ(at(f, "cells", 12, 14).toString(), QStringLiteral("=G11+1"));
    QStringList merged;
    for (const QJsonValue &m : f.value(QStringLiteral("merged")).toArray())
        merged << m.toString();
    EXPECT_EQ(merged, (QStringList{"A17:D17", "A8:A13", "B11:C11", "B12:C12", "B13:C13"}));
}

TEST_F(XlsxWorkbookTest, InteropSampleKeepsItsOtherParts)
{
    SKIP_WITHOUT_FIXTURES();
    const QString source = vatrix::sheet::test::fixturePath(QStringLiteral("sample.xlsx"));
    QString error;
    auto book = Workbook::open(source, &error);
    ASSERT_TRUE(book) << error.toStdString();
    EXPECT_EQ(book->sheetCount(), 1);
    EXPECT_EQ(book->sheetName(0), QStringLiteral("Sheet1"));
    EXPECT_EQ(book->lastRow(), 0);
    book->setCell(1, 1, CellValue::text(QStringLiteral("Județ")));
    book->setCell(2, 3, CellValue::number(1234.5));
    book->setCell(3, 1, CellValue::boolean(true));
    ASSERT_TRUE(book->setFormula(4, 3, QStringLiteral("C2*2")));
    ASSERT_TRUE(book->insertRowCopies(2, 1, &error)) << error.toStdString();
    ASSERT_TRUE(book->save(path(QStringLiteral("sample.xlsx")), &error)) << error.toStdString();

    const QJsonObject before = inspect(QStringLiteral("read_xlsx.py"), source);
    const QJsonObject after = inspect(QStringLiteral("read_xlsx.py"), path(QStringLiteral("sample.xlsx")));
    QJsonObject entriesBefore = before.value(QStringLiteral("entries")).toObject();
    QJsonObject entriesAfter = after.value(QStringLiteral("entries")).toObject();
    EXPECT_NE(entriesAfter.take(QStringLiteral("xl/worksheets/sheet1.xml")), entriesBefore.take(QStringLiteral("xl/worksheets/sheet1.xml")));
    EXPECT_EQ(entriesAfter, entriesBefore);
    const QJsonObject s = after.value(QStringLiteral("sheets")).toArray()[0].toObject();
    EXPECT_EQ(at(s, "cells", 1, 1).toString(), QStringLiteral("Județ"));
    EXPECT_EQ(at(s, "cells", 2, 3).toDouble(), 1234.5);
    EXPECT_EQ(at(s, "cells", 3, 3).toDouble(), 1234.5);
    EXPECT_EQ(at(s, "cells", 4, 1).toBool(), true);
    EXPECT_EQ(at(s, "cells", 5, 3).toString(), QStringLiteral("=C3*2"));
}

TEST_F(XlsxWorkbookTest, SharedFormulasSharedStringsAndDefinedNames)
{
    // A package as Excel writes it: shared strings, a shared formula filled across G:I, a print area.
    ZipArchive zip;
    zip.setData(QStringLiteral("[Content_Types].xml"), QByteArray(
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
        "</Types>"));
    zip.setData(QStringLiteral("_rels/.rels"), QByteArray(
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
        "</Relationships>"));
    zip.setData(QStringLiteral("xl/workbook.xml"), QByteArray(
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"Plati\" sheetId=\"1\" r:id=\"rId1\"/></sheets><definedNames>"
        "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">Plati!$A$1:$I$12</definedName></definedNames></workbook>"));
    zip.setData(QStringLiteral("xl/_rels/workbook.xml.rels"), QByteArray(
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "</Relationships>"));
    zip.setData(QStringLiteral("xl/sharedStrings.xml"), QByteArray(
        "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"2\" uniqueCount=\"2\">"
        "<si><t>#DBF</t></si><si><r><t>TOTAL </t></r><r><rPr><b/></rPr><t>GENERAL</t></r><rPh sb=\"0\" eb=\"1\"><t>x</t></rPh></si></sst>"));
    zip.setData(QStringLiteral("xl/worksheets/sheet1.xml"), QByteArray(
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<dimension ref=\"G10:J12\"/><sheetData>"
        "<row r=\"10\"><c r=\"G10\"><v>1</v></c><c r=\"H10\"><v>2</v></c><c r=\"I10\"><v>3</v></c></row>"
        "<row r=\"11\" ht=\"20\" customHeight=\"1\"><c r=\"G11\"><v>4</v></c><c r=\"H11\"><v>5</v></c><c r=\"I11\"><v>6</v></c>"
        "<c r=\"J11\" t=\"s\"><v>0</v></c></row>"
        "<row r=\"12\"><c r=\"F12\" t=\"s\"><v>1</v></c><c r=\"G12\"><f t=\"shared\" ref=\"G12:I12\" si=\"0\">SUM(G10:G11)</f><v>5</v></c>"
        "<c r=\"H12\"><f t=\"shared\" si=\"0\"/><v>7</v></c><c r=\"I12\"><f t=\"shared\" si=\"0\"/><v>9</v></c></row>"
        "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>"));
    QByteArray bytes;
    ASSERT_TRUE(zip.write(&bytes));
    QString error;
    auto book = Workbook::openData(bytes, QStringLiteral("plati.xlsx"), &error);
    ASSERT_TRUE(book) << error.toStdString();
    EXPECT_EQ(book->cellText(12, 6), QStringLiteral("TOTAL GENERAL"));
    EXPECT_EQ(book->cellText(11, 10), QStringLiteral("#DBF"));
    EXPECT_EQ(book->cellText(12, 8), QStringLiteral("7"));
    ASSERT_TRUE(book->insertRowCopies(11, 2, &error)) << error.toStdString();
    ASSERT_TRUE(book->save(path(QStringLiteral("plati.xlsx")), &error)) << error.toStdString();
    const QJsonObject s = sheetInfo(path(QStringLiteral("plati.xlsx")), 0);
    EXPECT_EQ(at(s, "cells", 14, 7).toString(), QStringLiteral("=SUM(G10:G13)"));
    EXPECT_EQ(at(s, "cells", 14, 8).toString(), QStringLiteral("=SUM(H10:H13)"));
    EXPECT_EQ(at(s, "cells", 14, 9).toString(), QStringLiteral("=SUM(I10:I13)"));
    EXPECT_EQ(at(s, "values", 14, 8).toDouble(), 7.0);  // cached values stay until recalculated
    EXPECT_EQ(at(s, "cells", 13, 10).toString(), QStringLiteral("#DBF"));
    EXPECT_EQ(at(s, "cells", 12, 10).toString(), QStringLiteral("#DBF"));
    EXPECT_EQ(s.value(QStringLiteral("rows")).toInt(), 14);
    auto again = Workbook::open(path(QStringLiteral("plati.xlsx")), &error);
    ASSERT_TRUE(again) << error.toStdString();
    QFile f(path(QStringLiteral("plati.xlsx")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ZipArchive saved;
    ASSERT_TRUE(saved.read(f.readAll()));
    EXPECT_TRUE(saved.data(QStringLiteral("xl/workbook.xml")).contains("Plati!$A$1:$I$14"));
    EXPECT_TRUE(saved.data(QStringLiteral("xl/worksheets/sheet1.xml")).contains("<row r=\"13\" ht=\"20\" customHeight=\"1\">"));
    EXPECT_EQ(saved.data(QStringLiteral("xl/sharedStrings.xml")), zip.data(QStringLiteral("xl/sharedStrings.xml")));
}
