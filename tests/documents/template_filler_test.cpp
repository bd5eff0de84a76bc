// The template filler on the payment statement template and on small sheets built here: the
// "#DBF" row multiplied by a query, placeholders replaced, the result read back by xlrd.

#include "documents/template_filler.h"

#include <QProcess>
#include <QStandardPaths>

#include "core/dbf/sql_database.h"
#include "documents_test_support.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace vatrix;
using namespace vatrix::documents::test;
using sheet::CellValue;

namespace {

// Lets a test prove that a file was not changed by comparing its contents before and after. A file
// that cannot be opened gives an empty array.
QByteArray digest(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1) : QByteArray();
}

// Each test gets a fresh temporary folder with the statement template in it and an empty table r.
// Tests add records, open a template with the filler, run a query through FillRows() and look at
// the sheet either in memory or after saving.
class TemplateFillerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        writeStatTemplate(stat);
        // Dates are stored as ISO text and the order number as text too, so the tests can tell
        // that the filler turns the first into a day number and leaves the second alone.
        db.exec(QStringLiteral("CREATE TABLE r(TITULAR TEXT, CNP TEXT, NRDISP TEXT, DATADISP TEXT, ADRESA TEXT, "
                               "CUANTUM REAL, NR_LUNI INTEGER, SUMAL REAL, SUMAG REAL, SUMAT REAL, SUMAE REAL)"));
    }
    // aid, wood and gas go to CUANTUM, SUMAL and SUMAG. The months are always 5 and the last two
    // supplements always 0. A null QVariant as date makes a record without one.
    void addRecord(const QString &name, const QVariant &date, double aid, double wood, double gas)
    {
        db.exec(QStringLiteral("INSERT INTO r VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                {name, QStringLiteral("1800101000011"), QStringLiteral("7/"), date, QStringLiteral("STR. MARE 1"), aid, 5,
                 wood, gas, 0.0, 0.0});
    }
    // Must stay declared before stat and temp: members are initialised in the order of
    // declaration, and both paths are taken from this folder.
    QTemporaryDir dir;
    QString stat = dir.filePath(QStringLiteral("Stat.xls"));
    QString temp = dir.filePath(QStringLiteral("Temp"));
    dbf::Database db;
};

