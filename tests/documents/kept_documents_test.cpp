// The office's kept copies of the documents: where they go in each mode, how they are named, that
// no copy replaces another, and that a copy that cannot be written leaves nothing half written.

#include "reports/kept_documents.h"

#include "../fault_injection.h"
#include "core/text/clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::test;

namespace {

struct KeptDocuments : ::testing::Test {
    QTemporaryDir root;
    QString documents = root.filePath("Documente");
    QString produced = root.filePath("Temp/Dispozitie0.rtf");
    // a month far from today's, so that a copy filed by today's month would show
    const QDate today = clock::today();
    const int monthKey = (today.year() - 3) * 12 + (today.month() % 12);
    const QString monthFolder = QString::number(today.year() - 3) + u'-'
                              + QStringLiteral("%1").arg(today.month() % 12 + 1, 2, 10, QLatin1Char('0'));

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(root.filePath("Temp")));
        ASSERT_TRUE(writeAll(produced, "{\\rtf1 first}"));
    }
};

TEST_F(KeptDocuments, TheFolderIsBesideTheDataOrBesideTheOpenedArchive)
{
    const QString program = root.filePath("Vatrix");
    const QString server = root.filePath("Server/Date");
    EXPECT_EQ(keptDocumentsFolder({program, program + "/Data", program + "/Data", program + "/Temp", {}}),
              QDir::cleanPath(program + "/Documente"));
    // network mode: beside the shared data, where every PC of the office finds them
    EXPECT_EQ(keptDocumentsFolder({program, server, program + "/Data", program + "/Temp", {}}),
              QDir::cleanPath(root.filePath("Server/Documente")));
    // backup mode: the data is a scratch copy that goes at exit; the archive's folder stays
    const QString scratch = program + "/Temp/SAV0";
    EXPECT_EQ(keptDocumentsFolder({scratch, scratch + "/Data", scratch + "/Data", program + "/Temp",
                                   root.filePath("Stick/Salvare.VRX")}),
              root.filePath("Stick/Documente"));
    EXPECT_EQ(keptDocumentsFolder({"/", "/", "/", "/Temp", {}}), "/Documente");
}

TEST_F(KeptDocuments, CopiesGoByMonthAndKindAndNeverReplaceEachOther)
{
    const KeptDocument first = keepDocument(documents, produced, monthKey, "Dispozitii", "Dispozitii de stabilire");
    ASSERT_TRUE(first.kept()) << first.error.toStdString();
    EXPECT_EQ(first.path, QDir(documents).filePath(monthFolder + "/Dispozitii/Dispozitii de stabilire.rtf"));
    EXPECT_EQ(readAll(first.path), "{\\rtf1 first}");

    // the next print reuses the temporary name; the kept copy stays as it was
    ASSERT_TRUE(writeAll(produced, "{\\rtf1 second}"));
    const KeptDocument second = keepDocument(documents, produced, monthKey, "Dispozitii", "Dispozitii de stabilire");
    ASSERT_TRUE(second.kept());
    EXPECT_EQ(second.path, QDir(documents).filePath(monthFolder + "/Dispozitii/Dispozitii de stabilire (2).rtf"));
    EXPECT_EQ(readAll(first.path), "{\\rtf1 first}");
    EXPECT_EQ(readAll(second.path), "{\\rtf1 second}");
    const KeptDocument third = keepDocument(documents, produced, monthKey, "Dispozitii", "Dispozitii de stabilire");
    EXPECT_TRUE(third.path.endsWith("Dispozitii de stabilire (3).rtf"));

    // the temporary folder goes at exit; the copies do not depend on it
    ASSERT_TRUE(QDir(root.filePath("Temp")).removeRecursively());
    EXPECT_EQ(readAll(first.path), "{\\rtf1 first}");
    EXPECT_EQ(filesIn(QFileInfo(first.path).absolutePath()).size(), 3);
}

TEST_F(KeptDocuments, WithoutAWorkMonthTheCopyGoesWithTodaysMonth)
{
    const clock::FixedForScope fixed(QDate(today.year() + 1, 2, 14));
    const KeptDocument copy = keepDocument(documents, produced, 0, "Formulare", "Cerere necompletata");
    EXPECT_EQ(QFileInfo(copy.path).dir().dirName(), "Formulare");
    EXPECT_EQ(QFileInfo(QFileInfo(copy.path).absolutePath()).dir().dirName(),
              QString::number(today.year() + 1) + "-02");
}

TEST_F(KeptDocuments, NamesArePlainNamesInsideTheirFolder)
{
    const struct {
        const char *name, *plain;
    } cases[] = {
        {"Cerere POPESCU ION (Anexa 26)", "Cerere POPESCU ION (Anexa 26)"},
        {"Cerere ../../EVIL/NAME ..", "Cerere _ _ EVIL NAME _"},
        {"a:b*c?d\"e<f>g|h\\i", "a b c d e f g h i"},
        {"CON", "_CON"},
        {"nul.rtf", "_nul.rtf"},
        {"LPT1", "_LPT1"},
        {"CONTROL", "CONTROL"},
        {"  ...  ", "Document"},
        {"tab\tand\nline", "tab and line"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(plainDocumentName(QString::fromLatin1(c.name)), QString::fromLatin1(c.plain)) << c.name;

    const KeptDocument copy = keepDocument(documents, produced, monthKey, "../Cereri", "../../x");
    ASSERT_TRUE(copy.kept());
    EXPECT_EQ(QFileInfo(copy.path).absolutePath(), QDir(documents).filePath(monthFolder + "/_ Cereri"));
}

TEST_F(KeptDocuments, AFolderThatTakesNoFileIsSaidAndNothingIsLeft)
{
    // "Documente" taken by a file: the folder cannot be made
    ASSERT_TRUE(writeAll(documents, "not a folder"));
    KeptDocument copy = keepDocument(documents, produced, monthKey, "Dispozitii", "Dispozitie");
    EXPECT_FALSE(copy.kept());
    EXPECT_TRUE(copy.error.contains(QDir::toNativeSeparators(documents))) << copy.error.toStdString();
    ASSERT_TRUE(QFile::remove(documents));

    // a full disk: no half copy under the document's name, no leftover beside it
    const QString folder = QDir(documents).filePath(monthFolder + "/Dispozitii");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(writeAll(produced, QByteArray(64 * 1024, 'x')));
    {
        FileSizeLimit limit(1024);
        copy = keepDocument(documents, produced, monthKey, "Dispozitii", "Dispozitie");
    }
    EXPECT_FALSE(copy.kept());
    EXPECT_FALSE(copy.error.isEmpty());
    EXPECT_EQ(filesIn(folder), QStringList());
}

TEST_F(KeptDocuments, AReadOnlyFolderIsSaid)
{
    SmallDisk disk(256);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    ASSERT_TRUE(disk.makeReadOnly());
    const KeptDocument copy = keepDocument(disk.path(), produced, monthKey, "Dispozitii", "Dispozitie");
    EXPECT_FALSE(copy.kept());
    EXPECT_TRUE(copy.error.contains(QDir::toNativeSeparators(disk.path()))) << copy.error.toStdString();
}

}  // namespace
