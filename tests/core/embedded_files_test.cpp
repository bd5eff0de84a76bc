#include "core/embedded_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