TEST_F(TemplateFillerTest, ThreeRecordsGrowTheRowAndTheTotalsBelow)
{
    // Added out of order, so the names show that the rows follow the query: ALBU in row 11, BRAN
    // in row 12, CRISAN in row 13.
    addRecord(QStringLiteral("CRISAN ION"), QStringLiteral("2026-11-20"), 120.5, 0, 30);
    addRecord(QStringLiteral("ALBU ANA"), QVariant(), 0, 16, 0);
    addRecord(QStringLiteral("BRAN VASILE"), QStringLiteral("2026-11-21"), 80, 0, 0);
    const QByteArray templateBefore = digest(stat);

    TExpXLSOLE filler(temp);
    ASSERT_TRUE(filler.OpenTemplate(stat)) << filler.errorString().toStdString();
    dbf::Query query(db, QStringLiteral("SELECT * FROM r ORDER BY TITULAR"));
    EXPECT_EQ(filler.FillRows(query), 3);
    // The reference is good only until SaveAndClose(), after which workbook() is null.
    sheet::Workbook &book = *filler.workbook();
    // the engine's own reading of the moved totals
    EXPECT_EQ(book.cell(14, 6).textValue(), QStringLiteral("TOTAL GENERAL"));
    // The template row is row 11 and the totals stand in row 12 with SUM(I10:I11). Three records
    // insert two rows, so the totals move to row 14 and their range stretches to I13.
    EXPECT_EQ(book.cell(14, 9).formulaText(), QStringLiteral("SUM(I10:I13)"));
    // The sum inside a copied row must point at that row and not at the template's row 11.
    EXPECT_EQ(book.cell(13, 13).formulaText(), QStringLiteral("SUM(I13:L13)"));
    EXPECT_TRUE(book.cell(11, 15).isEmpty());  // the marker is gone
    ASSERT_TRUE(filler.SaveAndClose(false)) << filler.errorString().toStdString();
    EXPECT_FALSE(filler.workbook());

    // The path of the saved file can still be asked for after the workbook is closed.
    const QString saved = filler.WorkFile();
    EXPECT_TRUE(QFileInfo(saved).fileName().startsWith(QStringLiteral("XLSTmp")));
    EXPECT_TRUE(saved.endsWith(QStringLiteral(".xls")));
    EXPECT_EQ(digest(stat), templateBefore);  // never written over the template

    // Read back by a separate program, so a mistake shared by the engine's own writing and reading
    // does not go unnoticed.
    const QJsonObject s = sheetOf(inspect(QStringLiteral("read_xls.py"), saved), 0);
    const char *names[] = {"ALBU ANA", "BRAN VASILE", "CRISAN ION"};
    for (int k = 0; k < 3; ++k) {
        // Element 1 of a cell is its value. The running number starts at 1 in the first filled
        // row.
        EXPECT_EQ(cellOf(s, 11 + k, 1)[1].toDouble(), k + 1.0);
        EXPECT_EQ(cellOf(s, 11 + k, 2)[1].toString(), QString::fromLatin1(names[k]));
        EXPECT_EQ(cellOf(s, 11 + k, 4)[1].toString(), QStringLiteral("7/"));  // text stays text
        EXPECT_EQ(cellOf(s, 11 + k, 8)[1].toDouble(), 5.0);
        EXPECT_EQ(formulaOf(s, 11 + k, 13), QStringLiteral("SUM(I%1:L%1)").arg(11 + k));
    }
    EXPECT_EQ(cellOf(s, 13, 5)[1].toDouble(), 46346.0);  // 20.11.2026 as a day number
    EXPECT_EQ(cellOf(s, 12, 5)[1].toDouble(), 46347.0);
    EXPECT_TRUE(isBlank(s, 11, 5));                      // no date: as a 0, the empty ZeroValue
    EXPECT_EQ(cellOf(s, 13, 7)[1].toDouble(), 120.5);
    EXPECT_TRUE(isBlank(s, 11, 7));  // an aid of 0 prints empty
    // CRISAN has no wood supplement, and ALBU below has 16: a zero prints empty in the supplement
    // columns as well.
    EXPECT_TRUE(isBlank(s, 13, 9));
    EXPECT_EQ(cellOf(s, 11, 9)[1].toDouble(), 16.0);
    EXPECT_EQ(formulaOf(s, 14, 9), QStringLiteral("SUM(I10:I13)"));
    EXPECT_EQ(formulaOf(s, 14, 13), QStringLiteral("SUM(M10:M13)"));
    // In the template this mark is in row 15; two inserted rows bring it to 17.
    EXPECT_EQ(cellOf(s, 17, 5)[1].toString(), QStringLiteral("#P1"));  // the signature block moved too
}

// With no records the template row is not removed. It stays as one blank row, so the totals keep
// their place in row 12 and the range I10:I11.
TEST_F(TemplateFillerTest, EmptyQueryClearsTheTemplateRowAndKeepsTheTotals)
{
    TExpXLSOLE filler(temp);
    ASSERT_TRUE(filler.OpenTemplate(stat));
    dbf::Query query(db, QStringLiteral("SELECT * FROM r"));
    EXPECT_EQ(filler.FillRows(query), 0);
    sheet::Workbook &book = *filler.workbook();
    // Goes through every column, so leftover placeholders, the row's own sum and the marker would
    // all be noticed.
    for (int c = 1; c <= book.lastColumn(); ++c)
        EXPECT_TRUE(book.cell(11, c).isEmpty()) << c;
    EXPECT_EQ(book.cell(12, 9).formulaText(), QStringLiteral("SUM(I10:I11)"));
    EXPECT_EQ(book.cell(15, 5).textValue(), QStringLiteral("#P1"));
}

