#include "reports/list_exports/grid_export.h"
#include "core/query_model.h"
#include "list_test_support.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

struct ExportFixture : SessionFixture {
    // The layout refers to these columns by position: 0 is the number, 1 the date, 2 the name, 3
    // the income and 4 the CNP.
    QueryTableModel model{{
        {"NR_CERE", "Nr.", ListColumn::Kind::Integer},
        {"DATACERE", "Data", ListColumn::Kind::Date},
        {"SUBSEMN", "Nume si prenume"},
        {"TVENIT", "Total venit", ListColumn::Kind::Money, 2},
        {"CNP", "CNP"},
    }};
    GridExportLayout layout;

    ExportFixture()
    {
        // Each name holds something one of the formats must treat with care: the CSV separator,
        // quotes, a leading equals sign and letters outside ASCII. Keys 1 and 2 carry numbers 2
        // and 1, so the order of insertion differs from the order of export.
        addApplication(*store, {1, 5, 2, "POP; ION"});
        addApplication(*store, {2, 5, 1, "RUS \"ANA\""});
        addApplication(*store, {3, 5, 3, "=HYPERLINK(1)"});
        // A hex escape in a string takes in every hex digit that follows it. The bytes come out
        // right because T and N are not hex digits; a letter from A to F there would need a split
        // literal.
        addApplication(*store, {4, 5, 4, QString::fromUtf8("\xC5\x9ETEF\xC4\x82N")});  // ŞTEFĂN: code page 1250 has the cedilla form
        // One row without a date shows what an empty value becomes in a date column.
        store->db().exec("UPDATE Cereri SET DATACERE=NULL WHERE NRCRT=4");
        // Sorting by number puts the quoted name first and the one with the semicolon second, the
        // order all the expected texts below use.
        dbf::Query q(store->db(), "SELECT * FROM Cereri ORDER BY NR_CERE");
        model.load(q);
        layout.columns = {0, 2, 1, 3};  // CNP hidden, name moved before the date
        // There are five entries, one for each column of the model, although only four columns are
        // shown.
        layout.bandOf = {"Cererea", "", "", "", ""};
        layout.listTitle = "Lista cererilor";
        layout.office = "U.A.T. ALBESTI";
        layout.workMonth = "11.2026";
        layout.exportDate = QDate(2026, 12, 15);
    }
};

}  // namespace

TEST(GridExport, CsvReadsBackWithPythonsCsvModule)
{
    ExportFixture f;
    const QString path = f.root.filePath("out.csv");
    QString error;
    ASSERT_TRUE(writeGridExport(path, f.model, f.layout, GridExportFormat::Csv, &error)) << error.toStdString();
    QProcess python;
    // The codec utf-8-sig drops the byte order mark, so the first cell compares clean; the mark
    // itself is checked at the end from the raw bytes. With newline='' the csv module gets the
    // line ends untouched.
    python.start(VATRIX_SYSTEM_PYTHON,
                 {"-c", "import csv,sys,json\n"
                        "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                        "    print(json.dumps(list(csv.reader(f, delimiter=';')), ensure_ascii=False))",
                  path});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QString rows = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    // The raw strings use the delimiter x because the formula cell contains a bracket followed by
    // a quote, which would end a plain raw string. In the expected rows the formula gains a
    // leading apostrophe, amounts have a decimal comma, the missing date is an empty cell and the
    // band is joined to its title as "Cererea / Nr.".
    EXPECT_EQ(rows, QString::fromUtf8(
                        R"x([["Lista cererilor - U.A.T. ALBESTI - luna 11.2026"], [], )x"
                        R"x(["Cererea / Nr.", "Nume si prenume", "Data", "Total venit"], )x"
                        R"x(["1", "RUS \"ANA\"", "03.11.2026", "1234,50"], )x"
                        R"x(["2", "POP; ION", "03.11.2026", "1234,50"], )x"
                        R"x(["3", "'=HYPERLINK(1)", "03.11.2026", "1234,50"], )x"
                        R"x(["4", "ŞTEFĂN", "", "1234,50"], [], ["Data exportului: 15.12.2026"]])x"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("\xEF\xBB\xBF"));
}

