// The print setup the workbook engine writes, read back by independent readers (xlrd's names for
// .xls, openpyxl for .xlsx) and by the engine itself after a save and a new open.

#include "reports/list_exports/grid_export_excel.h"
#include "reports/payment_statement/payment_statement_template.h"
#include "documents/sheet/row_fit.h"
#include "documents/sheet/workbook.h"

#include "core/dbf/sql_database.h"
#include "core/query_model.h"
#include "documents_test_support.h"

#include <QTemporaryDir>

using namespace vatrix;
using namespace vatrix::documents::test;
using sheet::PageSetup;
using sheet::Workbook;

// Builds the statement template in both file formats and checks the setup twice: by the engine
// after opening the saved file, and by an independent reader, so an error made alike in writing
// and reading still shows.
TEST(PrintSetup, StatementTemplatePrintsLandscapeOnePageWideWithRepeatedTitles)
{
    QTemporaryDir dir;
    for (const bool xlsx : {false, true}) {
        auto book = xlsx ? Workbook::createXlsx() : Workbook::createXls();
        QString error;
        ASSERT_TRUE(sheet::buildPaymentStatementTemplate(*book, &error)) << error.toStdString();
        const QString path = dir.filePath(xlsx ? QStringLiteral("Stat.xlsx") : QStringLiteral("Stat.xls"));
        ASSERT_TRUE(book->save(path, &error)) << error.toStdString();

        // the engine reads back what it wrote, sheet by sheet
        auto again = Workbook::open(path, &error);
        ASSERT_TRUE(again) << error.toStdString();
        for (int s = 0; s < 3; ++s) {
            // The page setup is read from the active sheet, so the sheet has to be selected first.
            // Sheets count from 0.
            again->setActiveSheet(s);
            // The two arguments are the first and last row repeated on each printed page. The
            // whole setup is compared, so a single field lost in the file fails here.
            EXPECT_EQ(again->pageSetup(), sheet::officePageSetup(8, 10)) << xlsx << s;
        }

        const QJsonObject info = inspect(QStringLiteral("read_print_setup.py"), path);
        if (!xlsx) {
            // xlrd: one Print_Titles per sheet, rows 8 to 10 across all columns
            for (int s = 0; s < 3; ++s)
                EXPECT_EQ(info.value(QStringLiteral("printTitles")).toObject().value(QString::number(s)).toArray(),
                          QJsonArray({8, 10, 0, 256}))
                    << s;
            // For .xls the independent reader is asked for the repeated rows alone; the other
            // settings of that format are covered by the engine's own comparison above.
            continue;
        }
        const QJsonArray sheets = info.value(QStringLiteral("sheets")).toArray();
        ASSERT_EQ(sheets.size(), 3);
        for (const auto &value : sheets) {
            const QJsonObject s = value.toObject();
            EXPECT_EQ(s.value(QStringLiteral("orientation")).toString(), QStringLiteral("landscape"));
            // 9 is Excel's code for A4.
            EXPECT_EQ(s.value(QStringLiteral("paperSize")).toInt(), 9);
            EXPECT_TRUE(s.value(QStringLiteral("fitToPage")).toBool());
            EXPECT_EQ(s.value(QStringLiteral("fitToWidth")).toInt(), 1);
            // A height of 0 sets no limit: the sheet is squeezed to one page in width and runs
            // over as many pages as its rows need.
            EXPECT_EQ(s.value(QStringLiteral("fitToHeight")).toInt(), 0);
            EXPECT_EQ(s.value(QStringLiteral("printTitleRows")).toString(), QStringLiteral("$8:$10"));
            // &P and &N are Excel's codes for the page number and the number of pages; they must
            // reach the file as codes, not as finished text.
            EXPECT_EQ(s.value(QStringLiteral("footerCenter")).toString(), QStringLiteral("Pagina &P din &N"));
            EXPECT_TRUE(s.value(QStringLiteral("horizontalCentered")).toBool());
            EXPECT_EQ(s.value(QStringLiteral("margins")).toArray().at(0).toDouble(), 0.4);
        }
    }
}

