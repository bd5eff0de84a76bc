#include "core/embedded_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fault_injection.h"
#include "qt_printers.h"

using namespace vatrix;

TEST(EmbeddedFiles, MissingFilesAreWrittenAndEditedOnesKept)
{
    QTemporaryDir program, data;
    const QStringList first = WriteMissingFiles(program.path(), data.path());
    ASSERT_TRUE(first.contains(program.filePath("ico1.ico")));
    QFile icon(program.filePath("ico1.ico"));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    EXPECT_EQ(icon.readAll(), resourceBytes("poza", "ICO"));  // type and name in any case

    // every template of this build is written; an edited one survives the next start
    QStringList templates;
    for (const EmbeddedTemplate &t : templatesWrittenWhenMissing())
        if (hasResource(t.type, t.name))
            templates << data.filePath(t.fileName);
    for (const QString &path : templates)
        EXPECT_TRUE(first.contains(path)) << path.toStdString();
    if (!templates.isEmpty()) {
        QFile edited(templates.first());
        ASSERT_TRUE(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
        edited.write("edited");
        edited.close();
        ASSERT_TRUE(QFile::remove(templates.last()) || templates.size() == 1);
        const QStringList second = WriteMissingFiles(program.path(), data.path());
        EXPECT_FALSE(second.contains(templates.first()));
        QFile check(templates.first());
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), "edited");
        if (templates.size() > 1) {
            EXPECT_EQ(second, QStringList{templates.last()});
        }
    }
}

TEST(EmbeddedFiles, SaveResourceLeavesAFileItCannotReplace)
{
    QTemporaryDir dir;
    // a folder in the way cannot be removed as a file: the resource is not written
    ASSERT_TRUE(QDir().mkpath(dir.filePath("ico1.ico/inside")));
    EXPECT_FALSE(SaveResource("ICO", "POZA", dir.filePath("ico1.ico")));
    EXPECT_TRUE(QFileInfo(dir.filePath("ico1.ico/inside")).isDir());
    EXPECT_THROW(resourceBytes("MODEL", "NuExista"), std::logic_error);
}

TEST(EmbeddedFiles, AStartOnAFullDiskWritesNoEmptyTemplatesAndTheNextStartCompletesThem)
{
    test::SmallDisk disk(1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    QTemporaryDir program;
    QStringList templates;
    QHash<QString, QByteArray> expected;
    for (const EmbeddedTemplate &t : templatesWrittenWhenMissing())
        if (hasResource(t.type, t.name)) {
            templates << disk.filePath(t.fileName);
            expected[templates.last()] = resourceBytes(t.type, t.name);
        }
    if (templates.isEmpty())
        GTEST_SKIP() << "this build carries no templates";
    // an empty file left by an earlier failed write is not a template
    ASSERT_TRUE(test::writeAll(templates.first(), QByteArray()));
    disk.fill();
    const QStringList written = WriteMissingFiles(program.path(), disk.path());
    for (const QString &path : templates) {
        EXPECT_FALSE(written.contains(path)) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).size(), 0) << path.toStdString();
    }
    QStringList left = test::filesIn(disk.path());
    left.removeAll("filler");
    // the one empty file was there before; nothing else, no temporary file
    EXPECT_EQ(left, QStringList{QFileInfo(templates.first()).fileName()});

    QFile::remove(disk.filePath("filler"));
    const QStringList again = WriteMissingFiles(program.path(), disk.path());
    for (const QString &path : templates) {
        EXPECT_TRUE(again.contains(path)) << path.toStdString();
        EXPECT_EQ(test::readAll(path), expected[path]);
    }
}

TEST(EmbeddedFiles, SaveResourceOnAFullDiskKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Referat.rtf");
    ASSERT_TRUE(test::writeAll(path, "the office's own template"));
    bool saved;
    {
        test::FileSizeLimit full(16);
        saved = SaveResource("ICO", "POZA", path);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(test::readAll(path), "the office's own template");
    EXPECT_EQ(test::filesIn(dir.path()), QStringList{"Referat.rtf"});
    EXPECT_TRUE(SaveResource("ICO", "POZA", path));
    EXPECT_EQ(test::readAll(path), resourceBytes("POZA", "ICO"));
}
