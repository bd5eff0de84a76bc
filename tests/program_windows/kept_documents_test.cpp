// Every document the program makes is kept in the office's "Documente" folder, opened from the
// main window as a clerk does, on a desktop where no program opens documents and no file browser
// runs: the message names the kept copy, never the temporary file that goes at exit, and says
// where its folder is; the next print does not replace it; a copy that cannot be written is said.

#include "running_program.h"

#include "core/embedded_files.h"
#include "core/file_utils.h"

#include <QAction>
#include <QDir>
#include <QFile>

#include <sys/mount.h>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

struct NothingOpens {
    RunningProgram p;
    QStringList opened;
    QString documents = p.f.root.filePath("Documente/2026-11");

    NothingOpens()
    {
        WriteMissingFiles(p.f.program, p.f.data);
        p.logIn();
        p.f.messages.clear();  // "no password yet"
        const auto refuse = [this](const QString &path) {
            opened << path;
            return false;
        };
        p.main.openDocument = refuse;
        p.applications.openDocument = refuse;
        p.f.store->db().exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, NR_CERE, SUBSEMN, CNP, STATUT, CUAJUT, "
                                            "LOCALIT) VALUES (1, ?, 7, 'POPA ELENA', '2800101420011', 'APROBAT', 'X', 'ALBESTI')"),
                             {p.f.session->workMonthKey()});
        p.f.store->db().exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) "
                                            "VALUES (1, 1, 'POPA ELENA', '2800101420011', 900, 'TITULAR')"));
    }
    void print(const char *what)
    {
        const QString entry = QString::fromLatin1(what);
        if (entry == "ListCereL")
            p.open("MBut2", [](QWidget *list) { list->findChild<QAction *>("ListCereL")->trigger(); });
        else
            p.chooseFromMenu("MBut3", p.main.reportsMenu(), entry);
    }
};

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(KeptDocumentsFromTheWindows, AnUnopenedDocumentIsKeptNamedAndNotReplacedByTheNextPrint)
{
    const struct {
        const char *entry, *file, *second;
    } cases[] = {
        {"Anexa 26 - Cerere", "Formulare/Cerere necompletata.rtf", "Formulare/Cerere necompletata (2).rtf"},
        {"ListCereL", "Cereri/Cerere POPA ELENA (Anexa 26).rtf", "Cereri/Cerere POPA ELENA (Anexa 26) (2).rtf"},
        {"Lista persoanelor si varsta", "Liste de control/Lista persoanelor si varsta.xls",
         "Liste de control/Lista persoanelor si varsta (2).xls"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        NothingOpens n;
        n.print(c.entry);
        const QString kept = QDir(n.documents).filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(QFileInfo(kept).isFile()) << n.p.f.lastText().toStdString();
        const QByteArray first = bytesOf(kept);
        ASSERT_FALSE(first.isEmpty());
        // asked with the kept copy, then told where its folder is, since the folder would not open either
        ASSERT_EQ(n.p.f.messages.size(), 2);
        const dialogs::MessageRequest &failed = n.p.f.messages[0];
        EXPECT_TRUE(failed.text.contains(u'\r' + QDir::toNativeSeparators(kept) + u'\r')) << failed.text.toStdString();
        EXPECT_FALSE(failed.text.contains(QDir::toNativeSeparators(n.p.f.temp)));
        EXPECT_EQ(failed.buttons, dialogs::Da | dialogs::Nu);
        const QString folder = QFileInfo(kept).absolutePath();
        EXPECT_EQ(n.opened, QStringList({kept, folder}));
        EXPECT_TRUE(n.p.f.messages[1].text.contains(QDir::toNativeSeparators(folder))) << n.p.f.messages[1].text.toStdString();

        // the next print of the same kind gets a name of its own
        n.p.f.answer = dialogs::Nu;
        n.print(c.entry);
        const QString second = QDir(n.documents).filePath(QString::fromLatin1(c.second));
        EXPECT_TRUE(QFileInfo(second).isFile());
        EXPECT_EQ(n.p.f.messages.size(), 3);
        EXPECT_TRUE(n.p.f.lastText().contains(QDir::toNativeSeparators(second)));
        EXPECT_EQ(bytesOf(kept), first);

        // the temporary folder goes at exit; the office's copies stay
        ASSERT_TRUE(DeleteFolder(n.p.f.temp));
        EXPECT_EQ(bytesOf(kept), first);
        EXPECT_TRUE(QFileInfo(second).isFile());
    }
}

TEST(KeptDocumentsFromTheWindows, ACopyThatCannotBeWrittenIsSaid)
{
    NothingOpens n;
    const QString documents = n.p.f.root.filePath("Documente");
    ASSERT_TRUE(QDir().mkpath(documents));
    if (::mount("tmpfs", QFile::encodeName(documents).constData(), "tmpfs", MS_RDONLY, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a read-only folder here (needs root)";
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(documents).constData(), MNT_DETACH); });
    n.p.f.answer = dialogs::Nu;
    n.print("Anexa 26 - Cerere");
    ASSERT_EQ(n.p.f.messages.size(), 2);
    const dialogs::MessageRequest &refused = n.p.f.messages[0];
    EXPECT_EQ(refused.kind, dialogs::Error);
    EXPECT_TRUE(refused.text.contains(QDir::toNativeSeparators(documents))) << refused.text.toStdString();
    // the document is there all the same, for this run: opened from the temporary folder, and said so
    ASSERT_EQ(n.opened.size(), 1);
    EXPECT_TRUE(n.opened[0].startsWith(n.p.f.temp));
    EXPECT_TRUE(refused.text.contains(QDir::toNativeSeparators(n.opened[0])));
    EXPECT_TRUE(n.p.f.messages[1].text.contains(QDir::toNativeSeparators(n.opened[0])));
    EXPECT_EQ(QDir(documents).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

}  // namespace
