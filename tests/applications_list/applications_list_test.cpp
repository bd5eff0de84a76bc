#include "applications/applications_list.h"
#include "applications/application_date_dialog.h"
#include "applications/choose_month_dialog.h"
#include "applications/month_count_dialog.h"
#include "applications/numbering_dialog.h"
#include "core/dialogs/problem_balloon.h"
#include "core/query_model.h"
#include "core/widgets/banded_table.h"
#include "dialogs/modal_helper.h"
#include "list_test_support.h"
#include "months/working_months.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

// Must be the same month as the work month set by the fixture below, or the added rows would not
// be listed.
const int kMonth = MonthKey(u"11.2026");

struct ListFixture : SessionFixture {
    ListFixture() { session->setWorkMonth(QStringLiteral("11.2026")); }
    QPushButton *button(TCereriF &w, const char *name) { return w.findChild<QPushButton *>(name); }
    QString counter(TCereriF &w) { return w.findChild<QLabel *>("CountL")->text(); }
    QStringList names(TCereriF &w)
    {
        QStringList list;
        for (int r = 0; r < w.model()->rowCount(); ++r)
            list << w.model()->value(r, "SUBSEMN").toString();
        return list;
    }
    // Gives an empty text when the grid has no current row, so a lost cursor fails the comparison
    // instead of reading row -1.
    QString currentName(TCereriF &w)
    {
        const int row = w.grid()->currentRow();
        return row < 0 ? QString() : w.model()->value(row, "SUBSEMN").toString();
    }
    // Scrolls the column into view first, because its position may otherwise lie outside the
    // visible header and the click would miss. The point is at three quarters of the height, in
    // the lower part, where the titles stand under the bands.
    void clickTitle(TCereriF &w, int column)
    {
        QHeaderView *header = w.grid()->horizontalHeader();
        w.grid()->scrollTo(w.model()->index(0, column));
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->viewport()->height() * 3 / 4);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
};

}  // namespace

// The only row belongs to the month before, so the empty list also shows that rows are filtered by
// the work month.
TEST(ApplicationsList, EmptyMonthShowsZeroAndDisablesTheRowCommands)
{
    ListFixture f;
    addApplication(*f.store, {1, kMonth - 1, 1, "POP ION"});  // another month
    TCereriF w(*f.session);
    w.open();
    EXPECT_EQ(f.counter(w), "0");
    for (const char *name : {"EditCerereB", "DelCerereB", "ListCerere", "AnchAdd", "AnchDel", "AnchShow"})
        EXPECT_FALSE(f.button(w, name)->isEnabled()) << name;
    for (const char *name : {"BitBtn1", "BitBtn5", "BitBtn9"})
        EXPECT_TRUE(f.button(w, name)->isEnabled()) << name;

    w.show();
    // These two commands stay enabled without rows and answer with a balloon. The balloon is one
    // shared instance, hidden again after each pass; no message box opens and nothing is logged,
    // as the last checks show.
    for (const char *name : {"BitBtn5", "BitBtn8"}) {
        QTest::mouseClick(f.button(w, name), Qt::LeftButton);
        EXPECT_EQ(dialogs::ProblemBalloon::instance().text(), "Nu aveti afisata nici o cerere!") << name;
        dialogs::ProblemBalloon::instance().hide();
    }
    EXPECT_TRUE(f.messages.isEmpty());
    EXPECT_TRUE(logLines(*f.store).isEmpty());
}