// A long query: the sheet comes out as one insertion of every copy followed by the values would
// make it: cells, formats, formulas, totals and merged ranges.
TEST_F(TemplateFillerTest, ManyRecordsComeOutAsOneInsertionWouldMakeThem)
{
    // One record needs no inserted row at all, the other count needs 4096.
    const int counts[] = {1, 4097};
    // Kept outside the loop because the table keeps its records: the second round adds only those
    // still missing, from 1 to 4096.
    int added = 0;
    for (const int count : counts) {
        db.exec(QStringLiteral("BEGIN"));
        // Names are padded to five digits, so sorting by TITULAR gives the order of insertion. The
        // other fields vary to mix blanks with values: record 3 has no date, an aid of 103 and 16
        // for wood, while record 4 has a date, 104 and 0.
        for (; added < count; ++added)
            addRecord(QStringLiteral("P%1").arg(added, 5, 10, QChar(u'0')),
                      added % 3 ? QVariant(QStringLiteral("2026-11-20")) : QVariant(), 100 + added % 7, added % 2 * 16, 30);
        db.exec(QStringLiteral("COMMIT"));

        TExpXLSOLE filler(temp);
        ASSERT_TRUE(filler.OpenTemplate(stat));
        dbf::Query query(db, QStringLiteral("SELECT * FROM r ORDER BY TITULAR"));
        ASSERT_EQ(filler.FillRows(query), count);
        const sheet::Workbook &filled = *filler.workbook();

        // The same by hand: every copy at once, then the values where the filler puts them.
        TExpXLSOLE expected(temp);
        ASSERT_TRUE(expected.OpenTemplate(stat));
        sheet::Workbook &book = *expected.workbook();
        // Cleared before anything else: the copies would otherwise repeat the marker, and as it
        // starts with # the loop below would take its column for a placeholder.
        ASSERT_TRUE(book.setCell(11, 15, CellValue()));  // the marker, which the filler clears
        QList<int> columns;
        // The columns have to be found before the values are written, because those overwrite the
        // placeholders they are recognised by.
        for (int c = 1; c <= book.lastColumn(); ++c)
            if (book.cell(11, c).textValue().startsWith(u'#') || book.cell(11, c).textValue() == QStringLiteral("%NRCRT"))
                columns.append(c);
        // The template row itself serves the first record, hence count - 1 copies; for one record
        // that is 0, which must succeed too.
        ASSERT_TRUE(expected.InsertRowCopies(11, count - 1));
        for (int k = 0; k < count; ++k)
            for (int c : columns)
                book.setCell(11 + k, c, filled.cell(11 + k, c));

        // The sizes must agree first, because the loops below run only to the limits of the sheet
        // made by hand.
        ASSERT_EQ(filled.lastRow(), book.lastRow());
        ASSERT_EQ(filled.lastColumn(), book.lastColumn());
        int differences = 0;
        for (int r = 1; r <= book.lastRow(); ++r)
            for (int c = 1; c <= book.lastColumn(); ++c)
                if (!(filled.cell(r, c) == book.cell(r, c)) || filled.cellFormat(r, c) != book.cellFormat(r, c)) {
                    // Counts each difference as it is compared. The check for 0 after the loops
                    // makes even a single one fail the test.
                    EXPECT_LT(++differences, 5) << count << " records, cell " << r << "," << c << ": "
                                                << filled.cellText(r, c).toStdString();
                }
        EXPECT_EQ(differences, 0) << count << " records";
        EXPECT_EQ(filled.mergedRanges(), book.mergedRanges()) << count << " records";
        // and the values are the records, in order
        EXPECT_EQ(filled.cell(11, 2).textValue(), QStringLiteral("P00000"));
        // The last record is in row 11 + count - 1. For 4097 records that is row 4107, and the
        // totals in row 4108 sum I10:I4107.
        EXPECT_EQ(filled.cell(10 + count, 1).numberValue(), double(count));
        EXPECT_EQ(filled.cell(10 + count, 2).textValue(), QStringLiteral("P%1").arg(count - 1, 5, 10, QChar(u'0')));
        EXPECT_EQ(filled.cell(11 + count, 9).formulaText(), QStringLiteral("SUM(I10:I%1)").arg(10 + count));
    }
}

