// Workbooks made by Excel and others (the shared fixtures): what we read matches xlrd; a file we
// change and save opens in xlrd with the expected values, and what we did not touch survives.

#include "documents/sheet/workbook.h"
#include "sheet_test_support.h"

#include <QJsonArray>

using namespace vatrix::sheet;
using vatrix::sheet::test::cellOf;
using vatrix::sheet::test::fixturePath;
using vatrix::sheet::test::formulaOf;
using vatrix::sheet::test::inspect;

namespace {

// The fixtures that the round-trip test reads, saves and compares in turn.
const char *const XlsFixtures[] = {"Formate.xls", "profiles.xls", "ragged.xls"};

// xlrd's cell types: 1 text, 2 number, 3 date, 4 boolean, 5 error
void expectSameCells(Workbook &book, const QJsonObject &info, const char *file)
{
    // Walks the cells that xlrd reported and looks each one up in our book. A cell that only our
    // reader sees is not visited, though it can still show in the row and column extents checked
    // at the end. Being void, the function may use ASSERT, which ends this helper but not the
    // calling test.
    const QJsonArray sheets = info.value(QStringLiteral("sheets")).toArray();
    ASSERT_EQ(book.sheetCount(), sheets.size()) << file;
    for (int i = 0; i < sheets.size(); ++i) {
        const QJsonObject s = sheets[i].toObject();
        // Cell lookups work on the active sheet, so it has to be switched before any cell is read.
        ASSERT_TRUE(book.setActiveSheet(i));
        EXPECT_EQ(book.sheetName(i), s.value(QStringLiteral("name")).toString());
        const QJsonObject cells = s.value(QStringLiteral("cells")).toObject();
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            // Keys have the form "row,column", both counted from 1 as in the workbook's own calls.
            const QStringList rc = it.key().split(u',');
            const int row = rc[0].toInt(), col = rc[1].toInt();
            const QJsonArray c = it.value().toArray();
            // For a formula cell this is the result stored in the file, which is also what xlrd
            // reports; nothing is recalculated.
            const CellValue v = book.cell(row, col).cachedValue();
            const int type = c[0].toInt();
            // Dates share the number branch because a date cell stores a plain serial number.
            // Errors and blanks match no branch, so only their format is compared.
            if (type == 1) {
                EXPECT_EQ(v.textValue(), c[1].toString()) << file << " " << it.key().toStdString();
            } else if (type == 2 || type == 3) {
                EXPECT_EQ(v.numberValue(), c[1].toDouble()) << file << " " << it.key().toStdString();
            } else if (type == 4) {
                EXPECT_EQ(v.boolValue(), c[1].toInt() != 0);
            }
            // The third element is the cell's format index, so this holds only while our indices
            // follow the file's own order.
            EXPECT_EQ(book.cellFormat(row, col), c[2].toInt()) << file << " " << it.key().toStdString();
        }
        // xlrd's nrows counts up to the last cell of any kind, as lastRow does
        EXPECT_EQ(book.lastRow(), s.value(QStringLiteral("rows")).toInt()) << file << " sheet " << i;
        EXPECT_EQ(book.lastColumn(), s.value(QStringLiteral("cols")).toInt()) << file << " sheet " << i;
    }
}

class XlsInteropTest : public ::testing::Test {
protected:
    // A skip raised in SetUp also keeps the test body from running, so the tests below can open
    // fixtures without checking for them.
    void SetUp() override { SKIP_WITHOUT_FIXTURES(); }
    // Each test gets its own fixture object and so its own folder, which is removed with it.
    // Fixtures are saved here under their own names and the originals stay as they were.
    QTemporaryDir m_dir;
};