TEST(ApplicationsList, ShowsTheWorkMonthInBandsWithTheStartMonth)
{
    ListFixture f;
    addApplication(*f.store, {1, kMonth, 2, "RUS ANA"});
    addApplication(*f.store, {2, kMonth, 1, "POP ION"});
    addApplication(*f.store, {3, kMonth + 1, 3, "POPA DAN"});
    TCereriF w(*f.session);
    w.open();
    EXPECT_EQ(w.windowTitle(), "Lista Cereri");
    EXPECT_EQ(f.counter(w), "2");
    // RUS ANA was stored first and has the lower key, so the order can only come from the name or
    // the number.
    EXPECT_EQ(f.names(w), QStringList({"POP ION", "RUS ANA"}));  // by name at opening
    EXPECT_EQ(f.currentName(w), "POP ION");
    for (const char *name : {"EditCerereB", "DelCerereB", "ListCerere", "AnchAdd", "AnchDel", "AnchShow"})
        EXPECT_TRUE(f.button(w, name)->isEnabled()) << name;

    ASSERT_EQ(w.model()->columnCount(), 37);
    EXPECT_EQ(w.grid()->bandedHeader()->bands().size(), 8);
    EXPECT_EQ(w.model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Incepand cu luna");
    EXPECT_EQ(w.model()->displayText(0, 2), "11.2026");
    EXPECT_EQ(w.model()->displayText(0, 1), "03.11.2026");
    EXPECT_EQ(w.model()->displayText(0, 14), "1234.50");
}

TEST(ApplicationsList, SearchMatchesTheNameBeginningLiterally)
{
    ListFixture f;
    // The names hold %, _ and ', which have a meaning in SQL. Taken as a pattern, PO_ would find
    // the five names beginning with PO; taken literally it finds PO_X IOANA alone. X finds
    // nothing, since a match inside a name does not count, and the space in "POP " does count,
    // which leaves POP ION.
    const QStringList all{"O'NEIL ANA", "PO_X IOANA", "POP%A LIA", "POP ION", "POPA DAN", "POPESCU VASILE", "RUS POP"};
    for (int i = 0; i < all.size(); ++i)
        addApplication(*f.store, {i + 1, kMonth, i + 1, all[i]});
    TCereriF w(*f.session);
    w.open();
    w.show();
    auto *search = w.findChild<QLineEdit *>("Edit1");
    struct Case {
        QString typed;
        QStringList expected;
    } cases[] = {
        {"pop", {"POP%A LIA", "POP ION", "POPA DAN", "POPESCU VASILE"}},  // forced upper case
        {"POP%", {"POP%A LIA"}},
        {"PO_", {"PO_X IOANA"}},
        {"O'", {"O'NEIL ANA"}},
        {"POP ", {"POP ION"}},
        {"X", {}},
    };
    for (const Case &c : cases) {
        search->clear();
        // Typed key by key, so that the forced upper case and the filtering run as they do for a
        // user.
        QTest::keyClicks(search, c.typed);
        EXPECT_EQ(search->text(), c.typed.toUpper());
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(f.names(w), expected) << c.typed.toStdString();
        EXPECT_EQ(f.counter(w), QString::number(expected.size()));
        EXPECT_EQ(f.button(w, "DelCerereB")->isEnabled(), !expected.isEmpty());
    }
    search->clear();
    EXPECT_EQ(f.counter(w), QString::number(all.size()));

    QTest::keyClicks(search, QString(40, u'A'));
    EXPECT_EQ(search->text().size(), 32);
}

TEST(ApplicationsList, SortByTitleKeepsTheApplicationAndIgnoresTheStartMonth)
{
    ListFixture f;
    addApplication(*f.store, {10, kMonth, 3, "ANTON ION"});
    addApplication(*f.store, {11, kMonth, 1, "ZAHARIA ANA"});
    addApplication(*f.store, {12, kMonth, 2, "MARIN DAN"});
    TCereriF w(*f.session);
    w.resize(1200, 600);
    w.open();
    w.show();
    w.grid()->selectRow(1);  // MARIN DAN
    f.clickTitle(w, 0);      // "Nr." of "Cererea"
    EXPECT_EQ(f.names(w), QStringList({"ZAHARIA ANA", "MARIN DAN", "ANTON ION"}));
    EXPECT_EQ(f.currentName(w), "MARIN DAN");
    EXPECT_EQ(w.grid()->currentRow(), 1);

    w.grid()->selectRow(2);
    f.clickTitle(w, 2);  // "Incepand cu luna": nothing happens
    EXPECT_EQ(f.names(w), QStringList({"ZAHARIA ANA", "MARIN DAN", "ANTON ION"}));
    EXPECT_EQ(f.currentName(w), "ANTON ION");

    // Among equal values the key decides: 10, 11, 12. ANTON ION moves from the last row to the
    // first and takes the cursor along.
    f.clickTitle(w, 25);  // "Tarif CGal", scrolled into view: all equal, so in key order
    EXPECT_EQ(f.names(w), QStringList({"ANTON ION", "ZAHARIA ANA", "MARIN DAN"}));
    EXPECT_EQ(f.currentName(w), "ANTON ION");

    f.clickTitle(w, 0);
    w.open();  // a new showing starts in name order
    EXPECT_EQ(f.names(w), QStringList({"ANTON ION", "MARIN DAN", "ZAHARIA ANA"}));
    EXPECT_EQ(f.currentName(w), "ANTON ION");
}

TEST(ApplicationsList, NamesFollowTheRomanianAlphabetInTheListAndItsExport)
{
    ListFixture f;
    // Ă, Î, Ş and Ţ are letters of their own that follow A, I, S and T. PAUN RADU therefore
    // precedes PĂUN ION, although ION would come before RADU if the marks were ignored. ÎNCEPUTU
    // stands before PAUN, where plain character codes would put it after ZAHARIA.
    const QStringList ordered = {"INCE EMIL", "ÎNCEPUTU DAN", "PAUN RADU", "PĂUN ION", "SAVA ANA", "ŞTEFĂNESCU ION",
                                 "TUDOR ALEX", "ŢÂRLEA ANA", "ZAHARIA ANA"};
    int key = 20;
    // Keys and numbers rise while the names run backwards, so neither can give the expected order
    // by chance.
    for (int i = int(ordered.size()) - 1; i >= 0; --i, ++key)  // stored in reverse order
        addApplication(*f.store, {key, kMonth, key, ordered[i]});
    TCereriF w(*f.session);
    w.open();
    EXPECT_EQ(f.names(w), ordered);
    const QStringList lines = gridExportText(*w.model(), w.exportLayout(), GridExportFormat::Csv).split(QStringLiteral("\r\n"));
    QStringList exported;
    // The separators on both sides make the search match whole cells only; lines without one of
    // the names drop out.
    for (const QString &line : lines)
        for (const QString &name : ordered)
            if (line.contains(u';' + name + u';'))
                exported << name;
    EXPECT_EQ(exported, ordered);
}

// There are seven members in all: 2 + 3 + 1 + 1. Deleting ALBU ANA leaves 5, then DUDU EMA 4. The
// cursor goes to the row that moves up into the gap, or to the new last row when the last one was
// deleted.
TEST(ApplicationsList, DeleteRemovesMembersLogsAndMovesTheCursor)
{
    ListFixture f;
    addApplication(*f.store, {1, kMonth, 5, "ALBU ANA"}, 2);
    addApplication(*f.store, {2, kMonth, 6, "BRAN ION"}, 3);
    addApplication(*f.store, {3, kMonth, 7, "CRAI DAN"}, 1);
    addApplication(*f.store, {4, kMonth, 8, "DUDU EMA"}, 1);
    TCereriF w(*f.session);
    w.open();
    w.show();

    // "Nu" keeps everything
    f.answer = dialogs::Nu;
    QTest::mouseClick(f.button(w, "DelCerereB"), Qt::LeftButton);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, "Stergere cerere");
    EXPECT_EQ(f.messages[0].text, "\rDoriti sa stergem cererea lui ALBU ANA?");
    EXPECT_EQ(f.counter(w), "4");

    f.answer = dialogs::Da;
    QTest::mouseClick(f.button(w, "DelCerereB"), Qt::LeftButton);  // first row
    EXPECT_EQ(f.names(w), QStringList({"BRAN ION", "CRAI DAN", "DUDU EMA"}));
    EXPECT_EQ(f.currentName(w), "BRAN ION");
    EXPECT_EQ(f.counter(w), "3");
    EXPECT_EQ(countOf(*f.store, "SELECT COUNT(*) FROM Oameni WHERE NRCRT=1"), 0);
    EXPECT_EQ(countOf(*f.store, "SELECT COUNT(*) FROM Oameni"), 5);

    w.grid()->selectRow(2);  // DUDU EMA
    QTest::mouseClick(f.button(w, "DelCerereB"), Qt::LeftButton);
    EXPECT_EQ(f.names(w), QStringList({"BRAN ION", "CRAI DAN"}));
    EXPECT_EQ(f.currentName(w), "CRAI DAN");
    EXPECT_EQ(countOf(*f.store, "SELECT COUNT(*) FROM Oameni"), 4);
    // The deletion declined with "Nu" left no line. The lines carry the application's number and
    // date, not its key.
    EXPECT_EQ(logLines(*f.store),
              QStringList({"Stergere Cerere 5/03.11.2026 - ALBU ANA", "Stergere Cerere 8/03.11.2026 - DUDU EMA"}));

    QTest::mouseClick(f.button(w, "DelCerereB"), Qt::LeftButton);
    QTest::mouseClick(f.button(w, "DelCerereB"), Qt::LeftButton);
    EXPECT_EQ(f.counter(w), "0");
    EXPECT_FALSE(f.button(w, "DelCerereB")->isEnabled());
    EXPECT_EQ(countOf(*f.store, "SELECT COUNT(*) FROM Oameni"), 0);
}