// Gives one sheet two setups in turn, so that leftovers of the first would show, then tries three
// setups that must be refused, and follows the result through two saves.
TEST(PrintSetup, ReplacingTheSetupKeepsOneOfEachAndRefusesWrongValues)
{
    QTemporaryDir dir;
    for (const bool xlsx : {false, true}) {
        auto book = xlsx ? Workbook::createXlsx() : Workbook::createXls();
        ASSERT_GE(book->addSheet(QStringLiteral("Unu")), 0);
        ASSERT_GE(book->addSheet(QStringLiteral("Doi")), 0);
        // The setup goes to the second sheet alone; the first must still read as the default after
        // the save.
        book->setActiveSheet(1);
        book->setCell(1, 1, sheet::CellValue::text(QStringLiteral("x")));
        // Differs from the next setup in orientation, fit and repeated rows, so that anything of
        // it left behind can be seen.
        PageSetup first = sheet::officePageSetup(2, 3);
        ASSERT_TRUE(book->setPageSetup(first));
        PageSetup second;
        second.paperSize = 8;  // A3, portrait, no fit, no titles, a header
        // Holds a section code, &L, and a plain ampersand, and both have to come back unchanged.
        second.header = QStringLiteral("&LVatrix & co");
        second.printGridLines = true;
        ASSERT_TRUE(book->setPageSetup(second));
        // Each attempt starts again from the valid setup and spoils one thing, so a refusal can
        // have just one cause: here, repeated rows that end before they begin.
        PageSetup wrong = second;
        wrong.repeatFirstRow = 5;
        wrong.repeatLastRow = 4;
        EXPECT_FALSE(book->setPageSetup(wrong));
        wrong = second;
        wrong.marginLeft = -1;
        EXPECT_FALSE(book->setPageSetup(wrong));
        wrong = second;
        // 256 characters, one more than the 255 Excel allows in a footer.
        wrong.footer = QString(256, u'x');
        EXPECT_FALSE(book->setPageSetup(wrong));

        const QString path = dir.filePath(xlsx ? QStringLiteral("b.xlsx") : QStringLiteral("b.xls"));
        QString error;
        ASSERT_TRUE(book->save(path, &error)) << error.toStdString();
        auto again = Workbook::open(path, &error);
        ASSERT_TRUE(again) << error.toStdString();
        again->setActiveSheet(1);
        // The second setup comes back whole, which also shows that the refused ones changed
        // nothing.
        EXPECT_EQ(again->pageSetup(), second) << xlsx;
        again->setActiveSheet(0);
        EXPECT_EQ(again->pageSetup(), PageSetup()) << xlsx;
        // a setup given to a workbook read from a file, then read back once more
        again->setActiveSheet(0);
        ASSERT_TRUE(again->setPageSetup(first));
        // Saves over the very file this workbook was opened from, so the third reading sees the
        // result of an open, a change and a save.
        ASSERT_TRUE(again->save(path, &error)) << error.toStdString();
        auto third = Workbook::open(path, &error);
        ASSERT_TRUE(third) << error.toStdString();
        EXPECT_EQ(third->pageSetup(), first) << xlsx;
        third->setActiveSheet(1);
        // Changing the first sheet must not disturb what was read for the second.
        EXPECT_EQ(third->pageSetup(), second) << xlsx;
        if (!xlsx) {
            const QJsonObject titles = inspect(QStringLiteral("read_print_setup.py"), path).value(QStringLiteral("printTitles")).toObject();
            // The reader gives the first and last row counted from 1, then the columns from 0 up
            // to but not including 256, the full width of an .xls sheet.
            EXPECT_EQ(titles.value(QStringLiteral("0")).toArray(), QJsonArray({2, 3, 0, 256}));
            // The first setup had given this sheet repeated rows. The replacement has none, so
            // their name must be gone and not merely unused.
            EXPECT_FALSE(titles.contains(QStringLiteral("1")));
        } else {
            const QJsonArray sheets = inspect(QStringLiteral("read_print_setup.py"), path).value(QStringLiteral("sheets")).toArray();
            EXPECT_EQ(sheets.at(0).toObject().value(QStringLiteral("printTitleRows")).toString(), QStringLiteral("$2:$3"));
            EXPECT_EQ(sheets.at(1).toObject().value(QStringLiteral("paperSize")).toInt(), 8);
            EXPECT_EQ(sheets.at(1).toObject().value(QStringLiteral("orientation")).toString(), QStringLiteral("portrait"));
            EXPECT_TRUE(sheets.at(1).toObject().value(QStringLiteral("gridLines")).toBool());
        }
    }
}

TEST(PrintSetup, WorkbooksMadeByOtherProgramsTakeTheSetup_Fixtures)
{
    for (const char *name : {"Formate.xls", "profiles.xls", "sample.xlsx"}) {
        const QString fixture = QDir(fixtureFolder()).filePath(QString::fromLatin1(name));
        // The skip leaves the whole test, so one missing fixture also ends the check of those
        // after it in the list.
        if (!QFileInfo::exists(fixture))
            GTEST_SKIP() << "the shared fixtures are not here: " << fixture.toStdString();
        QString error;
        auto book = Workbook::open(fixture, &error);
        ASSERT_TRUE(book) << error.toStdString();
        // No sheet is selected, so the setup goes to the one that is active after opening; the
        // checks below expect it on the first.
        const PageSetup setup = sheet::officePageSetup(1, 2);
        ASSERT_TRUE(book->setPageSetup(setup)) << name;
        // The copy goes to a temporary folder, since the fixtures are shared and must not be
        // overwritten.
        QTemporaryDir dir;
        const bool xlsx = QString::fromLatin1(name).endsWith(QStringLiteral(".xlsx"));
        const QString path = dir.filePath(xlsx ? QStringLiteral("t.xlsx") : QStringLiteral("t.xls"));
        ASSERT_TRUE(book->save(path, &error)) << error.toStdString();
        auto again = Workbook::open(path, &error);
        ASSERT_TRUE(again) << error.toStdString();
        EXPECT_EQ(again->pageSetup(), setup) << name;
        const QJsonObject info = inspect(QStringLiteral("read_print_setup.py"), path);
        if (xlsx) {
            const QJsonObject first = info.value(QStringLiteral("sheets")).toArray().at(0).toObject();
            EXPECT_EQ(first.value(QStringLiteral("printTitleRows")).toString(), QStringLiteral("$1:$2"));
            EXPECT_EQ(first.value(QStringLiteral("orientation")).toString(), QStringLiteral("landscape"));
            EXPECT_EQ(first.value(QStringLiteral("footerCenter")).toString(), QStringLiteral("Pagina &P din &N"));
            continue;
        }
        EXPECT_EQ(info.value(QStringLiteral("printTitles")).toObject().value(QStringLiteral("0")).toArray(),
                  QJsonArray({1, 2, 0, 256}))
            << name;
        // the cells are still what they were
        const QJsonObject before = sheetOf(inspect(QStringLiteral("read_xls.py"), fixture), 0);
        // The cells hold type, value and format index, so a save that renumbered the formats would
        // fail here too. This comparison is made for the .xls fixtures alone.
        const QJsonObject after = sheetOf(inspect(QStringLiteral("read_xls.py"), path), 0);
        EXPECT_EQ(after.value(QStringLiteral("cells")), before.value(QStringLiteral("cells"))) << name;
    }
}