// Compares three views of one file: our reading against xlrd's, xlrd's reading before and after a
// save without edits, and the record counts of the parts that the engine does not rebuild.
TEST_F(XlsInteropTest, ReadsWhatXlrdReadsAndSavesItUnchanged)
{
    for (const char *name : XlsFixtures) {
        const QString source = fixturePath(QString::fromLatin1(name));
        const QJsonObject before = inspect(QStringLiteral("read_xls.py"), source);
        QString error;
        auto book = Workbook::open(source, &error);
        ASSERT_TRUE(book) << error.toStdString();
        expectSameCells(*book, before, name);

        const QString saved = m_dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(book->save(saved, &error)) << error.toStdString();
        const QJsonObject after = inspect(QStringLiteral("read_xls.py"), saved);
        // These tables belong to the whole workbook. Cells name their format by index, so equal
        // cells mean little unless the tables match too.
        for (const char *key : {"biff", "xf", "fonts", "formats"})
            EXPECT_EQ(after.value(QLatin1String(key)), before.value(QLatin1String(key))) << name << key;
        const QJsonArray b = before.value(QStringLiteral("sheets")).toArray();
        const QJsonArray a = after.value(QStringLiteral("sheets")).toArray();
        // The sizes must agree before the loop, which uses one index for both arrays.
        ASSERT_EQ(a.size(), b.size());
        for (int i = 0; i < a.size(); ++i) {
            const QJsonObject bs = b[i].toObject(), as = a[i].toObject();
            for (const char *key : {"name", "rows", "cols", "cells", "merged", "formulas"})
                EXPECT_EQ(as.value(QLatin1String(key)), bs.value(QLatin1String(key))) << name << " " << key;
        }
        // streams other than the workbook are kept byte for byte
        QJsonObject streamsBefore = before.value(QStringLiteral("streams")).toObject();
        QJsonObject streamsAfter = after.value(QStringLiteral("streams")).toObject();
        // The Workbook stream is written anew and may differ in bytes; its content is covered by
        // the comparisons above and the record counts below.
        streamsBefore.remove(QStringLiteral("Workbook"));
        streamsAfter.remove(QStringLiteral("Workbook"));
        EXPECT_EQ(streamsAfter, streamsBefore) << name;
        // records of kinds the engine does not interpret keep their number
        const QSet<QString> rebuilt = {"00fc", "003c", "00ff", "020b", "00d7", "0200", "0208", "0201", "0203",
                                       "027e", "00bd", "00be", "00fd", "0204", "00d6", "0205", "0006", "0207", "00e5"};
        // The counts are taken by value, so removing keys leaves the parsed JSON alone. Keys are
        // record numbers as four lowercase hex digits, and removing an absent one does nothing.
        auto untouched = [&](QJsonObject counts) {
            for (const QString &k : rebuilt)
                counts.remove(k);
            return counts;
        };
        EXPECT_EQ(untouched(after.value(QStringLiteral("globals")).toObject()),
                  untouched(before.value(QStringLiteral("globals")).toObject())) << name;
        // The same comparison for each sheet's own records, apart from the workbook-wide ones
        // above.
        for (int i = 0; i < a.size(); ++i)
            EXPECT_EQ(untouched(a[i].toObject().value(QStringLiteral("records")).toObject()),
                      untouched(b[i].toObject().value(QStringLiteral("records")).toObject())) << name << " " << i;
    }
}

// Edits two sheets of one file and inserts rows in another, then checks through xlrd where each
// row ended up.
TEST_F(XlsInteropTest, ChangesAndRowCopiesInExcelFiles)
{
    QString error;
    // ragged.xls: a text sheet; Formate.xls: a merged range below the insertion and a chart
    auto ragged = Workbook::open(fixturePath(QStringLiteral("ragged.xls")), &error);
    ASSERT_TRUE(ragged) << error.toStdString();
    ragged->setActiveSheet(0);
    // Three copies of row 2 go in below it, so rows 2 to 5 now hold the same content and later
    // rows move down by 3: old row 4 becomes row 7. The edits that follow use the new numbering.
    ASSERT_TRUE(ragged->insertRowCopies(2, 3, &error)) << error.toStdString();
    ragged->setCell(3, 2, CellValue::number(12.5));
    ragged->setCell(4, 1, CellValue::text(QStringLiteral("Ștefan Țurcanu")));
    // Row 8 was row 5 before the insertion. An empty value clears the content, not the cell's
    // format.
    ragged->setCell(8, 4, CellValue());
    // The insertion above concerned the first sheet only; this edit checks that a second sheet
    // changed before the same save is written as well.
    ragged->setActiveSheet(1);
    ragged->setCell(1, 1, CellValue::text(QStringLiteral("nou")));
    const QString raggedOut = m_dir.filePath(QStringLiteral("ragged.xls"));
    ASSERT_TRUE(ragged->save(raggedOut, &error)) << error.toStdString();
    const QJsonArray rs = inspect(QStringLiteral("read_xls.py"), raggedOut).value(QStringLiteral("sheets")).toArray();
    const QJsonObject r0 = rs[0].toObject();
    EXPECT_EQ(r0.value(QStringLiteral("rows")).toInt(), 8);
    EXPECT_EQ(cellOf(r0, 1, 1)[1].toString(), QStringLiteral("a"));
    EXPECT_EQ(cellOf(r0, 2, 2)[1].toString(), QStringLiteral("e"));
    EXPECT_EQ(cellOf(r0, 3, 2)[1].toDouble(), 12.5);
    EXPECT_EQ(cellOf(r0, 4, 1)[1].toString(), QStringLiteral("Ștefan Țurcanu"));
    EXPECT_EQ(cellOf(r0, 5, 1)[1].toString(), QStringLiteral("d"));  // the original row 2
    EXPECT_EQ(cellOf(r0, 7, 4)[1].toString(), QStringLiteral("j"));  // was row 4
    EXPECT_EQ(cellOf(r0, 8, 4)[0].toInt(), 6);  // emptied: a blank that keeps its format
    EXPECT_EQ(cellOf(rs[1].toObject(), 1, 1)[1].toString(), QStringLiteral("nou"));

    auto formate = Workbook::open(fixturePath(QStringLiteral("Formate.xls")), &error);
    ASSERT_TRUE(formate) << error.toStdString();
    formate->setActiveSheet(1);
    // Two copies of row 1 push the merged range from rows 3 to 5 down to rows 5 to 7, while its
    // columns 3 to 5 stay.
    ASSERT_TRUE(formate->insertRowCopies(1, 2, &error)) << error.toStdString();
    const QString formateOut = m_dir.filePath(QStringLiteral("Formate.xls"));
    ASSERT_TRUE(formate->save(formateOut, &error)) << error.toStdString();
    const QJsonObject f1 = inspect(QStringLiteral("read_xls.py"), formateOut).value(QStringLiteral("sheets")).toArray()[1].toObject();
    EXPECT_EQ(f1.value(QStringLiteral("merged")).toArray(), QJsonArray({QJsonArray({5, 3, 7, 5})}));
    // The text belongs to the top left cell of the merged range, so it has to move along with it.
    EXPECT_EQ(cellOf(f1, 5, 3)[1].toString(), QStringLiteral("MERGED CELLS"));
    // Row 1 and its two copies carry the same number.
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(cellOf(f1, r, 1)[1].toDouble(), -100.0) << r;
}