TEST(ApplicationsList, EditorAddsAndModifiesThroughTheList)
{
    ListFixture f;
    addApplication(*f.store, {1, kMonth, 1, "BRAN ION"});
    TCereriF w(*f.session);
    w.open();
    w.show();

    // without an editor both commands say they are not in this version
    QTest::mouseClick(f.button(w, "BitBtn1"), Qt::LeftButton);
    QTest::mouseClick(f.button(w, "EditCerereB"), Qt::LeftButton);
    ASSERT_EQ(f.messages.size(), 2);
    EXPECT_EQ(f.messages[0].title, "Adauga cerere");
    EXPECT_EQ(f.messages[1].title, "Modifica cerere");
    EXPECT_EQ(f.messages[1].text, "\rFunctia nu este disponibila in aceasta versiune.");
    f.messages.clear();

    QList<std::optional<qint64>> calls;
    std::optional<qint64> nextResult;
    w.editor = [&](std::optional<qint64> key) -> std::optional<qint64> {
        calls << key;
        if (!nextResult)
            return std::nullopt;
        // The editor logs what it stored, in the same change.
        if (!key) {
            addApplication(*f.store, {*nextResult, kMonth, 2, "ZETA ANA"});
            f.session->log().LogAction("Adaugare Cerere 2 - ZETA ANA");
            return nextResult;
        }
        if (*key == 1)
            f.store->db().exec("UPDATE Cereri SET SUBSEMN=? WHERE NRCRT=?", {"BRAN IONUT", *key});
        f.session->log().LogAction(*key == 1 ? "Modificare Cerere 1 - BRAN IONUT" : "Modificare Cerere 2 - ZETA ANA");
        return key;
    };
    QTest::mouseClick(f.button(w, "BitBtn1"), Qt::LeftButton);  // cancelled
    EXPECT_EQ(f.counter(w), "1");
    nextResult = 7;
    QTest::mouseClick(f.button(w, "BitBtn1"), Qt::LeftButton);
    EXPECT_EQ(f.counter(w), "2");
    EXPECT_EQ(f.currentName(w), "ZETA ANA");

    // modify by Enter in the grid; an application form left for the old CNP is offered for deletion
    const QString form = f.data + "/C1800101000001.rtf";
    QFile file(form);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    w.grid()->selectRow(0);
    nextResult = 1;
    QTest::keyClick(w.grid(), Qt::Key_Return);
    EXPECT_EQ(f.currentName(w), "BRAN IONUT");
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, "Modificare Cerere");
    EXPECT_EQ(f.messages[0].text, "\rStergem cererea anterioara?");
    EXPECT_FALSE(QFile::exists(form));

    // a double click modifies too
    const QRect cell = w.grid()->visualRect(w.model()->index(1, 4));
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(w.grid()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(calls, (QList<std::optional<qint64>>{std::nullopt, std::nullopt, 1, 7}));
    EXPECT_EQ(logLines(*f.store),
              QStringList({"Adaugare Cerere 2 - ZETA ANA", "Modificare Cerere 1 - BRAN IONUT", "Modificare Cerere 2 - ZETA ANA"}));
    EXPECT_EQ(f.messages.size(), 1);  // no form for the second applicant, no question

    QTest::keyClick(w.grid(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

// The month's bulk edits run from their buttons through their dialogs: carry-over (and its
// refusal when the applicants are already there), number of months, application date, and the
// deletion of the applicants of another month.
TEST(ApplicationsList, BulkEditsRunFromTheirButtons)
{
    ListFixture f;
    WorkingMonths(f.data).save({"12.2026", "11.2026", "10.2026"});
    addApplication(*f.store, {1, kMonth, 1, "BRAN ION"}, 1);
    addApplication(*f.store, {2, kMonth - 1, 2, "ALBU ANA"}, 2);
    addApplication(*f.store, {3, kMonth - 1, 3, "COSTE DAN"}, 1);
    f.store->db().exec("UPDATE Cereri SET NR_LUNI=5, VALMAX=10, CUANTUM=50");
    f.store->SetKey("NRCRT", 10);
    f.store->SetKey("NROM", 1000);
    TCereriF w(*f.session);
    w.open();
    w.show();
    auto chooseOctober = [](TAddLuna *d) {
        EXPECT_EQ(d->findChild<QListWidget *>("ListBox1")->count(), 2);  // the work month is left out
        d->findChild<QListWidget *>("ListBox1")->setCurrentRow(1);
        QTest::mouseClick(d->findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
    };

    whenModal<TAddLuna>([&](TAddLuna *d) {
        EXPECT_EQ(d->windowTitle(), "Adaugare cereri din luna");
        chooseOctober(d);
    });
    QTest::mouseClick(f.button(w, "BitBtn12"), Qt::LeftButton);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].text, "Au fost copiate in luna 11.2026 2 cereri cu 3 membri din luna 10.2026.");
    f.messages.clear();
    EXPECT_EQ(f.counter(w), "3");
    EXPECT_EQ(w.grid()->currentRow(), 2);  // on the last row
    EXPECT_EQ(countOf(*f.store, "SELECT COUNT(*) FROM Oameni WHERE NRCRT>=10"), 3);

    whenModal<TAddLuna>(chooseOctober);
    QTest::mouseClick(f.button(w, "BitBtn12"), Qt::LeftButton);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, "Adaugare Cereri");
    EXPECT_TRUE(f.messages[0].text.startsWith("Exista 2 CNP-uri care exista deja!\rDe exemplu: ALBU ANA CNP: "))
        << f.messages[0].text.toStdString();
    EXPECT_EQ(f.counter(w), "3");

    f.messages.clear();
    whenModal<TFNrLuni>([](TFNrLuni *d) {
        auto *edit = d->findChild<QLineEdit *>("NumericEdit1");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, "3");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QTest::mouseClick(f.button(w, "BitBtn4"), Qt::LeftButton);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].text, "Recalcularea s-a incheiat cu succes!");
    EXPECT_EQ(countOf(*f.store, "SELECT COUNT(*) FROM Cereri WHERE LUNACRT=? AND NR_LUNI=3 AND TOTAL=30", {kMonth}), 3);

    f.messages.clear();
    whenModal<TNrCereriF>([](TNrCereriF *d) {
        auto type = [](QLineEdit *edit, const char *text) {
            edit->selectAll();
            QTest::keyClicks(edit, text);
        };
        type(d->findChild<QLineEdit *>("NumericEdit1"), "2");
        type(d->findChild<QLineEdit *>("NumericEdit2"), "3");
        d->findChild<QDateEdit *>("DataCere")->setDate(QDate(2026, 11, 27));
        QTest::mouseClick(d->findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
    });
    QTest::mouseClick(f.button(w, "BitBtn8"), Qt::LeftButton);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].text, "Cererilor specificate li s-a setat data.");
    EXPECT_EQ(countOf(*f.store, "SELECT COUNT(*) FROM Cereri WHERE DATACERE='2026-11-27'"), 2);

    whenModal<TAddLuna>([](TAddLuna *d) {
        EXPECT_EQ(d->windowTitle(), "Sterge cereri din luna");
        d->findChild<QListWidget *>("ListBox1")->setCurrentRow(1);
        QTest::keyClick(d->findChild<QListWidget *>("ListBox1"), Qt::Key_Return);
    });
    QTest::mouseClick(f.button(w, "BitBtn13"), Qt::LeftButton);
    EXPECT_EQ(f.counter(w), "1");
    EXPECT_EQ(countOf(*f.store, "SELECT COUNT(*) FROM Oameni"), 4);

    EXPECT_EQ(logLines(*f.store), (QStringList{"Adaugare Cereri din luna 10.2026", "Modificare Numar luni.",
                                               "Modificare Data Cereri.", "Stergere Cereri care sunt si in luna 10.2026"}));

    // the number of months wants a work month
    f.messages.clear();
    f.session->setWorkMonth(QString());
    QTest::mouseClick(f.button(w, "BitBtn4"), Qt::LeftButton);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, "Recalculare cereri");
    EXPECT_EQ(f.messages[0].text, "Alegeti mai intai o luna de la butonul Perioada!");
}

