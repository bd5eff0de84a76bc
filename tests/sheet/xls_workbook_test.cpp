// New .xls workbooks, row-copy insertion on a template like the payment statement, the shared
// string table across CONTINUE records and the errors of unreadable files; every produced file
// is read back by xlrd.

#include "documents/sheet/compound_file.h"
#include "documents/sheet/workbook.h"
#include "sheet_test_support.h"

#include <QFile>
#include <QJsonArray>

using namespace vatrix::sheet;
using vatrix::sheet::test::buildTemplate;
using vatrix::sheet::test::cellOf;
using vatrix::sheet::test::formulaOf;
using vatrix::sheet::test::inspect;

namespace {

class XlsWorkbookTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(XlsWorkbookTest, NewWorkbookReadsBackInXlrd)
{
    auto book = buildTemplate(Workbook::createXls());
    QString error;
    ASSERT_TRUE(book->save(path(QStringLiteral("new.xls")), &error)) << error.toStdString();
    const QJsonObject info = inspect(QStringLiteral("read_xls.py"), path(QStringLiteral("new.xls")));
    const QJsonArray sheets = info.value(QStringLiteral("sheets")).toArray();
    ASSERT_EQ(sheets.size(), 2);
    const QJsonObject s = sheets[0].toObject();
    EXPECT_EQ(s.value(QStringLiteral("name")).toString(), QStringLiteral("Cumulat"));
    EXPECT_EQ(cellOf(s, 1, 1)[1].toString(), QStringLiteral("R O M A N I A"));
    EXPECT_EQ(cellOf(s, 11, 9)[1].toDouble(), 9.0);
    EXPECT_EQ(formulaOf(s, 12, 7), QStringLiteral("SUM(G10:G11)"));
    EXPECT_EQ(formulaOf(s, 12, 9), QStringLiteral("SUM(I10:I11)+M11"));
    EXPECT_EQ(formulaOf(s, 11, 16), QStringLiteral("$G$12*2.0"));  // xlrd shows integers as floats
    EXPECT_EQ(s.value(QStringLiteral("merged")).toArray().size(), 3);

