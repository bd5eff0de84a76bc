// The default payment statement template, built in both formats, filled as the template filler
// fills it (three records) and read back by xlrd and openpyxl.

#include "reports/payment_statement/payment_statement_template.h"
#include "sheet_test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>

using namespace vatrix::sheet;
using vatrix::sheet::test::inspect;

namespace {

// When LibreOffice is installed, it opens the file and recalculates the grown total: 100+200+300.
void checkInLibreOffice(const QString &file, const QString &dir)
{
    // findExecutable searches PATH and returns an empty string when nothing matches, so this check
    // is skipped there rather than failed.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return;  // optional: the independent Python readers already checked the file
    QProcess p;
    // The profile lives in the test's temporary folder, so the conversion neither touches the
    // user's own profile nor hands the job to an instance already running on it.
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir + QStringLiteral("/lo-profile"),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("csv"),
                      QStringLiteral("--outdir"), dir + QStringLiteral("/csv"), file});
    // The limit is three minutes. The wait also returns false when the process could not be
    // started.
    ASSERT_TRUE(p.waitForFinished(180000));
    // The converter names its output after the input's base name: Stat.xls and Stat.xlsx both give
    // csv/Stat.csv.
    QFile csv(dir + QStringLiteral("/csv/") + QFileInfo(file).completeBaseName() + QStringLiteral(".csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << csv.fileName().toStdString();
    const QList<QByteArray> lines = csv.readAll().split('\n');
    // Lines count from 0, so lines[13] is sheet row 14, the total row after two insertions. The
    // size check must come first, because indexing past the list is not allowed.
    ASSERT_GT(lines.size(), 14);
    // Field 8 is column I, the ninth. value() gives an empty array for a short line, which fails
    // the comparison instead of reading out of range.
    EXPECT_EQ(lines[13].split(',').value(8), QByteArray("600")) << lines[13].toStdString();
    EXPECT_EQ(lines[13].split(',').value(5), QByteArray("TOTAL GENERAL"));
}

}  // namespace

TEST(PaymentStatementTemplateTest, ThreeRecordsGrowTheTotals)
{
    QTemporaryDir dir;
    for (bool xlsx : {false, true}) {
        auto book = xlsx ? Workbook::createXlsx() : Workbook::createXls();
        QString error;
        ASSERT_TRUE(buildPaymentStatementTemplate(*book, &error)) << error.toStdString();
        ASSERT_EQ(book->sheetCount(), 3);
        EXPECT_EQ(book->sheetName(2), QStringLiteral("Suplimente"));
        book->setActiveSheet(0);
        EXPECT_EQ(book->cellText(11, 15), QStringLiteral("#DBF"));
        // The range starts one row above template row 11, so it spans the place where copies go in
        // and can grow.
        EXPECT_EQ(book->cell(12, 13).formulaText(), QStringLiteral("SUM(M10:M11)"));
        // the filler: three records give rows 11 to 13, the totals move to row 14
        ASSERT_TRUE(book->insertRowCopies(11, 2, &error)) << error.toStdString();
        for (int k = 0; k < 3; ++k) {
            book->setCell(11 + k, 1, CellValue::number(k + 1));
            book->setCell(11 + k, 9, CellValue::number(100 * (k + 1)));
        }
        const QString file = dir.filePath(xlsx ? QStringLiteral("Stat.xlsx") : QStringLiteral("Stat.xls"));
        ASSERT_TRUE(book->save(file, &error)) << error.toStdString();
        const QJsonObject info = inspect(xlsx ? QStringLiteral("read_xlsx.py") : QStringLiteral("read_xls.py"), file);
        const QJsonObject s = info.value(QStringLiteral("sheets")).toArray()[0].toObject();
        // The readers shape cells differently: an array carries the value at index 1, anything
        // else is the value itself.
        auto value = [&](int row, int column) {
            const QJsonValue v = s.value(QStringLiteral("cells")).toObject().value(QStringLiteral("%1,%2").arg(row).arg(column));
            return v.isArray() ? v.toArray()[1] : v;
        };
        EXPECT_EQ(value(4, 1).toString(), QStringLiteral("SITUATIE PLATI"));
        EXPECT_EQ(value(13, 1).toDouble(), 3.0);
        EXPECT_EQ(value(14, 6).toString(), QStringLiteral("TOTAL GENERAL"));
        EXPECT_EQ(value(18, 5).toString(), QStringLiteral("#PRIMAR"));
        // The xlsx reader gives the formula as the cell's value with its equals sign; the xls
        // reader lists formulas apart, without one.
        const QString total = xlsx ? value(14, 9).toString()
                                   : s.value(QStringLiteral("formulas")).toObject().value(QStringLiteral("14,9")).toString();
        EXPECT_EQ(total, xlsx ? QStringLiteral("=SUM(I10:I13)") : QStringLiteral("SUM(I10:I13)"));
        checkInLibreOffice(file, dir.path());
    }
}
