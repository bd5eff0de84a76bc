// The establishment dispositions of a household with the heating aid and the gas supplement and
// of one with the gas supplement only, as LibreOffice prints them. Labelled "render";
// VATRIX_RENDER_PICTURES keeps PNG pictures of the pages.

#include "reports/dispositions/dispositions.h"

#include "dispositions_test_support.h"
#include "render_to_pdf.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

struct RenderedDispositions : DispositionsFixture, ::testing::Test {
    void SetUp() override
    {
        VATRIX_SKIP_WITHOUT_OFFICE();
        add({.key = 1, .name = "MIHAI TERMIC", .number = "12", .cnp = "1790101123456", .percent = "80", .gas = "45.5"});
        add({.key = 2, .name = "ANA GAZ", .number = "13", .withAid = "", .percent = "0", .gas = "45.5"});
        store->db().exec(QStringLiteral("UPDATE Cereri SET TARIF=0, VALMAX=0, TOTAL=0 WHERE NRCRT=2"));
    }
    // The one printed page of disposition `number`, its text on one line.
    QString printed(qint64 number, const QString &picture)
    {
        const DispositionOutcome done = writeSeparateDispositions(
            *store, office, kDocumentMonth, {DispositionKind::Establishment, number, number, QDate(2026, 12, 1)}, data, temp);
        EXPECT_EQ(done.status, DispositionOutcome::Written) << done.message.toStdString();
        QString error;
        const QString pdf = renderToPdf(done.path, QDir(temp).filePath(QStringLiteral("pdf%1").arg(number)), &error);
        EXPECT_FALSE(pdf.isEmpty()) << error.toStdString();
        if (pdf.isEmpty())
            return {};
        if (const QString folder = qEnvironmentVariable("VATRIX_RENDER_PICTURES"); !folder.isEmpty())
            picturePdf(pdf, QDir(folder).filePath(picture), 1, 1);
        const PdfPages pages = readPdf(pdf);
        EXPECT_EQ(pages.count(), 1);  // the disposition with its signatures on one page
        return pages.count() ? pages.pages[0].text.simplified() : QString();
    }
};

}  // namespace

TEST_F(RenderedDispositions, TheGasOnlyHouseholdGetsNoHeatingAidArticleAndTheOtherKeepsItsValues)
{
    const QString thermal = printed(12, QStringLiteral("disposition-thermal"));
    for (const char *text : {"art. 6 alin. (2) lit. c", "Procentul de compensare (lit. c) 80 %", "254.325 lei", "312.80 lei",
                             "1251 lei", "Gaze naturale 45.5", "Art. 5."})
        EXPECT_TRUE(thermal.contains(QString::fromLatin1(text))) << text << "\n" << thermal.toStdString();

    const QString gasOnly = printed(13, QStringLiteral("disposition-gas-only"));
    for (const char *text : {"lit. j", "Procentul de compensare", "Tariful", "Ajutorul lunar maxim", "de luni",
                             "Total pe perioada", "0 lei", "Combustibili", "Energie electric", "Energie termic", "[DACA"})
        EXPECT_FALSE(gasOnly.contains(QString::fromLatin1(text))) << text << "\n" << gasOnly.toStdString();
    for (const char *text : {"ANA GAZ", "Supliment pentru energie", "Gaze naturale 45.5", "Art. 1.", "Art. 2.", "Art. 3.",
                             "Art. 4.", "Art. 5.", "POPESCU ION"})
        EXPECT_TRUE(gasOnly.contains(QString::fromLatin1(text))) << text << "\n" << gasOnly.toStdString();
    EXPECT_FALSE(gasOnly.contains(QStringLiteral("Art. 6.")));
}
