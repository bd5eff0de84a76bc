// The filler on workbooks made by Excel and others (the shared fixtures): a replacement, a cell
// and a row copy go in, the saved file opens in xlrd/openpyxl and the rest is unchanged.

#include "documents/template_filler.h"

#include "documents_test_support.h"

#include <QDir>
#include <QTemporaryDir>

using namespace vatrix;
using namespace vatrix::documents::test;
using sheet::CellValue;

namespace {

// The first text cell of the first sheet, whose text the test replaces.
struct Target {
    // Rows and columns are counted from 1, so a row of 0 means that no text cell was found. The
    // search loop and the checks further down test row for that.
    int row = 0, column = 0;
    QString text;
};

TEST(TemplateFillerInterop, EveryFixtureTakesTheFillerOperationsAndReadsBack)
{
    // A missing folder skips the test, while a folder that exists without workbooks fails it, so
    // the loop cannot pass by having nothing to do.
    const QDir folder(fixtureFolder());
    if (!folder.exists())
        GTEST_SKIP() << "the shared fixtures folder " << fixtureFolder().toStdString() << " is absent";
    const QStringList files = folder.entryList({QStringLiteral("*.xls"), QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    QTemporaryDir temp;
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        const bool xlsx = name.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
        const QString script = xlsx ? QStringLiteral("read_xlsx.py") : QStringLiteral("read_xls.py");
        const QString source = folder.filePath(name);
        // The state before is taken from the untouched source by a reader independent of the
        // filler, so an error in how the filler loads a file cannot hide in both pictures.
        const QJsonObject before = sheetOf(inspect(script, source), 0);

        TExpXLSOLE filler(temp.path());
        ASSERT_TRUE(filler.OpenTemplate(source)) << filler.errorString().toStdString();
        sheet::Workbook &book = *filler.workbook();
        Target target;
        // The break leaves the column loop only; the row loop stops through its own test of
        // target.row. The search goes row by row, so B1 is taken before A2.
        for (int r = 1; r <= book.lastRow() && !target.row; ++r)
            for (int c = 1; c <= book.lastColumn(); ++c)
                if (book.cell(r, c).type() == CellValue::Type::Text && !book.cell(r, c).textValue().trimmed().isEmpty()) {
                    target = {r, c, book.cell(r, c).textValue()};
                    break;
                }
        const int lastRow = book.lastRow();
        // With a last row of 10, the marker goes to row 12, its two copies to 13 and 14, and the
        // number to row 15, column 2.
        const int insertAt = lastRow + 2;  // below everything: the original cells keep their places
        ASSERT_TRUE(filler.SetCell(insertAt, 1, CellValue::text(QStringLiteral("#ROW"))));
        ASSERT_TRUE(filler.InsertRowCopies(insertAt, 2)) << filler.errorString().toStdString();
        ASSERT_TRUE(filler.SetCell(insertAt + 3, 2, CellValue::number(1234.5)));
        // Without a text cell target.text is empty and there is nothing to search for, so the
        // replacement is left out here and in the expected values below.
        if (target.row)
            filler.ReplaceText(target.text, QStringLiteral("inlocuit"));
        ASSERT_TRUE(filler.SaveAndClose(false)) << filler.errorString().toStdString();
        EXPECT_EQ(filler.WorkFile().endsWith(xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".xls")), true);

        const QJsonObject after = sheetOf(inspect(script, filler.WorkFile()), 0);
        const QString cellsKey = QStringLiteral("cells");
        const QJsonObject cellsBefore = before.value(cellsKey).toObject();
        const QJsonObject cellsAfter = after.value(cellsKey).toObject();
        auto key = [](int r, int c) { return QStringLiteral("%1,%2").arg(r).arg(c); };
        // xlrd gives [type, value, xf], openpyxl the value itself
        auto textOf = [](const QJsonValue &v) {
            if (v.isArray())
                return v.toArray()[0].toInt() == 1 ? v.toArray()[1].toString() : QString();
            return v.isString() ? v.toString() : QString();
        };
        // Puts the new text into the shape the reader uses. For xlrd the type and the xf index
        // stay as they were, so the comparison also fails when a replacement changes the cell's
        // format.
        auto withText = [](QJsonValue v, const QString &text) {
            if (!v.isArray())
                return QJsonValue(text);
            QJsonArray a = v.toArray();
            a[1] = text;
            return QJsonValue(a);
        };
        // Goes through the cells that existed before, so the added rows do not disturb it. A cell
        // lost in the save gives an undefined value and fails the comparison.
        for (auto it = cellsBefore.begin(); it != cellsBefore.end(); ++it) {
            QJsonValue expected = it.value();
            const QString text = textOf(expected);
            // The filler is expected to match without regard to case, in any cell that contains
            // the text, and to leave strings that begin with = alone.
            if (target.row && !text.startsWith(u'=') && text.contains(target.text, Qt::CaseInsensitive)) {
                // A cell that is the searched text apart from outer blanks becomes the new text
                // alone; otherwise just the matching part changes. For the target "Total", " TOTAL
                // " becomes "inlocuit" and "Total general" becomes "inlocuit general".
                const QString replaced = text.trimmed().compare(target.text, Qt::CaseInsensitive) == 0
                                             ? QStringLiteral("inlocuit")
                                             : QString(text).replace(target.text, QStringLiteral("inlocuit"), Qt::CaseInsensitive);
                expected = withText(expected, replaced);
            }
            EXPECT_EQ(cellsAfter.value(it.key()), expected) << it.key().toStdString();
        }
        // Three rows carry the marker: the one that was set and its two copies.
        for (int k = 0; k < 3; ++k) {
            const QJsonValue v = cellsAfter.value(key(insertAt + k, 1));
            EXPECT_EQ(v.isArray() ? v.toArray()[1].toString() : v.toString(), QStringLiteral("#ROW")) << k;
        }
        const QJsonValue number = cellsAfter.value(key(insertAt + 3, 2));
        EXPECT_EQ(number.isArray() ? number.toArray()[1].toDouble() : number.toDouble(), 1234.5);
    }
}

}  // namespace
