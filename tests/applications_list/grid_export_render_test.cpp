// The list's exports as the office's programs read them: the RTF table printed by LibreOffice
// Writer, the CSV opened by LibreOffice Calc in the Romanian locale. Labelled "render".

#include "applications/applications_list.h"
#include "reports/list_exports/grid_export.h"
#include "core/query_model.h"
#include "list_test_support.h"
#include "render_to_pdf.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

// The session's work month is set from the same text, so rows stored under this key belong to the
// month the list exports.
const int kMonth = MonthKey(u"11.2026");

// The whole month's grid, every column shown, as the list window exports it.
struct WideExport : SessionFixture {
    // The month and the rows are in place before the list is made and opened, so the export finds
    // all sixty applications.
    WideExport()
    {
        session->setWorkMonth(QStringLiteral("11.2026"));
        office.uatName = QStringLiteral("VALEA MARE");
        store->db().transaction([&] {
            // The counter serves as key and as application number. Keys up to 60 also keep the
            // CNPs distinct, because addApplication takes their last two digits from the key.
            for (int i = 1; i <= 60; ++i)
                addApplication(*store, {i, kMonth, i, QStringLiteral("CONSTANTINESCU-POPOVICI MARIA %1").arg(i)});
        });
        list = std::make_unique<TCereriF>(*session);
        list->open();
    }
    // A member of the derived struct is destroyed before its base, so the list goes away before
    // the session it was built on.
    std::unique_ptr<TCereriF> list;
};

}  // namespace

TEST(GridExportRender, RtfNeverBreaksAWordAndContinuesWideListsOnFurtherPages)
{
    VATRIX_SKIP_WITHOUT_OFFICE();
    WideExport f;
    const GridExportLayout layout = f.list->exportLayout();
    // The test only means something for a list too wide for one page, so a layout with few columns
    // stops it here.
    ASSERT_GT(layout.columns.size(), 30);
    const QString path = f.root.filePath(QStringLiteral("lista.rtf"));
    QString error;
    ASSERT_TRUE(writeGridExport(path, *f.list->model(), layout, GridExportFormat::Rtf, &error)) << error.toStdString();
    const QString pdf = renderToPdf(path, f.root.filePath(QStringLiteral("pdf")), &error);
    ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();
    // Pictures for looking at by eye are made only when the environment variable names a folder;
    // no check below depends on them.
    if (const QString folder = qEnvironmentVariable("VATRIX_RENDER_PICTURES"); !folder.isEmpty())
        picturePdf(pdf, QDir(folder).filePath(QStringLiteral("grid-export-rtf")), 1, 4);
    const PdfPages pages = readPdf(pdf);
    ASSERT_GE(pages.count(), 2);
    QStringList seenTitles;
    for (int n = 0; n < pages.count(); ++n) {
        const QString &text = pages.pages[n].text;
        EXPECT_TRUE(pages.pages[n].landscape()) << n;
        // every page: the number and name columns with their titles, names and CNPs whole
        EXPECT_TRUE(text.contains(QStringLiteral("Nume si prenume"))) << n << text.toStdString();
        // The name is searched for in one piece, so a break inside it on any page fails the check.
        EXPECT_TRUE(text.contains(QStringLiteral("CONSTANTINESCU-POPOVICI"))) << n;
        for (const QString &title : layout.bandOf)
            if (!title.isEmpty() && text.contains(title))
                seenTitles << title;
    }
    // all the dates and CNPs of the first rows stand whole on some page
    QString all;
    for (const auto &page : pages.pages)
        all += page.text;
    // The date is the default of Application, which every row here keeps.
    EXPECT_TRUE(all.contains(QStringLiteral("03.11.2026")));
    // Key 1 gives the CNP ending in 01: the eleven fixed digits 18001010000 followed by the key in
    // two digits.
    EXPECT_TRUE(all.contains(QStringLiteral("1800101000001")));
    // every shown column's title is somewhere
    for (int c : layout.columns) {
        // Only the first word is looked for, because a title may wrap between words: "Total venit"
        // is searched as "Total".
        const QString title = f.list->model()->columns().value(c).title;
        EXPECT_TRUE(all.contains(title.section(u' ', 0, 0))) << title.toStdString();
    }
}

TEST(GridExportRender, CsvAmountsAreNumbersThatSumInARomanianSpreadsheet)
{
    VATRIX_SKIP_WITHOUT_OFFICE();
    WideExport f;
    const QString path = f.root.filePath(QStringLiteral("lista.csv"));
    QString error;
    ASSERT_TRUE(writeGridExport(path, *f.list->model(), f.list->exportLayout(), GridExportFormat::Csv, &error))
        << error.toStdString();
    // Calc's CSV filter: ";" separator, '"' quotes, UTF-8, from line 1, language ro-RO (1048)
    const QString xlsx = convertWithOffice(path, f.root.filePath(QStringLiteral("calc")), QStringLiteral("xlsx"), &error,
                                           QStringLiteral("CSV:59,34,76,1,,1048"));
    ASSERT_FALSE(xlsx.isEmpty()) << error.toStdString();
    QProcess python;
    // The script relies on the layout of the CSV: title, blank line, headings in the third row
    // (rows[2]), data from the fourth. The heading is matched by its end because a band name may
    // stand before it. Rows with nothing in that column, such as the footer, are dropped.
    python.start(QStringLiteral(VATRIX_SYSTEM_PYTHON),
                 {QStringLiteral("-c"),
                  QStringLiteral("import openpyxl, sys, json\n"
                                 "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                 "rows = [[c.value for c in r] for r in ws.iter_rows()]\n"
                                 "head = rows[2]\n"
                                 "col = [i for i, h in enumerate(head) if str(h).endswith('Total venit')][0]\n"
                                 "vals = [r[col] for r in rows[3:] if len(r) > col and r[col] is not None]\n"
                                 "print(json.dumps({'types': sorted({type(v).__name__ for v in vals}), 'n': len(vals), 'sum': sum(v for v in vals if not isinstance(v, str))}))"),
                  xlsx});
    // A timeout ends the test here, before the exit code of an unfinished process is looked at.
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QString result = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    // Sixty rows of 1234.50 give 74070.0. An amount that Calc took for text would add "str" to the
    // types and be missing from the sum.
    EXPECT_EQ(result, QStringLiteral(R"({"types": ["float"], "n": 60, "sum": 74070.0})"));
}
