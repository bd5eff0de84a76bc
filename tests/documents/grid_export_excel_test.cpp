// The Excel form of the list export, read back by xlrd: title, bold column titles, the rows as
// shown, numbers as numbers and dates as date cells.

#include "reports/list_exports/grid_export_excel.h"

#include "core/dbf/sql_database.h"
#include "core/query_model.h"
#include "documents_test_support.h"

#include <QTemporaryDir>

using namespace vatrix;
using namespace vatrix::documents::test;

TEST(GridExportExcel, WritesTitlesRowsNumbersAndDates)
{
    dbf::Database db;
    db.exec(QStringLiteral("CREATE TABLE t(NR INTEGER, DATA TEXT, NUME TEXT, SUMA REAL)"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (1, '2026-11-20', 'POP ION', 12.5), (2, NULL, 'RUS ANA', NULL)"));
    QueryTableModel model({{QStringLiteral("NR"), QStringLiteral("Nr."), ListColumn::Kind::Integer},
                           {QStringLiteral("DATA"), QStringLiteral("Data"), ListColumn::Kind::Date},
                           {QStringLiteral("NUME"), QStringLiteral("Nume si prenume")},
                           {QStringLiteral("SUMA"), QStringLiteral("Suma"), ListColumn::Kind::Money}});
    dbf::Query q(db, QStringLiteral("SELECT * FROM t ORDER BY NR"));
    model.load(q);
    GridExportLayout layout;
    layout.columns = {2, 0, 1, 3};  // as the grid shows them, moved
    layout.bandOf = {QString(), QStringLiteral("Cererea"), QStringLiteral("Cererea"), QString()};
    layout.listTitle = QStringLiteral("Lista cererilor");
    layout.office = QStringLiteral("U.A.T. ALBESTI");
    layout.workMonth = QStringLiteral("11.2026");
    layout.exportDate = QDate(2026, 12, 1);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lista.xls"));
    QString error;
    ASSERT_TRUE(writeGridExportXls(path, model, layout, &error)) << error.toStdString();
    const QJsonObject s = sheetOf(inspect(QStringLiteral("read_xls.py"), path), 0);
    EXPECT_EQ(cellOf(s, 1, 1)[1].toString(), gridExportTitle(layout));
    const QStringList titles = {"Nume si prenume", "Nr.", "Data", "Suma"};
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(cellOf(s, 3, c + 1)[1].toString(), titles[c]);
    // a band is named where its run of shown columns starts; a moved column starts a new run
    EXPECT_EQ(cellOf(s, 2, 1)[1].toString(), QStringLiteral("Cererea"));
    EXPECT_TRUE(isBlank(s, 2, 2));
    EXPECT_EQ(cellOf(s, 2, 3)[1].toString(), QStringLiteral("Cererea"));
    EXPECT_TRUE(isBlank(s, 2, 4));
    EXPECT_EQ(cellOf(s, 4, 1)[1].toString(), QStringLiteral("POP ION"));
    EXPECT_EQ(cellOf(s, 4, 2), QJsonArray({2, 1.0, cellOf(s, 4, 2)[2]}));
    EXPECT_EQ(cellOf(s, 4, 3)[0].toInt(), 3);  // a date cell for xlrd
    EXPECT_EQ(cellOf(s, 4, 3)[1].toDouble(), 46346.0);
    EXPECT_EQ(cellOf(s, 4, 4)[1].toDouble(), 12.5);
    EXPECT_EQ(cellOf(s, 5, 1)[1].toString(), QStringLiteral("RUS ANA"));
    EXPECT_TRUE(isBlank(s, 5, 3));
    EXPECT_TRUE(isBlank(s, 5, 4));
    EXPECT_EQ(cellOf(s, 7, 1)[1].toString(), gridExportFooter(layout));

    // the titles are bold: a different format from the plain text cells
    EXPECT_NE(cellOf(s, 3, 1)[2].toInt(), cellOf(s, 4, 1)[2].toInt());

    // a failed save leaves what was there
    EXPECT_FALSE(writeGridExportXls(dir.filePath(QStringLiteral("lipsa/lista.xls")), model, layout, &error));
    EXPECT_FALSE(error.isEmpty());
}
