// "Import dosare din VMG sau ASF" as a clerk uses it: from the main window's "Perioada", the
// import menu, the archive chosen in the file dialog, the message at the end.
#include "running_program.h"

#include "register_import/register_archive_support.h"

#include "core/dialogs/progress_window.h"

#include <QFileDialog>
#include <QLineEdit>

using namespace vatrix;
using namespace vatrix::testing;

namespace {

// Opens the working months window and chooses `entry` of its import menu, then `archive` (or
// cancels when empty) in the file dialog; returns the dialog's title and filters.
QString importFromMenu(RunningProgram &p, const char *entry, const QString &archive)
{
    QString asked;
    p.open("MBut1", [&](QWidget *period) {
        QMenu *menu = nullptr;
        for (QMenu *m : period->findChildren<QMenu *>())
            if (m->findChild<QAction *>(QString::fromLatin1(entry)))
                menu = m;
        ASSERT_TRUE(menu);
        QTest::mouseClick(in<QPushButton>(period, "ImportB"), Qt::LeftButton);
        ASSERT_TRUE(menu->isVisible());
        whenModalShown([&](QWidget *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            ASSERT_TRUE(files);
            asked = files->windowTitle() + u'|' + files->nameFilters().join(u';');
            if (archive.isEmpty()) {
                files->reject();
                return;
            }
            // typed into the name box, as a clerk may
            auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(name);
            name->setText(archive);
            QTest::keyClick(name, Qt::Key_Return);
        });
        QAction *action = menu->findChild<QAction *>(QString::fromLatin1(entry));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    });
    return asked;
}

qint64 countOf(Store &store, const QString &sql)
{
    dbf::Query q(store.db(), sql);
    return q.next() ? q.integer(0) : -1;
}

TEST(RegisterImportWindow, TheMenuImportsTheChosenArchiveAndSaysSo)
{
    RunningProgram p;
    const QString folder = p.f.root.filePath(QStringLiteral("vmg"));
    RegisterTables t;
    t.applications << RegisterRow{7, 70, QDate(2026, 10, 1), QStringLiteral("Ionescu Ţuţu"), QStringLiteral("1800101000011"),
                                  QStringLiteral("Morii"), QStringLiteral("1"), QString(), QString(), QString(), QString(),
                                  QStringLiteral("Albeşti"), 1, "10", "0", "0", QString(), QString(), QString(),
                                  QStringLiteral("APROBATA")};
    t.persons << RegisterRow{7, 1, QStringLiteral("Ionescu Ţuţu"), QStringLiteral("1800101000011"), "10", "0", "0", 1, "DA"};
    writeRegisterFolder(folder, true, t);
    const QString archive = p.f.root.filePath(QStringLiteral("office.416"));
    packRegisterFolder(folder, archive);

    // cancelled: nothing happens
    EXPECT_EQ(importFromMenu(p, "ImportdinVMG1", {}), QStringLiteral("Alegeti o Salvare L416|Salvare L416 (*.416)"));
    EXPECT_TRUE(p.f.messages.isEmpty());
    EXPECT_EQ(countOf(*p.f.store, QStringLiteral("SELECT COUNT(*) FROM Cereri")), 0);

    EXPECT_EQ(importFromMenu(p, "ImportdinVMG1", archive), QStringLiteral("Alegeti o Salvare L416|Salvare L416 (*.416)"));
    ASSERT_EQ(p.f.messages.size(), 1);
    EXPECT_EQ(p.f.messages[0].title, QStringLiteral("Import din Legea 416"));
    EXPECT_EQ(p.f.messages[0].text, QStringLiteral("\rCererile au fost importate cu succes!"));
    EXPECT_EQ(p.f.messages[0].kind, dialogs::Information);
    EXPECT_FALSE(dialogs::TContor::instance().isVisible());
    EXPECT_EQ(countOf(*p.f.store, QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE LUNACRT=1 AND SUBSEMN='Ionescu Ţuţu'")), 1);
    EXPECT_EQ(countOf(*p.f.store, QStringLiteral("SELECT COUNT(*) FROM Oameni")), 1);

    // the VMG archive given to the ASF import: no Anchete with its columns, the archive is refused
    EXPECT_EQ(importFromMenu(p, "ImportdinASF1", archive), QStringLiteral("Alegeti o Salvare ASF|Salvare ASF (*.as2)"));
    ASSERT_EQ(p.f.messages.size(), 2);
    EXPECT_EQ(p.f.messages[1].title, QStringLiteral("Preluare ASF"));
    EXPECT_TRUE(p.f.messages[1].text.startsWith(QStringLiteral("\rArhiva este defecta!"))) << p.f.messages[1].text.toStdString();
    EXPECT_EQ(p.f.messages[1].kind, dialogs::Error);
    EXPECT_EQ(countOf(*p.f.store, QStringLiteral("SELECT COUNT(*) FROM Cereri")), 1);
}

}  // namespace