TEST(GridExport, HtmlCarriesBandsEscapedCellsAndFooter)
{
    ExportFixture f;
    f.layout.columns = {0, 1, 2};
    // Two neighbouring columns now share a band, which is what makes a merged heading appear.
    f.layout.bandOf = {"Cererea", "Cererea", "", "", ""};
    const QString html = gridExportText(f.model, f.layout, GridExportFormat::Html);
    EXPECT_TRUE(html.contains("<meta charset=\"utf-8\">"));
    EXPECT_TRUE(html.contains("<h3>Lista cererilor - U.A.T. ALBESTI - luna 11.2026</h3>"));
    // The shared band becomes one cell over two columns, with their titles in the second row. The
    // column without a band spans both rows instead, so it has no cell in the second one.
    EXPECT_TRUE(html.contains("<tr><th colspan=\"2\">Cererea</th><th rowspan=\"2\">Nume si prenume</th></tr>\n"
                              "<tr><th>Nr.</th><th>Data</th></tr>"));
    EXPECT_TRUE(html.contains(">RUS &quot;ANA&quot;</td>"));
    EXPECT_TRUE(html.contains(">=HYPERLINK(1)</td>"));  // a web page runs no formulas: kept as it is
    EXPECT_TRUE(html.contains("<p>Data exportului: 15.12.2026</p>"));
    // Heading rows start with th cells, so this counts the four applications alone.
    EXPECT_EQ(html.count("<tr><td"), 4);

    QString error;
    const QString path = f.root.filePath("out.html");
    ASSERT_TRUE(writeGridExport(path, f.model, f.layout, GridExportFormat::Html, &error));
    QProcess lint;
    lint.start("xmllint", {"--html", "--noout", path});
    // The outside check is optional: where xmllint cannot be started, the test rests on the string
    // checks above.
    if (lint.waitForStarted() && lint.waitForFinished(30000))
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

TEST(GridExport, TextFormsAndAFailedWrite)
{
    ExportFixture f;
    const QString tab = gridExportText(f.model, f.layout, GridExportFormat::TabText);
    // With a tab as separator, the name with quotes is still wrapped and has its quotes doubled.
    EXPECT_TRUE(tab.contains("\r\n\r\nCererea / Nr.\tNume si prenume\tData\tTotal venit\r\n1\t\"RUS \"\"ANA\"\"\"\t03.11.2026\t"));
    // The semicolon needs no quoting here, and the amount keeps a decimal point where the CSV has
    // a comma.
    EXPECT_TRUE(tab.contains("\r\n2\tPOP; ION\t03.11.2026\t1234.50\r\n"));
    const QString text = gridExportText(f.model, f.layout, GridExportFormat::Text);
    // Each column is as wide as its title here, with one space between columns. "Cererea / Nr."
    // has 13 characters, so the number gets 12 spaces before it; the name is filled up to 15 on
    // the right; the amount is pushed right within the 11 of "Total venit".
    EXPECT_TRUE(text.contains("\r\n            1 RUS \"ANA\"       03.11.2026     1234.50\r\n")) << text.toStdString();

    QString error;
    // The folders of the path do not exist and the writer does not create them, so the call must
    // return false and say why.
    EXPECT_FALSE(writeGridExport(f.root.filePath("missing/folder/out.csv"), f.model, f.layout, GridExportFormat::Csv, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(GridExport, RtfTableReadByUnrtf)
{
    ExportFixture f;
    QString error;
    const QString path = f.root.filePath("out.rtf");
    ASSERT_TRUE(writeGridExport(path, f.model, f.layout, GridExportFormat::Rtf, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1250"));
    // Counting this text does not pick up the row definitions, whose control word \trowd has a t
    // after the backslash.
    EXPECT_EQ(rtf.count("\\row"), 5);  // the title row and four applications
    QProcess unrtf;
    unrtf.start("unrtf", {"--text", path});
    // The wait also returns false when the program could not be started, so unlike xmllint above
    // unrtf has to be installed.
    ASSERT_TRUE(unrtf.waitForFinished(30000));
    const QString text = QString::fromUtf8(unrtf.readAllStandardOutput());
    for (const char *expected : {"Lista cererilor - U.A.T. ALBESTI - luna 11.2026", "POP; ION", "RUS \"ANA\"", "Data exportului: 15.12.2026"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}