TEST_F(TemplateFillerTest, ZeroValueIsEmptyAfterOpeningAndCanBeTheNumberZero)
{
    addRecord(QStringLiteral("ALBU ANA"), QStringLiteral("2026-11-20"), 0, 16, 0);
    // Only two fields are given, so the amount is NULL, unlike the stored 0 of the record above.
    // Sorted by name, the two take rows 12 and 11.
    db.exec(QStringLiteral("INSERT INTO r (TITULAR, CUANTUM) VALUES ('POP ION', NULL)"));
    TExpXLSOLE filler(temp);
    // The order of the rounds matters: the first sets ZeroValue to the number 0, and the second
    // opens the template with the same filler to show that the setting does not carry over.
    for (bool zero : {true, false}) {
        ASSERT_TRUE(filler.OpenTemplate(stat));
        EXPECT_TRUE(filler.ZeroValue.isEmpty());  // reset by every opening
        if (zero)
            filler.ZeroValue = CellValue::number(0);
        dbf::Query query(db, QStringLiteral("SELECT * FROM r ORDER BY TITULAR"));
        ASSERT_EQ(filler.FillRows(query), 2);
        const sheet::Workbook &book = *filler.workbook();
        for (int row : {11, 12}) {  // an amount of 0 and a blank (NULL) amount alike
            const CellValue aid = book.cell(row, 7);
            EXPECT_EQ(aid, zero ? CellValue::number(0) : CellValue()) << row;
        }
        // An amount other than 0 is not touched by ZeroValue.
        EXPECT_EQ(book.cell(11, 9), CellValue::number(16));
    }
}

// The sheet has placeholders but no #DBF marker, so FillRows() does not know which row to
// multiply. It answers 0 although the table has a record; -1 is its answer when no workbook is
// open.
TEST_F(TemplateFillerTest, SheetWithoutMarkerIsLeftAsItWas)
{
    auto book = sheet::Workbook::createXls();
    book->addSheet(QStringLiteral("Foaie"));
    book->setCell(1, 1, CellValue::text(QStringLiteral("#LUNA")));
    book->setCell(3, 1, CellValue::text(QStringLiteral("%NRCRT")));
    book->setCell(3, 2, CellValue::text(QStringLiteral("#TITULAR")));
    book->setCell(4, 2, CellValue::number(7));
    ASSERT_TRUE(book->setFormula(5, 2, QStringLiteral("SUM(B3:B4)")));
    const QString path = dir.filePath(QStringLiteral("fara.xls"));
    ASSERT_TRUE(book->save(path));
    addRecord(QStringLiteral("ALBU ANA"), QVariant(), 1, 1, 1);

    TExpXLSOLE filler(temp);
    ASSERT_TRUE(filler.OpenTemplate(path));
    filler.ReplaceText(QStringLiteral("#LUNA"), QStringLiteral("noiembrie 2026"));
    dbf::Query query(db, QStringLiteral("SELECT * FROM r"));
    EXPECT_EQ(filler.FillRows(query), 0);
    const sheet::Workbook &filled = *filler.workbook();
    EXPECT_EQ(filled.lastRow(), 5);
    EXPECT_EQ(filled.cell(1, 1), CellValue::text(QStringLiteral("noiembrie 2026")));
    // Starts at row 2, since ReplaceText() has changed row 1. The sheet in memory was not touched
    // after saving and serves as the original.
    for (int r = 2; r <= 5; ++r)
        for (int c = 1; c <= 2; ++c)
            EXPECT_EQ(filled.cell(r, c), book->cell(r, c)) << r << "," << c;
}