    // our own reader sees the same
    auto again = Workbook::open(path(QStringLiteral("new.xls")), &error);
    ASSERT_TRUE(again) << error.toStdString();
    EXPECT_EQ(again->sheetCount(), 2);
    EXPECT_EQ(again->lastRow(), 12);
    EXPECT_EQ(again->lastColumn(), 16);
    EXPECT_EQ(again->cell(12, 7).formulaText(), QStringLiteral("SUM(G10:G11)"));
    EXPECT_EQ(again->cellText(11, 2), QStringLiteral("#Titular"));
    EXPECT_EQ(again->cellFormat(11, 2), book->cellFormat(11, 2));
    EXPECT_EQ(again->mergedRanges().size(), 3);
}

// The comparisons and the date functions compile to tokens an independent reader decompiles to
// the same formula (xlrd shows whole numbers with ".0").
TEST_F(XlsWorkbookTest, ComparisonsAndDatePartsReadBackInXlrd)
{
    const struct {
        const char *formula, *xlrd;
    } cases[] = {
        {"A1<B1", "A1<B1"},
        {"A1<=B1", "A1<=B1"},
        {"A1=B1", "A1=B1"},
        {"A1>=B1", "A1>=B1"},
        {"A1>B1", "A1>B1"},
        {"A1<>B1", "A1<>B1"},
        {"YEAR(TODAY())-YEAR(A1)", "YEAR(TODAY())-YEAR(A1)"},
        {"IF(MONTH(A1)*100+DAY(A1)<MONTH(B1)*100+DAY(B1),1,0)",
         "IF(MONTH(A1)*100.0+DAY(A1)<MONTH(B1)*100.0+DAY(B1),1.0,0.0)"},
    };
    auto book = Workbook::createXls();
    ASSERT_EQ(book->addSheet(QStringLiteral("Date")), 0);
    ASSERT_TRUE(book->setActiveSheet(0));
    int row = 2;
    for (const auto &c : cases) {
        QString error;
        ASSERT_TRUE(book->setFormula(row++, 3, QString::fromLatin1(c.formula), &error)) << c.formula << error.toStdString();
    }
    QString error;
    ASSERT_TRUE(book->save(path(QStringLiteral("f.xls")), &error)) << error.toStdString();
    const QJsonObject s =
        inspect(QStringLiteral("read_xls.py"), path(QStringLiteral("f.xls"))).value(QStringLiteral("sheets")).toArray()[0].toObject();
    row = 2;
    for (const auto &c : cases)
        EXPECT_EQ(formulaOf(s, row++, 3), QString::fromLatin1(c.xlrd)) << c.formula;
}

TEST_F(XlsWorkbookTest, InsertRowCopiesMovesAndGrowsLikeASpreadsheet)
{
    auto built = buildTemplate(Workbook::createXls());
    QString error;
    ASSERT_TRUE(built->save(path(QStringLiteral("t.xls")), &error)) << error.toStdString();
    auto book = Workbook::open(path(QStringLiteral("t.xls")), &error);
    ASSERT_TRUE(book) << error.toStdString();
    const int templateFormat = book->cellFormat(11, 2);
    ASSERT_TRUE(book->insertRowCopies(11, 2, &error)) << error.toStdString();
    EXPECT_EQ(book->lastRow(), 14);
    for (int r = 11; r <= 13; ++r) {
        EXPECT_EQ(book->cellText(r, 2), QStringLiteral("#Titular")) << r;
        EXPECT_EQ(book->cellFormat(r, 2), templateFormat) << r;
    }
    // the filler writes the records into the copies
    for (int r = 11; r <= 13; ++r) {
        book->setCell(r, 1, CellValue::number(r - 10));
        book->setCell(r, 2, CellValue::text(QStringLiteral("Popescu Ion %1").arg(r)));
        book->setCell(r, 7, CellValue::number(100.5 * r));
    }
    book->setCell(11, 15, CellValue());
    ASSERT_TRUE(book->save(path(QStringLiteral("filled.xls")), &error)) << error.toStdString();

    const QJsonObject s = inspect(QStringLiteral("read_xls.py"), path(QStringLiteral("filled.xls")))
                              .value(QStringLiteral("sheets")).toArray()[0].toObject();
    EXPECT_EQ(formulaOf(s, 14, 7), QStringLiteral("SUM(G10:G13)"));
    EXPECT_EQ(formulaOf(s, 14, 9), QStringLiteral("SUM(I10:I13)+M13"));
    EXPECT_EQ(cellOf(s, 14, 6)[1].toString(), QStringLiteral("TOTAL GENERAL"));
    for (int r = 11; r <= 13; ++r) {
        EXPECT_EQ(formulaOf(s, r, 13), QStringLiteral("SUM(I%1:L%1)").arg(r)) << r;
        EXPECT_EQ(formulaOf(s, r, 16), QStringLiteral("$G$14*2.0")) << r;
        EXPECT_EQ(cellOf(s, r, 1)[1].toDouble(), r - 10.0);
        EXPECT_EQ(cellOf(s, r, 2)[1].toString(), QStringLiteral("Popescu Ion %1").arg(r));
        EXPECT_EQ(cellOf(s, r, 7)[1].toDouble(), 100.5 * r);
        EXPECT_EQ(cellOf(s, r, 2)[2].toInt(), templateFormat);
    }
    // copies keep the offset of relative references; the moved original keeps its target
    EXPECT_EQ(formulaOf(s, 11, 14), QStringLiteral("G10+1.0"));
    EXPECT_EQ(formulaOf(s, 12, 14), QStringLiteral("G11+1.0"));
    EXPECT_EQ(formulaOf(s, 13, 14), QStringLiteral("G10+1.0"));
    EXPECT_TRUE(cellOf(s, 11, 15).isEmpty() || cellOf(s, 11, 15)[1].toString().isEmpty());
    EXPECT_EQ(cellOf(s, 13, 15)[1].toString(), QStringLiteral("#DBF"));

    QSet<QString> merged;
    for (const QJsonValue &m : s.value(QStringLiteral("merged")).toArray()) {
        const QJsonArray a = m.toArray();
        merged.insert(QStringLiteral("%1,%2:%3,%4").arg(a[0].toInt()).arg(a[1].toInt()).arg(a[2].toInt()).arg(a[3].toInt()));
    }
    EXPECT_EQ(merged, (QSet<QString>{"11,2:11,3", "12,2:12,3", "13,2:13,3", "8,1:13,1", "17,1:17,4"}));
}

TEST_F(XlsWorkbookTest, InsertRowCopiesEdgeCases)
{
    auto book = buildTemplate(Workbook::createXls());
    QString error;
    // nothing to copy at the end of the sheet: rows are still inserted, cells below stay put
    EXPECT_TRUE(book->insertRowCopies(20, 3, &error)) << error.toStdString();
    EXPECT_EQ(book->lastRow(), 12);
    EXPECT_TRUE(book->insertRowCopies(11, 0, &error));
    EXPECT_EQ(book->lastRow(), 12);
    // past the last row of the sheet: refused, nothing changed
    EXPECT_FALSE(book->insertRowCopies(11, 65530, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(book->lastRow(), 12);
    EXPECT_EQ(book->cell(12, 7).formulaText(), QStringLiteral("SUM(G10:G11)"));
    EXPECT_FALSE(book->insertRowCopies(0, 1, &error));
    EXPECT_FALSE(book->insertRowCopies(11, -1, &error));
    // inserting above everything moves the whole table
    EXPECT_TRUE(book->insertRowCopies(1, 1, &error));
    EXPECT_EQ(book->cell(13, 7).formulaText(), QStringLiteral("SUM(G11:G12)"));
    EXPECT_EQ(book->cellText(2, 1), QStringLiteral("R O M A N I A"));
    EXPECT_EQ(book->cellText(1, 1), QStringLiteral("R O M A N I A"));
}

TEST_F(XlsWorkbookTest, SharedStringsSpanContinueRecords)
{
    auto book = Workbook::createXls();
    book->addSheet(QStringLiteral("Lista"));
    QStringList texts;
    for (int i = 0; i < 3000; ++i)
        texts << QStringLiteral("Beneficiar %1 strada Mihai Viteazu nr. %1").arg(i);
    texts << QString(9000, u'x') << QString(7000, u'ș') + QStringLiteral("Țară") << QString();
    for (int i = 0; i < texts.size(); ++i)
        book->setCell(i + 1, 1, CellValue::text(texts[i]));
    book->setCell(1, 2, CellValue::text(texts[0]));  // a repeated string
    QString error;
    ASSERT_TRUE(book->save(path(QStringLiteral("sst.xls")), &error)) << error.toStdString();
    const QJsonObject s = inspect(QStringLiteral("read_xls.py"), path(QStringLiteral("sst.xls")))
                              .value(QStringLiteral("sheets")).toArray()[0].toObject();
    for (int i = 0; i < texts.size() - 1; ++i)
        ASSERT_EQ(cellOf(s, i + 1, 1)[1].toString(), texts[i]) << i;
    auto again = Workbook::open(path(QStringLiteral("sst.xls")), &error);
    ASSERT_TRUE(again) << error.toStdString();
    for (int i = 0; i < texts.size(); ++i)
        ASSERT_EQ(again->cellText(i + 1, 1), texts[i]) << i;
    EXPECT_EQ(again->cellText(1, 2), texts[0]);
}

TEST_F(XlsWorkbookTest, UnreadableFilesFailWithTheFileNameAndReason)
{
    auto book = buildTemplate(Workbook::createXls());
    QByteArray good;
    QString error;
    ASSERT_TRUE(book->serialize(&good, &error));

    CompoundFile container;
    ASSERT_TRUE(container.read(good));
    QByteArray stream = container.entries()[container.find(QStringLiteral("Workbook"))].data;

    auto withStream = [](const QString &name, const QByteArray &data) {
        CompoundFile c;
        c.clear();
        c.addStream(name, data);
        QByteArray out;
        c.write(&out);
        return out;
    };
    QByteArray biff5 = stream;
    biff5[4] = 0x00;
    biff5[5] = 0x05;  // BOF version 0x0500
    // FILEPASS right after the globals BOF
    const int bofLength = 4 + quint8(stream[2]);
    const QByteArray encrypted = stream.left(bofLength) + QByteArray::fromHex("2f000600010001000100") + stream.mid(bofLength);

    const struct {
        const char *name;
        QByteArray data;
        const char *reason;
    } cases[] = {
        {"empty.xls", QByteArray(), "neither"},
        {"text.xls", QByteArray("Nume;Suma\nIon;12\n"), "neither"},
        {"truncated.xls", good.left(1000), ""},
        {"book.xls", withStream(QStringLiteral("Book"), stream), "BIFF5"},
        {"biff5.xls", withStream(QStringLiteral("Workbook"), biff5), "BIFF5"},
        {"biff4.xls", QByteArray::fromHex("09040600000010000000") + QByteArray(20, '\0'), "older than Excel 97"},
        {"encrypted.xls", withStream(QStringLiteral("Workbook"), encrypted), "encrypted"},
        {"nostream.xls", withStream(QStringLiteral("Other"), stream), "no workbook stream"},
        {"damaged.zip.xlsx", QByteArray("PK\x03\x04" "garbage"), ""},
    };
    for (const auto &c : cases) {
        const QString file = path(QString::fromLatin1(c.name));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.data);
        f.close();
        QString message;
        EXPECT_FALSE(Workbook::open(file, &message)) << c.name;
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.name))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.reason))) << message.toStdString();
    }
    QString message;
    EXPECT_FALSE(Workbook::open(path(QStringLiteral("missing.xls")), &message));
    EXPECT_TRUE(message.contains(QStringLiteral("missing.xls")));
    // a failed save leaves the existing file alone
    EXPECT_FALSE(Workbook::createXls()->save(path(QStringLiteral("text.xls")), &message));
    EXPECT_TRUE(message.contains(QStringLiteral("at least one sheet")));
    QFile kept(path(QStringLiteral("text.xls")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("Nume;Suma\nIon;12\n"));
}

}  // namespace

