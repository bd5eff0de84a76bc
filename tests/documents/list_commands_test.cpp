// The list window's "Situatie Plati" and the Excel choice of "E&xporta tabel", end to end: the
// files they write are read back by xlrd. The desktop's "open" is caught through Qt's URL handler.

#include "applications/applications_list.h"
#include "reports/payment_statement/payment_statement_dialog.h"

#include "../dialogs/modal_helper.h"
#include "../windows/session_fixture.h"
#include "core/dbf/sql_database.h"
#include "documents_test_support.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

using namespace vatrix;
using namespace vatrix::documents::test;

namespace {

// Takes the place of the desktop: Qt hands it the file URLs the commands ask to open, and the
// tests read the list of paths to learn whether something was opened and which file to inspect.
// Q_OBJECT is needed because Qt calls the slot by name, and as the class lives in a .cpp the
// generated .moc is included at the end.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    // Grows over a whole test and is not cleared between clicks, so the expected counts are
    // running totals.
    QStringList paths;
public Q_SLOTS:
    // The URL is turned back into a plain path, the form the reader script takes.
    void open(const QUrl &url) { paths << url.toLocalFile(); }
};

// Sets up a session in month 11.2026 with two approved applications, and routes file URLs to the
// recorder while a test runs.
class ListCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.session->setWorkMonth(QStringLiteral("11.2026"));
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        // The keys run against the name order: POP ION is 1 and ALBU ANA is 2. A result in key
        // order instead of name order therefore fails the row checks.
        for (auto [key, name, total] : {std::tuple{1, "POP ION", "100"}, {2, "ALBU ANA", "40.5"}})
            f.store->db().exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, NR_CERE, SUBSEMN, STATUT, LOCALIT, "
                                              "DATACERE, TOTAL, CUANTUM) VALUES (?,?,?,?,?,?,?,?,?)"),
                               {key, f.session->workMonthKey(), key, QString::fromLatin1(name), QStringLiteral("APROBAT"),
                                QStringLiteral("ALBESTI"), QStringLiteral("2026-11-03"), QString::fromLatin1(total),
                                QString::fromLatin1(total)});
    }
    // The handler is registered for the whole process, so it is withdrawn here, while the recorder
    // still exists, and later tests get Qt's normal behaviour back.
    void TearDown() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QPushButton *button(QWidget &w, const char *name) { return w.findChild<QPushButton *>(QString::fromLatin1(name)); }

    vatrix::testing::SessionFixture f;
    OpenedFiles opened;
};

TEST_F(ListCommandsTest, PaymentStatementIsFilledAndOpened)
{
    writeStatTemplate(QDir(f.data).filePath(QStringLiteral("Stat.xls")));
    TCereriF w(*f.session);
    w.open();
    w.show();

    whenModal<TTipStatF>([](TTipStatF *d) { QTest::mouseClick(d->findChild<QPushButton *>("BitBtn2"), Qt::LeftButton); });
    QTest::mouseClick(button(w, "BitBtn7"), Qt::LeftButton);
    EXPECT_TRUE(opened.paths.isEmpty());  // cancelled: nothing built

    whenModal<TTipStatF>([](TTipStatF *d) {
        d->findChild<QLineEdit *>("PerioadaS")->setText(QStringLiteral("noiembrie 2026"));
        QTest::mouseClick(d->findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
    });
    QTest::mouseClick(button(w, "BitBtn7"), Qt::LeftButton);
    ASSERT_EQ(opened.paths.size(), 1);
    EXPECT_TRUE(f.messages.isEmpty());
    // the office's kept copy opens, not the work file of the temporary folder that goes at exit
    EXPECT_EQ(opened.paths[0], f.root.filePath(QStringLiteral("Documente/2026-11/Situatii plati/Situatie plati.xls")));
    const QJsonObject s = sheetOf(inspect(QStringLiteral("read_xls.py"), opened.paths[0]), 0);
    EXPECT_EQ(cellOf(s, 6, 1)[1].toString(), QStringLiteral("noiembrie 2026"));
    EXPECT_EQ(cellOf(s, 11, 2)[1].toString(), QStringLiteral("ALBU ANA"));
    EXPECT_EQ(cellOf(s, 12, 2)[1].toString(), QStringLiteral("POP ION"));
    EXPECT_EQ(cellOf(s, 11, 7)[1].toDouble(), 40.5);

    // without its template the command says why and opens nothing
    QFile::remove(QDir(f.data).filePath(QStringLiteral("Stat.xls")));
    whenModal<TTipStatF>([](TTipStatF *d) { QTest::mouseClick(d->findChild<QPushButton *>("BitBtn1"), Qt::LeftButton); });
    QTest::mouseClick(button(w, "BitBtn7"), Qt::LeftButton);
    EXPECT_EQ(opened.paths.size(), 1);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, QStringLiteral("Situatie Plati"));
    EXPECT_TRUE(f.messages[0].text.contains(QStringLiteral("Stat.xls")));
}

TEST_F(ListCommandsTest, GridExportToExcelWritesTheShownRows)
{
    TCereriF w(*f.session);
    w.open();
    w.show();
    const QString path = f.root.filePath(QStringLiteral("lista.xls"));
    QString offeredFilter;
    // Replaces the window's file chooser, so no save dialog waits for a user. It also keeps the
    // filter it was given; if the chooser were never asked, offeredFilter would stay empty and the
    // check below would fail.
    w.chooseExportFile = [&](const QString &, const QString &filter) {
        offeredFilter = filter;
        return path;
    };
    whenModal<QDialog>([](QDialog *d) {
        auto *combo = d->findChild<QComboBox *>("Format");
        // The entry is found by how its label starts, so the rest of the label may change without
        // touching the test.
        combo->setCurrentIndex(combo->findText(QStringLiteral("Excel"), Qt::MatchStartsWith));
        QTest::mouseClick(d->findChild<QPushButton *>("ExportB"), Qt::LeftButton);
    });
    QTest::mouseClick(button(w, "BitBtn9"), Qt::LeftButton);
    EXPECT_EQ(offeredFilter, QStringLiteral("Fisiere Excel (*.xls)"));
    EXPECT_TRUE(f.messages.isEmpty());
    const QJsonObject s = sheetOf(inspect(QStringLiteral("read_xls.py"), path), 0);
    // The expected title is built from the window's own layout, so the test does not repeat its
    // wording.
    EXPECT_EQ(cellOf(s, 1, 1)[1].toString(), gridExportTitle(w.exportLayout()));
    EXPECT_EQ(cellOf(s, 2, 1)[1].toString(), QStringLiteral("Cererea"));
    EXPECT_TRUE(isBlank(s, 2, 2));  // a band is named once, over its first column
    EXPECT_EQ(cellOf(s, 3, 1)[1].toString(), QStringLiteral("Nr."));
    EXPECT_EQ(cellOf(s, 3, 2)[1].toString(), QStringLiteral("Data"));
    // the list is in name order: ALBU ANA first
    EXPECT_EQ(cellOf(s, 4, 1)[1].toDouble(), 2.0);
    EXPECT_EQ(cellOf(s, 4, 2)[0].toInt(), 3);  // a date cell
    // The value is Excel's day count: 01.01.2026 is 46023, and 3 November lies 306 days later,
    // which gives 46329.
    EXPECT_EQ(cellOf(s, 4, 2)[1].toDouble(), 46329.0);  // 03.11.2026
    EXPECT_EQ(cellOf(s, 5, 1)[1].toDouble(), 1.0);
}

}  // namespace

#include "list_commands_test.moc"