TEST(ApplicationsList, ExportWritesTheFileChosenOrTheClipboard)
{
    ListFixture f;
    f.office.uatName = "ALBESTI";
    addApplication(*f.store, {1, kMonth, 2, "RUS ANA"});
    addApplication(*f.store, {2, kMonth, 1, "POP ION"});
    TCereriF w(*f.session);
    w.open();
    w.show();
    QTest::keyClicks(w.findChild<QLineEdit *>("Edit1"), "RUS");
    const QString path = f.root.filePath("lista.csv");
    QString offeredFilter;
    // Takes the place of the file dialog: it keeps the filter offered and returns a fixed path.
    w.chooseExportFile = [&](const QString &, const QString &filter) {
        offeredFilter = filter;
        return path;
    };
    auto choose = [](const QString &format) {
        // format is captured by value, because the handler runs when the dialog opens, after
        // choose has returned.
        whenModal<QDialog>([format](QDialog *d) {
            EXPECT_EQ(d->windowTitle(), "Export Grila");
            auto *combo = d->findChild<QComboBox *>("Format");
            combo->setCurrentIndex(combo->findText(format, Qt::MatchStartsWith));
            QTest::mouseClick(d->findChild<QPushButton *>("ExportB"), Qt::LeftButton);
        });
    };
    choose("CSV");
    QTest::mouseClick(f.button(w, "BitBtn9"), Qt::LeftButton);
    EXPECT_EQ(offeredFilter, "Fisiere CSV (*.csv)");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("Lista cererilor - U.A.T. ALBESTI - luna 11.2026"));
    EXPECT_TRUE(bytes.contains("RUS ANA"));
    EXPECT_FALSE(bytes.contains("POP ION"));  // the search in force

    choose("Clipboard");
    QTest::mouseClick(f.button(w, "BitBtn9"), Qt::LeftButton);
    ASSERT_FALSE(f.messages.isEmpty());
    EXPECT_EQ(f.lastText(), "Tabelul a fost copiat in Clipboard!");
    // A title under a band is written as "band / title"; "Incepand cu luna" has no band and stands
    // alone.
    EXPECT_TRUE(QApplication::clipboard()->text().contains("Cererea / Nr.\tCererea / Data\tIncepand cu luna"));

    // what is exported is what the grid shows: a hidden column stays out, a moved one moves
    w.grid()->horizontalHeader()->hideSection(5);
    w.grid()->horizontalHeader()->moveSection(4, 0);
    // columns holds the model's column numbers in the order shown: 4 was moved to the front and 5
    // is hidden, so it begins 4, 0, 1 and has 37 - 1 = 36 entries. bandOf goes by the model's
    // column number too, so the move does not shift it.
    const GridExportLayout layout = w.exportLayout();
    ASSERT_EQ(layout.columns.size(), 36);
    EXPECT_EQ(layout.columns.mid(0, 3), QList<int>({4, 0, 1}));
    EXPECT_FALSE(layout.columns.contains(5));
    EXPECT_EQ(layout.bandOf.value(9), "Dispozitia");
}