namespace {

// Rewrites the FORMULA records of row `row` (0-based), columns `first`..`last`, of a one-sheet
// workbook into one shared formula SUM(<column>[row-2]:<column>[row-1]), as Excel stores
// a formula filled across columns.
QByteArray withSharedFormula(const QByteArray &file, int row, int first, int last)
{
    CompoundFile c;
    EXPECT_TRUE(c.read(file));
    QByteArray &stream = c.entries()[c.find(QStringLiteral("Workbook"))].data;
    QByteArray out;
    for (qsizetype pos = 0; pos + 4 <= stream.size();) {
        const quint16 op = quint8(stream[pos]) | quint8(stream[pos + 1]) << 8;
        const quint16 len = quint8(stream[pos + 2]) | quint8(stream[pos + 3]) << 8;
        QByteArray data = stream.mid(pos + 4, len);
        pos += 4 + len;
        auto put = [&](quint16 opcode, const QByteArray &d) {
            out.append(char(opcode & 0xFF)).append(char(opcode >> 8));
            out.append(char(d.size() & 0xFF)).append(char(d.size() >> 8));
            out.append(d);
        };
        if (op != 0x0006 || (quint8(data[0]) | quint8(data[1]) << 8) != row || quint8(data[2]) < first
            || quint8(data[2]) > last) {
            put(op, data);
            continue;
        }
        QByteArray exp = QByteArray::fromHex("01") + data.mid(0, 2) + QByteArray(1, char(first)) + QByteArray(1, '\0');
        QByteArray formula = data.left(20);
        formula[14] = char(formula[14] | 0x08);  // fShrFmla
        formula.append(char(exp.size())).append('\0').append(exp);
        put(0x0006, formula);
        if (quint8(data[2]) == first) {
            QByteArray shared = data.mid(0, 2) + data.mid(0, 2) + QByteArray(1, char(first)) + QByteArray(1, char(last));
            shared.append('\0').append(char(last - first + 1));
            const QByteArray tokens = QByteArray::fromHex("2dfeffffff00c000c0" "42010400");
            shared.append(char(tokens.size())).append('\0').append(tokens);
            put(0x04BC, shared);
        }
    }
    stream = out;
    QByteArray result;
    EXPECT_TRUE(c.write(&result));
    return result;
}

}  // namespace

