#include "reports/office_identity.h"
#include "reports/report_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fault_injection.h"
#include "qt_printers.h"

using namespace vatrix;

TEST(OfficeIdentity, TheLongAndShortTextsOfCountyAndUat)
{
    OfficeSettings office = OfficeSettings::defaults();
    office.county = QStringLiteral("ALBA");
    office.countyCode = QStringLiteral("AB");
    office.uatKind = QStringLiteral("COMUNA");
    office.uatName = QStringLiteral("Sohodol");
    EXPECT_EQ(countyTextA(office), QStringLiteral("AB   ALBA"));
    EXPECT_EQ(countyTextB(office), QStringLiteral("ALBA"));
    EXPECT_EQ(uatTextA(office), QStringLiteral("Sohodol"));
    EXPECT_EQ(uatTextB(office), QStringLiteral("COMUNA Sohodol"));
}

TEST(ReportFolder, TheReplacementQuestionIsAskedOnlyForAFileThatIsThere)
{
    QTemporaryDir temp;
    const ReportFile file{temp.path(), QStringLiteral("ANPIS_123.xml")};
    EXPECT_EQ(file.path(), temp.filePath("ANPIS_123.xml"));
    EXPECT_TRUE(replacementQuestion(file).isEmpty());
    ASSERT_TRUE(test::writeAll(file.path(), "vechi"));
    EXPECT_EQ(replacementQuestion(file), QStringLiteral("\r Fisierul ANPIS_123.xml exista!\rDoriti sa-l inlocuim?"));
    // a folder of that name is in the way just as much
    const ReportFile folder{temp.path(), QStringLiteral("sub")};
    ASSERT_TRUE(QDir(temp.path()).mkdir("sub"));
    EXPECT_FALSE(replacementQuestion(folder).isEmpty());
}

TEST(ReportFolder, AWorkFileIsDeliveredWholeIntoAFolderMadeForIt)
{
    QTemporaryDir scratch, out;
    const QString work = scratch.filePath("lucru.xls");
    ASSERT_TRUE(test::writeAll(work, "nou"));
    const QString target = out.filePath("Rapoarte/2026/Stat.xls");
    QString error;
    ASSERT_TRUE(deliverWorkFile(work, target, &error)) << error.toStdString();
    EXPECT_EQ(test::readAll(target), QByteArray("nou"));
    EXPECT_FALSE(QFileInfo::exists(work));

    // a second delivery replaces the first
    ASSERT_TRUE(test::writeAll(work, "mai nou"));
    ASSERT_TRUE(deliverWorkFile(work, target, &error)) << error.toStdString();
    EXPECT_EQ(test::readAll(target), QByteArray("mai nou"));
}

TEST(ReportFolder, AFailedDeliveryKeepsTheOldFileAndDropsTheWorkFile)
{
    test::SmallDisk disk(64);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    QTemporaryDir scratch;
    const QString target = disk.path() + QStringLiteral("/Stat.xls");
    ASSERT_TRUE(test::writeAll(target, "vechi"));
    // larger than the disk: the copy across file systems cannot be written whole
    const QString work = scratch.filePath("lucru.xls");
    ASSERT_TRUE(test::writeAll(work, QByteArray(256 * 1024, 'x')));
    QString error;
    EXPECT_FALSE(deliverWorkFile(work, target, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Stat.xls"))) << error.toStdString();
    EXPECT_EQ(test::readAll(target), QByteArray("vechi"));
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_EQ(test::filesIn(disk.path()), QStringList{QStringLiteral("Stat.xls")});
}

TEST(ReportFolder, ADeliveryWhoseFolderCannotBeMadeFailsAndDropsTheWorkFile)
{
    QTemporaryDir scratch, out;
    ASSERT_TRUE(test::writeAll(out.filePath("fisier"), "nu e folder"));
    const QString work = scratch.filePath("lucru.xls");
    ASSERT_TRUE(test::writeAll(work, "nou"));
    QString error;
    EXPECT_FALSE(deliverWorkFile(work, out.filePath("fisier/Stat.xls"), &error));
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_EQ(test::readAll(out.filePath("fisier")), QByteArray("nu e folder"));
}
