#include "core/file_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;

TEST(FileUtils, TempFileNameSkipsNamesThatCannotBeDeleted)
{
    QTemporaryDir temp;
    EXPECT_EQ(TempFileName(temp.path(), "Lege", ".pdf"), temp.filePath("TmpL226/Lege0.pdf"));
    // a folder standing where Lege0.pdf would go cannot be removed as a file
    ASSERT_TRUE(QDir().mkpath(temp.filePath("TmpL226/Lege0.pdf/x")));
    EXPECT_EQ(TempFileName(temp.path(), "Lege", ".pdf"), temp.filePath("TmpL226/Lege1.pdf"));
    QFile old(temp.filePath("TmpL226/Lege1.pdf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    EXPECT_EQ(TempFileName(temp.path(), "Lege", ".pdf"), temp.filePath("TmpL226/Lege1.pdf"));
    EXPECT_FALSE(QFileInfo::exists(temp.filePath("TmpL226/Lege1.pdf")));
}

TEST(FileUtils, FreshTempFolderIsEmptyAndDeleteFolderRemovesTrees)
{
    QTemporaryDir temp;
    const QString first = FreshTempFolder(temp.path(), "SAV");
    EXPECT_EQ(first, temp.filePath("SAV0"));
    QFile f(first + "/a.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // an existing folder is cleaned and reused
    EXPECT_EQ(FreshTempFolder(temp.path(), "SAV"), first);
    EXPECT_TRUE(QDir(first).isEmpty());
    ASSERT_TRUE(QDir().mkpath(first + "/sub/deeper"));
    EXPECT_TRUE(DeleteFolder(first));
    EXPECT_FALSE(QFileInfo::exists(first));
}

TEST(FileUtils, MoveByCopyKeepsTheSourceWhenTheTargetFails)
{
    QTemporaryDir temp;
    const QString source = temp.filePath("a.bin");
    QByteArray data(100000, 'x');
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    EXPECT_FALSE(MoveByCopy(source, temp.filePath("missing/dir/b.bin")));
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_FALSE(MoveByCopy(temp.filePath("none"), temp.filePath("b.bin")));
    EXPECT_TRUE(MoveByCopy(source, temp.filePath("b.bin")));
    EXPECT_FALSE(QFileInfo::exists(source));
    QFile b(temp.filePath("b.bin"));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), data);
}