// First checks the line count by itself, then its effect on real rows, where growing depends on
// wrapping, merging and the number of lines.
TEST(RowFit, WrappedTextGrowsItsRowAndNothingElse)
{
    // The width is in Excel's column units, which are based on digits. Capitals are wider, so 8 of
    // them fill a width of 10, and 17 letters without a blank take 8 + 8 + 1, three lines.
    const struct {
        const char *text;
        double width;
        int lines;
    } cases[] = {
        {"", 10, 1},
        {"ABC DEF", 10, 1},                 // 8 capitals fit a width of 10
        {"ABCDE FGHIJ", 10, 2},             // wraps at the blank
        {"ABCDEFGHIJKLMNOPQ", 10, 3},       // one word longer than two lines
        {"SAT VALEA MARE, STR. PRINCIPALA NR. 12, BL. 4, SC. B, AP. 12", 30, 3},
        {"RAND UNU\nRAND DOI", 40, 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sheet::wrappedLines(QString::fromUtf8(c.text), c.width), c.lines) << c.text;

    QTemporaryDir dir;
    auto book = Workbook::createXls();
    ASSERT_EQ(book->addSheet(QStringLiteral("S")), 0);
    sheet::CellFormat wrap;
    wrap.wrap = true;
    // The format is added to the workbook once, and cells then refer to it by the index returned
    // here.
    const int wrapped = book->addFormat(wrap);
    book->setColumnWidth(1, 10);
    book->setColumnWidth(2, 10);
    EXPECT_DOUBLE_EQ(book->columnWidth(1), 10);
    // Two words with their blank make 11 characters, more than the 8 that fit, so each of the
    // three words takes its own line.
    const QString longText = QStringLiteral("ABCDE FGHIJ KLMNO");  // three lines at width 10
    book->setCell(1, 1, sheet::CellValue::text(longText));  // wraps: grows to three lines
    book->setCellFormat(1, 1, wrapped);
    book->setCell(2, 1, sheet::CellValue::text(longText));  // does not wrap: keeps its height
    book->setCell(3, 1, sheet::CellValue::text(longText));  // wraps, but merged with the next row
    book->setCellFormat(3, 1, wrapped);
    // The corners are given as first row, first column, last row, last column. The text has two
    // rows to spread over, so neither should grow for it.
    book->mergeCells({3, 1, 4, 1});
    book->setCell(5, 2, sheet::CellValue::text(QStringLiteral("SCURT")));  // wraps, one line
    book->setCellFormat(5, 2, wrapped);
    EXPECT_TRUE(book->cellWraps(1, 1));
    EXPECT_FALSE(book->cellWraps(2, 1));
    // Comes after the widths, texts, formats and the merge, because the row heights are worked out
    // from all of them.
    sheet::growRowsToFitText(*book, 1, book->lastRow());
    const QString path = dir.filePath(QStringLiteral("r.xls"));
    QString error;
    ASSERT_TRUE(book->save(path, &error)) << error.toStdString();
    const QJsonObject rows = inspect(QStringLiteral("read_print_setup.py"), path)
                                 .value(QStringLiteral("sheets")).toArray().at(0).toObject().value(QStringLiteral("rows")).toObject();
    // Heights are stored in twentieths of a point: 3 x 12.75 = 38.25 points, times 20 is 765.
    EXPECT_EQ(rows.value(QStringLiteral("1")).toArray(), QJsonArray({765, true}));  // 3 x 12.75 points
    // Rows left at the default height do not appear in the reader's list: row 2 does not wrap, row
    // 3 is merged, and row 5 fits on one line.
    for (const char *row : {"2", "3", "5"})
        EXPECT_FALSE(rows.contains(QString::fromLatin1(row))) << row;
}