TEST_F(TemplateFillerTest, ReplaceTextKeepsTypesAndEndsOnSelfReferringValues)
{
    auto book = sheet::Workbook::createXls();
    book->addSheet(QStringLiteral("Foaie"));
    // A cell that holds just the placeholder, whatever its case or outer spaces, takes the value
    // with its type. Inside a longer text the value is put in as text at every occurrence, even
    // within a word: #LUNARE becomes 11.5RE.
    const QStringList texts = {QStringLiteral("#LUNA"), QStringLiteral("  #luna "), QStringLiteral("x #LUNA y"),
                               QStringLiteral("#Luna si #LUNA"), QStringLiteral("#LUNARE"), QStringLiteral("fara")};
    for (int r = 0; r < texts.size(); ++r)
        book->setCell(r + 1, 1, CellValue::text(texts[r]));
    // A formula must come through the replacements unchanged.
    ASSERT_TRUE(book->setFormula(7, 1, QStringLiteral("A8+1")));
    const QString path = dir.filePath(QStringLiteral("luna.xls"));
    ASSERT_TRUE(book->save(path));

    struct Case {
        CellValue value;
        QList<CellValue> expected;  // A1..A6
    };
    const Case cases[] = {
        {CellValue::number(11.5),
         {CellValue::number(11.5), CellValue::number(11.5), CellValue::text("x 11.5 y"), CellValue::text("11.5 si 11.5"),
          CellValue::text("11.5RE"), CellValue::text("fara")}},
        // a value holding its own placeholder: replaced once, not forever
        {CellValue::text("#LUNA #luna"),
         {CellValue::text("#LUNA #luna"), CellValue::text("#LUNA #luna"), CellValue::text("x #LUNA #luna y"),
          CellValue::text("#LUNA #luna si #LUNA #luna"), CellValue::text("#LUNA #lunaRE"), CellValue::text("fara")}},
    };
    TExpXLSOLE filler(temp);
    for (const Case &c : cases) {
        // Opened again for each case, because the first one has already replaced the placeholders
        // in memory.
        ASSERT_TRUE(filler.OpenTemplate(path));
        filler.ReplaceText(QStringLiteral("#LUNA"), c.value);
        filler.ReplaceText(QString(), CellValue::text("gol"));  // an empty placeholder matches nothing
        for (int r = 0; r < c.expected.size(); ++r)
            EXPECT_EQ(filler.workbook()->cell(r + 1, 1), c.expected[r]) << r + 1;
        EXPECT_EQ(filler.workbook()->cell(7, 1).formulaText(), QStringLiteral("A8+1"));
    }
}