// Inserts rows on one sheet and checks a formula on another that refers to it, in xlrd's view of
// the saved file.
TEST_F(XlsInteropTest, FormulasOnOtherSheetsFollowInsertedRows)
{
    // profiles.xls: PROFILELEVELS holds formulas such as E10+B10*(TRAVERSALCHAINAGE!I10:I10-...)
    QString error;
    const QString source = fixturePath(QStringLiteral("profiles.xls"));
    const QJsonObject before = inspect(QStringLiteral("read_xls.py"), source);
    auto book = Workbook::open(source, &error);
    ASSERT_TRUE(book) << error.toStdString();
    // Starting at -1 lets the assertions after the loop catch a missing sheet before the value is
    // used as an index.
    int traversal = -1, levels = -1;
    for (int i = 0; i < book->sheetCount(); ++i) {
        if (book->sheetName(i) == QStringLiteral("TRAVERSALCHAINAGE"))
            traversal = i;
        if (book->sheetName(i) == QStringLiteral("PROFILELEVELS"))
            levels = i;
    }
    ASSERT_GE(traversal, 0);
    ASSERT_GE(levels, 0);
    book->setActiveSheet(levels);
    // Our text writes a one-cell reference as I10, while xlrd spells the same reference I10:I10,
    // hence the different form expected after saving.
    EXPECT_EQ(book->cell(10, 10).formulaText(),
              QStringLiteral("E10+B10*(TRAVERSALCHAINAGE!I10-TRAVERSALCHAINAGE!D10)"));
    book->setActiveSheet(traversal);
    // Row 5 gets two copies, so rows from 6 on move down by 2 and references to row 10 of this
    // sheet must become row 12.
    ASSERT_TRUE(book->insertRowCopies(5, 2, &error)) << error.toStdString();
    const QString out = m_dir.filePath(QStringLiteral("profiles.xls"));
    ASSERT_TRUE(book->save(out, &error)) << error.toStdString();
    const QJsonObject after = inspect(QStringLiteral("read_xls.py"), out);
    const QJsonObject lb = before.value(QStringLiteral("sheets")).toArray()[levels].toObject();
    const QJsonObject la = after.value(QStringLiteral("sheets")).toArray()[levels].toObject();
    // E10 and B10 have no sheet name and mean the formula's own sheet, where nothing was inserted,
    // so they stay.
    EXPECT_EQ(formulaOf(la, 10, 10), QStringLiteral("E10+B10*(TRAVERSALCHAINAGE!I12:I12-TRAVERSALCHAINAGE!D12:D12)"));
    EXPECT_EQ(la.value(QStringLiteral("cells")), lb.value(QStringLiteral("cells")));  // cached values kept
    const QJsonObject tb = before.value(QStringLiteral("sheets")).toArray()[traversal].toObject();
    const QJsonObject ta = after.value(QStringLiteral("sheets")).toArray()[traversal].toObject();
    EXPECT_EQ(ta.value(QStringLiteral("rows")).toInt(), tb.value(QStringLiteral("rows")).toInt() + 2);
    // Whole cell arrays are compared, so the copies must match row 5 in type, value and format.
    // Old row 6 follows them as row 8.
    EXPECT_EQ(cellOf(ta, 5, 1), cellOf(tb, 5, 1));
    EXPECT_EQ(cellOf(ta, 6, 1), cellOf(tb, 5, 1));
    EXPECT_EQ(cellOf(ta, 7, 1), cellOf(tb, 5, 1));
    EXPECT_EQ(cellOf(ta, 8, 1), cellOf(tb, 6, 1));
}

}  // namespace
