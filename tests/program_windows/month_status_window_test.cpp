// "Situatia lunii" opened from the main window's Utilitare menu: a line not done has the button
// that makes it, the line turns done after it, and back to "de refacut" when the month changes.

#include "running_program.h"

#include "core/embedded_files.h"
#include "ui/month_status_window.h"

#include <QDir>
#include <QPushButton>
#include <QTableWidget>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

// The row of the line whose first cell is `what`; -1 when none.
int rowOf(QTableWidget *lines, const QString &what)
{
    for (int r = 0; r < lines->rowCount(); ++r)
        if (lines->item(r, 0) && lines->item(r, 0)->text() == what)
            return r;
    return -1;
}

QString stateOf(QTableWidget *lines, const QString &what)
{
    const int row = rowOf(lines, what);
    return row < 0 ? QStringLiteral("<no line>") : lines->item(row, 1)->text();
}

QPushButton *buttonOf(QTableWidget *lines, const QString &what)
{
    const int row = rowOf(lines, what);
    return row < 0 ? nullptr : qobject_cast<QPushButton *>(lines->cellWidget(row, 4));
}

TEST(MonthStatusWindow, ALineMadeFromItsButtonTurnsDoneAndBackToRedoWhenTheMonthChanges)
{
    RunningProgram p;
    WriteMissingFiles(p.f.program, p.f.data);
    p.logIn();
    p.f.messages.clear();
    QStringList opened;
    p.main.openDocument = [&opened](const QString &path) {
        opened << path;
        return true;
    };
    p.f.store->db().exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, NR_CERE, SUBSEMN, CNP, STATUT, CUAJUT, "
                                        "LOCALIT) VALUES (1, ?, 7, 'POPA ELENA', '2800101420011', 'APROBAT', 'X', 'ALBESTI')"),
                         {p.f.session->workMonthKey()});
    p.f.store->db().exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) "
                                        "VALUES (1, 1, 'POPA ELENA', '2800101420011', 900, 'TITULAR')"));
    const QString list = QStringLiteral("Lista persoanelor si varsta");
    bool seen = false;
    whenModalShown([&](QWidget *modal) {
        auto *window = qobject_cast<TMonthStatusF *>(modal);
        ASSERT_NE(window, nullptr);
        seen = true;
        QTableWidget *lines = window->lines();
        EXPECT_EQ(lines->item(rowOf(lines, "Cereri"), 1)->text(), "1");
        EXPECT_EQ(lines->item(rowOf(lines, "Cereri"), 3)->text(), "APROBAT 1");
        EXPECT_EQ(stateOf(lines, "Cereri fara numar de dispozitie"), "1");
        EXPECT_NE(buttonOf(lines, "Cereri fara numar de dispozitie"), nullptr);
        EXPECT_EQ(stateOf(lines, list), "nefacut");
        QPushButton *make = buttonOf(lines, list);
        ASSERT_NE(make, nullptr);
        EXPECT_EQ(make->text(), "Genereaza");
        QTest::mouseClick(make, Qt::LeftButton);
        EXPECT_EQ(opened.size(), 1) << "the report made and opened as from the menu";
        EXPECT_EQ(stateOf(lines, list), "facut");
        // the line names the kept copy that opened, not the work file deleted at exit (a long path
        // gives way at its start to fit the log line)
        QString shown = lines->item(rowOf(lines, list), 3)->text();
        if (shown.startsWith(QStringLiteral("...")))
            shown = shown.mid(3);
        EXPECT_TRUE(QDir::toNativeSeparators(opened.value(0)).endsWith(shown)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Documente"))) << shown.toStdString();
        EXPECT_EQ(buttonOf(lines, list), nullptr);
        EXPECT_EQ(stateOf(lines, "Export Date ANPIS - XML"), "nefacut");

        // the application changed after the list was made
        p.f.store->db().exec(QStringLiteral("UPDATE Cereri SET NR_MEMBRI = 2 WHERE NRCRT = 1"));
        window->load();
        EXPECT_EQ(stateOf(lines, list), "de refacut");
        ASSERT_NE(buttonOf(lines, list), nullptr);
        EXPECT_EQ(buttonOf(lines, list)->text(), "Reface");
        QTest::mouseClick(buttonOf(lines, list), Qt::LeftButton);
        EXPECT_EQ(stateOf(lines, list), "facut");
        window->reject();
    });
    p.chooseFromMenu("MBut4", p.main.utilitiesMenu(), QStringLiteral("Situatia lunii"));
    EXPECT_TRUE(seen);
}

}  // namespace