// After a failed opening the filler stays closed, and each later call reports failure in its own
// way: false from SetCell() and SaveAndClose(), -1 from FillRows().
TEST_F(TemplateFillerTest, MissingTemplateIsRefusedAndNothingIsWritten)
{
    TExpXLSOLE filler(temp);
    EXPECT_FALSE(filler.OpenTemplate(dir.filePath(QStringLiteral("lipsa.xls"))));
    EXPECT_FALSE(filler.isOpen());
    EXPECT_FALSE(filler.SetCell(1, 1, CellValue::number(1)));
    dbf::Query query(db, QStringLiteral("SELECT * FROM r"));
    EXPECT_EQ(filler.FillRows(query), -1);
    EXPECT_FALSE(filler.SaveAndClose(false));
    EXPECT_EQ(filler.errorString(), QStringLiteral("There is no open file"));

    // A file that exists but is no workbook must be refused as well, with a reason in
    // errorString().
    QFile damaged(dir.filePath(QStringLiteral("stricat.xls")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a workbook");
    damaged.close();
    EXPECT_FALSE(filler.OpenTemplate(damaged.fileName()));
    EXPECT_FALSE(filler.errorString().isEmpty());
}

// SelectSheet() counts from 1 and activeSheet() from 0, so sheet 3 is read back as 2. The template
// has three sheets; 4 and 0 lie just outside and leave the choice as it was.
TEST_F(TemplateFillerTest, SelectSheetIgnoresSheetsThatDoNotExist)
{
    TExpXLSOLE filler(temp);
    ASSERT_TRUE(filler.OpenTemplate(stat));
    filler.SelectSheet(3);
    EXPECT_EQ(filler.workbook()->activeSheet(), 2);
    filler.SelectSheet(4);
    filler.SelectSheet(0);
    EXPECT_EQ(filler.workbook()->activeSheet(), 2);
}

}  // namespace

namespace {

// The templates of the later documents compute dates and numbers from texts with these functions.
TEST_F(TemplateFillerTest, TemplateFormulasWithDateAndTextFunctionsReadBack)
{
    auto book = sheet::Workbook::createXls();
    book->addSheet(QStringLiteral("Foaie"));
    book->setCell(1, 1, CellValue::text(QStringLiteral("1800101000011")));
    // Only the text of the formulas is compared, not their results, so TODAY() does not make the
    // test depend on the day.
    const QStringList formulas = {QStringLiteral("VALUE(MID(A1,2,2))"), QStringLiteral("INT(A2/2)"),
                                  QStringLiteral("DATE(2026,11,20)-TODAY()")};
    for (int i = 0; i < formulas.size(); ++i) {
        QString error;
        ASSERT_TRUE(book->setFormula(i + 2, 2, formulas[i], &error)) << error.toStdString();
    }
    const QString path = dir.filePath(QStringLiteral("functii.xls"));
    ASSERT_TRUE(book->save(path));
    const QJsonObject s = sheetOf(inspect(QStringLiteral("read_xls.py"), path), 0);
    // The reader writes whole-number constants with a decimal, so the 2 that was set comes back as
    // 2.0.
    EXPECT_EQ(formulaOf(s, 2, 2), QStringLiteral("VALUE(MID(A1,2.0,2.0))"));
    EXPECT_EQ(formulaOf(s, 3, 2), QStringLiteral("INT(A2/2.0)"));
    EXPECT_EQ(formulaOf(s, 4, 2), QStringLiteral("DATE(2026.0,11.0,20.0)-TODAY()"));
}

}  // namespace

// Offices edit the templates in their own office suite: the template saved again by LibreOffice
// must still fill. Runs where LibreOffice is installed.
TEST_F(TemplateFillerTest, TemplateSavedByLibreOfficeStillFills)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const QString out = dir.filePath(QStringLiteral("lo"));
    QProcess convert;
    // A profile inside the temporary folder keeps this run apart from the user's settings and from
    // a LibreOffice already open. The separate output folder is needed because the result is also
    // called Stat.xls.
    convert.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("lo-profile")),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xls:MS Excel 97"),
                            QStringLiteral("--outdir"), out, stat});
    // Three minutes, as starting with a new profile can take longer than Qt's default wait of 30
    // seconds.
    ASSERT_TRUE(convert.waitForFinished(180'000));
    const QString resaved = out + QStringLiteral("/Stat.xls");
    ASSERT_TRUE(QFileInfo::exists(resaved)) << convert.readAllStandardError().toStdString();

    addRecord(QStringLiteral("CRISAN ION"), QStringLiteral("2026-11-20"), 120.5, 0, 30);
    addRecord(QStringLiteral("ALBU ANA"), QVariant(), 0, 16, 0);
    TExpXLSOLE filler(temp);
    ASSERT_TRUE(filler.OpenTemplate(resaved)) << filler.errorString().toStdString();
    dbf::Query query(db, QStringLiteral("SELECT * FROM r ORDER BY TITULAR"));
    EXPECT_EQ(filler.FillRows(query), 2);
    ASSERT_TRUE(filler.SaveAndClose(false)) << filler.errorString().toStdString();
    const QJsonObject s = sheetOf(inspect(QStringLiteral("read_xls.py"), filler.WorkFile()), 0);
    EXPECT_EQ(cellOf(s, 11, 2)[1].toString(), QStringLiteral("ALBU ANA"));
    EXPECT_EQ(cellOf(s, 12, 2)[1].toString(), QStringLiteral("CRISAN ION"));
    EXPECT_EQ(cellOf(s, 12, 7)[1].toDouble(), 120.5);
    // Two records insert one row, so the totals move from row 12 to 13 and the range grows to I12.
    EXPECT_EQ(formulaOf(s, 13, 9), QStringLiteral("SUM(I10:I12)"));
}
