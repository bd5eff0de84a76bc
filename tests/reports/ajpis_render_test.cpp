// The AJPIS annexes as LibreOffice prints them: every workbook converts, each sheet one page
// wide in its orientation, the column titles on every page, "Pagina N din M", no placeholder
// left. Slow (LibreOffice starts for each file): labelled "render". Setting
// VATRIX_RENDER_PICTURES to a folder keeps PNG pictures of the pages.

#include "../render_to_pdf.h"
#include "ajpis_test_support.h"

#include <QRegularExpression>

using namespace vatrix;
using namespace vatrix::testing;

TEST(AjpisRender, EveryAnnexPrintsOnePageWideWithItsTitlesAndPageNumbers)
{
    VATRIX_SKIP_WITHOUT_OFFICE();
    AjpisFixture f;
    for (int n = 0; n < 90; ++n)
        f.insert({{"LUNACRT", f.november + n % 2}, {"SUBSEMN", QStringLiteral("POPESCU-IONESCU MARIA ELENA %1").arg(n)},
                  {"CNP", QStringLiteral("2800101%1").arg(n, 6, 10, QChar(u'0'))}, {"STATUT", "APROBAT"},
                  {"LOCALIT", "VALEA MARE"}, {"ADRESA", QStringLiteral("Str. Lunga nr. %1, bl. A2, ap. 14").arg(n)},
                  {"NR_MEMBRI", 1 + n % 6}, {"VENITM", QString::number(100 + 19 * n)}, {"NR_LUNI", 5 - n % 2},
                  {"CUANTUM", "50"}, {"VALMAX", "212.35"}, {"TOTAL", "1000"}, {"CODCLT", QStringLiteral("CL%1").arg(n)},
                  {"NR_DISP", QString::number(n + 1)}, {"DATADISP", QDate(2000, 11, 20)}, {"SUMAT", "30"},
                  {"SUMAG", n % 3 ? "0" : "40"}, {"SUMAE", "10"}, {"SUMAL", n % 4 ? "0" : "120"},
                  {"FURNT", "TERMO SA"}, {"FURNG", "ENGIE"}, {"FURNE", "ELECTRICA"}});
    const AjpisOutcome outcome = f.run();
    ASSERT_TRUE(outcome.ok()) << outcome.error.toStdString();
    QTemporaryDir pdfs;
    static const QRegularExpression placeholder(QStringLiteral("\\[[A-Za-z]+\\]"));
    for (const QString &file : outcome.files) {
        QString error;
        const QString pdf = renderToPdf(file, pdfs.path(), &error);
        ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();
        const PdfPages pages = readPdf(pdf);
        const QString name = QFileInfo(file).completeBaseName();
        ASSERT_GE(pages.count(), 1) << name.toStdString();
        const QString picture = qEnvironmentVariable("VATRIX_RENDER_PICTURES");
        if (!picture.isEmpty()) {
            QDir().mkpath(picture);
            picturePdf(pdf, QDir(picture).filePath(name), 1, 20);
        }
        for (int p = 0; p < pages.count(); ++p) {
            const QString &text = pages.pages[p].text;
            EXPECT_FALSE(placeholder.match(text).hasMatch()) << name.toStdString() << " page " << p + 1;
            EXPECT_TRUE(text.contains(QStringLiteral("Pagina %1 din").arg(p + 1))) << name.toStdString() << " page " << p + 1;
        }
    }
    // annex 1: five month sheets and RapStat; the list's titles on every page of a month
    const PdfPages annex1 = readPdf(renderToPdf(f.annex("Anexa1_21.xls"), pdfs.path()));
    ASSERT_GE(annex1.count(), 6);
    EXPECT_TRUE(annex1.pages[0].landscape());
    EXPECT_TRUE(annex1.pages[0].text.contains("ANEXA nr.1"));
    EXPECT_TRUE(annex1.pages[0].text.contains("MARIA ELENA 0"));
    EXPECT_TRUE(annex1.pages[1].text.contains("Titular")) << "the column titles repeated on the next page";
    const PdfPages::Page &stats = annex1.pages.last();
    EXPECT_FALSE(stats.landscape());
    EXPECT_TRUE(stats.text.contains("TOTAL GENERAL")) << stats.text.toStdString();
    const PdfPages annex22 = readPdf(renderToPdf(f.annex("Anexa22.xls"), pdfs.path()));
    ASSERT_EQ(annex22.count(), 1) << "the payments fit one landscape page";
    EXPECT_TRUE(annex22.pages[0].landscape());
    EXPECT_TRUE(annex22.pages[0].text.contains("Aprilie"));
    EXPECT_TRUE(annex22.pages[0].text.contains("IONESCU MARIA"));
}