TEST_F(XlsWorkbookTest, SharedFormulasAreExpandedWhenRowsMove)
{
    auto book = Workbook::createXls();
    book->addSheet(QStringLiteral("Suplimente"));
    for (int c = 7; c <= 9; ++c) {
        book->setCell(10, c, CellValue::number(c));
        book->setCell(11, c, CellValue::number(10 * c));
        book->setFormula(12, c, QStringLiteral("SUM(A1:A2)"));
    }
    QByteArray plain;
    QString error;
    ASSERT_TRUE(book->serialize(&plain, &error));
    const QByteArray shared = withSharedFormula(plain, 11, 6, 8);

    auto opened = Workbook::openData(shared, QStringLiteral("shared.xls"), &error);
    ASSERT_TRUE(opened) << error.toStdString();
    ASSERT_TRUE(opened->insertRowCopies(11, 2, &error)) << error.toStdString();
    EXPECT_EQ(opened->cell(14, 8).formulaText(), QStringLiteral("SUM(H10:H13)"));
    ASSERT_TRUE(opened->save(path(QStringLiteral("shared.xls")), &error)) << error.toStdString();
    const QJsonObject s = inspect(QStringLiteral("read_xls.py"), path(QStringLiteral("shared.xls")))
                              .value(QStringLiteral("sheets")).toArray()[0].toObject();
    EXPECT_EQ(formulaOf(s, 14, 7), QStringLiteral("SUM(G10:G13)"));
    EXPECT_EQ(formulaOf(s, 14, 8), QStringLiteral("SUM(H10:H13)"));
    EXPECT_EQ(formulaOf(s, 14, 9), QStringLiteral("SUM(I10:I13)"));
    EXPECT_EQ(s.value(QStringLiteral("records")).toObject().value(QStringLiteral("04bc")).toInt(), 0);

    // untouched, the shared formula is written back as it was
    auto kept = Workbook::openData(shared, QStringLiteral("shared.xls"), &error);
    ASSERT_TRUE(kept);
    kept->setCell(1, 1, CellValue::text(QStringLiteral("x")));
    ASSERT_TRUE(kept->save(path(QStringLiteral("kept.xls")), &error));
    const QJsonObject k = inspect(QStringLiteral("read_xls.py"), path(QStringLiteral("kept.xls")))
                              .value(QStringLiteral("sheets")).toArray()[0].toObject();
    EXPECT_EQ(k.value(QStringLiteral("records")).toObject().value(QStringLiteral("04bc")).toInt(), 1);
}
