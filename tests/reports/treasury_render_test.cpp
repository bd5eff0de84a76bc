// The treasury's annexes as LibreOffice prints them: annex 2 with its beneficiaries and totals,
// annex 3 with its table of totals, each on one portrait page; the E.ON workbook opened by it. With VATRIX_RENDER_PICTURES set
// to a folder, pictures of the pages are left there for looking at.

#include "reports/suppliers/eon_report.h"
#include "reports/treasury/treasury_report.h"

#include "../render_to_pdf.h"
#include "../windows/session_fixture.h"
#include "core/dbf/sql_database.h"
#include "core/text/clock.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace vatrix;

TEST(TreasuryRender, AnnexesPrintOnOnePageWithTheirValues)
{
    if (vatrix::testing::officeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    vatrix::testing::SessionFixture f;
    f.office.uatName = QStringLiteral("Sancraiu");
    f.office.fiscalCode = QStringLiteral("4322637");
    f.office.county = QStringLiteral("ALBA");
    f.office.countyCode = QStringLiteral("1");
    f.office.mayor = QStringLiteral("ION PRIMARU");
    const int month = clock::today().year() * 12 + clock::today().month() - 1;
    int key = 0;
    for (const auto &[name, amount] : {std::pair{"POPESCU ION", "1234.50"}, std::pair{"ANTON MARIA", "100.25"}})
        f.store->db().exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN, CNP, LOCALIT, NR_MEMBRI, SUMAL, STATUT) "
                                          "VALUES (?,?,?,?,?,?,?,?)"),
                           {++key, month, QString::fromLatin1(name), QStringLiteral("18001011234%1").arg(key, 2, 10, QChar(u'0')),
                            QStringLiteral("SANCRAIU"), 2, QString::fromLatin1(amount), QStringLiteral("APROBAT")});
    TreasuryChoice choice;
    choice.transferDate = clock::today();
    const QString out = f.root.filePath(QStringLiteral("out"));
    const TreasuryOutcome outcome = writeTreasuryReport(*f.session, month, choice, out);
    ASSERT_TRUE(outcome.ok()) << outcome.error.toStdString();
    const QString folder = QDir(out).filePath(QStringLiteral("Termica_Trezorerie"));
    const QString pictures = qEnvironmentVariable("VATRIX_RENDER_PICTURES");
    const struct {
        const char *file;
        QStringList texts;
    } annexes[] = {
        {kTreasuryAnnex2Name, {QStringLiteral("ANTON MARIA"), QStringLiteral("POPESCU ION"), QStringLiteral("1334.75"), QStringLiteral("TOTAL"),
                               QStringLiteral("ION PRIMARU")}},
        {kTreasuryAnnex3Name, {QStringLiteral("Anexa nr.3"), QStringLiteral("1335"), QStringLiteral("TOTAL"), QStringLiteral("ION PRIMARU")}},
    };
    for (const auto &annex : annexes) {
        QString error;
        const QString pdf = vatrix::testing::renderToPdf(QDir(folder).filePath(QLatin1String(annex.file)), f.root.path(), &error);
        ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();
        const vatrix::testing::PdfPages pages = vatrix::testing::readPdf(pdf);
        ASSERT_EQ(pages.count(), 1) << annex.file;
        EXPECT_FALSE(pages.pages[0].landscape()) << annex.file;
        for (const QString &text : annex.texts)
            EXPECT_TRUE(pages.pages[0].text.contains(text)) << annex.file << ": " << text.toStdString() << "\n"
                                                            << pages.pages[0].text.toStdString();
        if (!pictures.isEmpty())
            vatrix::testing::picturePdf(pdf, QDir(pictures).filePath(QFileInfo(pdf).completeBaseName()));
    }
}

TEST(EonRender, LibreOfficeOpensTheGasWorkbook)
{
    if (vatrix::testing::officeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    vatrix::testing::SessionFixture f;
    f.office.uatName = QStringLiteral("Sancraiu");
    f.office.fiscalCode = QStringLiteral("4322637");
    f.office.county = QStringLiteral("MURES");
    const int month = clock::today().year() * 12 + clock::today().month() - 1;
    f.settings->WriteSetting(QStringLiteral("CODURIP"), QStringLiteral("SANCRAIU"), QStringLiteral("547525"));
    f.store->db().exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN, CNP, LOCALIT, STATUT, FURNG, SUMAG, TITG) "
                                      "VALUES (1, ?, 'POPESCU ION', '1800101123456', 'SANCRAIU', 'APROBAT', 'EON', 60, 'POPESCU ION')"),
                       {month});
    const QString out = f.root.filePath(QStringLiteral("out"));
    const EonOutcome outcome = writeEonReport(*f.session, month, QStringLiteral("EON"), out);
    ASSERT_TRUE(outcome.ok()) << outcome.error.toStdString();
    QString error;
    const QString pdf = vatrix::testing::renderToPdf(QDir(out).filePath(QStringLiteral("EON_TERMICA_RAPORT/Suplimente_Gaz.xlsx")),
                                                     f.root.path(), &error);
    ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();
    const vatrix::testing::PdfPages pages = vatrix::testing::readPdf(pdf);
    ASSERT_GE(pages.count(), 1);
    QString text;
    for (const auto &page : pages.pages)
        text += page.text;
    for (const char *value : {"Primarie", "POPESCU", "1800101123456", "547525"})
        EXPECT_TRUE(text.contains(QLatin1String(value))) << value << "\n" << text.toStdString();
}