TEST(ApplicationsList, NumberingFromTheListLogsOnlyWhenDone)
{
    ListFixture f;
    addApplication(*f.store, {1, kMonth, 1, "BRAN ION"});
    addApplication(*f.store, {2, kMonth, 2, "ALBU ANA"});
    TCereriF w(*f.session);
    w.open();
    w.show();
    w.grid()->selectRow(1);

    // Escape leaves the dialog without numbering, and a command given up must leave no log line.
    whenModal<TNrDispozF>([](TNrDispozF *d) { QTest::keyClick(d, Qt::Key_Escape); });
    QTest::mouseClick(f.button(w, "BitBtn5"), Qt::LeftButton);
    EXPECT_TRUE(logLines(*f.store).isEmpty());

    whenModal<TNrDispozF>([](TNrDispozF *d) {
        for (auto [name, value] : {std::pair{"NumericEdit1", "1"}, {"NumericEdit2", "2"}, {"NumericEdit3", "40"}}) {
            auto *edit = d->findChild<QLineEdit *>(name);
            edit->selectAll();
            QTest::keyClicks(edit, value);
        }
        QTest::mouseClick(d->findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
    });
    QTest::mouseClick(f.button(w, "BitBtn5"), Qt::LeftButton);
    EXPECT_EQ(f.lastText(), "\rDispozitiile au fost numerotate.");
    EXPECT_EQ(logLines(*f.store), QStringList({"Numerotare Dispozitii."}));
    EXPECT_EQ(f.currentName(w), "BRAN ION");
    const int dispositionColumn = 9;
    // BRAN ION has application number 1 and gets 40, although ALBU ANA stands above it in the
    // list: the numbering follows the application numbers, not the order shown.
    EXPECT_EQ(w.model()->displayText(w.grid()->currentRow(), dispositionColumn), "40");
}
