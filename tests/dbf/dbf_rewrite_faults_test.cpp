// Pack and alter write the whole table anew under another name and rename it over the old one.
// A full disk or a write cut at any point must leave the old table byte for byte, name the
// table in the error and leave no temporary file beside it; a failed creation leaves nothing.

#include "core/dbf/dbf_table.h"
#include "dbf_test_support.h"
#include "fault_injection.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <functional>

using namespace vatrix::dbf;
using namespace vatrix::dbf::test;
namespace faults = vatrix::test;

namespace {

// Large enough that the new table goes to the disk in several pieces, not only at the end.
constexpr int kRows = 200;

struct Rewrite {
    const char *name;
    std::function<bool(const QString &path, QString *error)> run;
};

const QList<Rewrite> &rewrites()
{
    static const QList<Rewrite> all{
        {"pack", [](const QString &path, QString *error) { return packTable(path, error); }},
        {"alter adding a field", [](const QString &path, QString *error) { return alterTable(path, {Char("OBS", 100)}, {}, error); }},
        {"alter dropping a field", [](const QString &path, QString *error) { return alterTable(path, {}, {"ADRESA"}, error); }},
    };
    return all;
}

void expectTableKept(const QString &path, const QByteArray &before, const QStringList &filesBefore, bool ok,
                     const QString &error)
{
    EXPECT_FALSE(ok);
    EXPECT_TRUE(error.contains(QFileInfo(path).fileName())) << error.toStdString();
    EXPECT_TRUE(faults::readAll(path) == before) << "the table changed";
    QStringList left = faults::filesIn(QFileInfo(path).absolutePath());
    left.removeAll(QStringLiteral("filler"));
    EXPECT_EQ(left, filesBefore);
}

}  // namespace

TEST(DbfRewriteFaults, FullDiskLeavesTheTableAsItWas)
{
    faults::SmallDisk disk(1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    for (const Rewrite &rewrite : rewrites()) {
        SCOPED_TRACE(rewrite.name);
        QFile::remove(disk.filePath("Cereri.dbf"));
        const QString path = generatedCereri(disk.path(), kRows);
        const QByteArray before = faults::readAll(path);
        ASSERT_GT(before.size(), 64 * 1024);
        const QStringList filesBefore = faults::filesIn(disk.path());
        disk.fill();
        QString error;
        const bool ok = rewrite.run(path, &error);
        expectTableKept(path, before, filesBefore, ok, error);

        // with room again the same rewrite goes through: it was the disk
        QFile::remove(disk.filePath("filler"));
        ASSERT_TRUE(rewrite.run(path, &error)) << error.toStdString();
        EXPECT_NE(faults::readAll(path), before);
        EXPECT_EQ(faults::filesIn(disk.path()), filesBefore);
    }
}

TEST(DbfRewriteFaults, WriteFailingAnywhereLeavesTheTableAsItWas)
{
    for (const Rewrite &rewrite : rewrites()) {
        SCOPED_TRACE(rewrite.name);
        // the size of the new table, from the same rewrite done on a copy
        QTemporaryDir scratch;
        const QString copy = generatedCereri(scratch.path(), kRows);
        QString error;
        ASSERT_TRUE(rewrite.run(copy, &error)) << error.toStdString();
        const QByteArray rewritten = faults::readAll(copy);

        QTemporaryDir dir;
        const QString path = generatedCereri(dir.path(), kRows);
        const QByteArray before = faults::readAll(path);
        const QStringList filesBefore = faults::filesIn(dir.path());
        // cut at the first byte, in the middle, at the very last byte (the end mark)
        for (const rlim_t limit : {rlim_t(0), rlim_t(rewritten.size() / 2), rlim_t(rewritten.size() - 1)}) {
            SCOPED_TRACE(limit);
            bool ok;
            {
                faults::FileSizeLimit cut(limit);
                ok = rewrite.run(path, &error);
            }
            expectTableKept(path, before, filesBefore, ok, error);
        }
        ASSERT_TRUE(rewrite.run(path, &error)) << error.toStdString();
        // once nothing is cut it gives the same bytes as the rewrite of the copy
        EXPECT_TRUE(faults::readAll(path) == rewritten);
    }
}

// A new table is never left half written: a creation that cannot write the header leaves no
// file, so the next start creates it again instead of refusing a damaged one.
TEST(DbfRewriteFaults, CreationThatCannotWriteLeavesNoTable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Oameni.dbf");
    QString error;
    bool ok;
    {
        faults::FileSizeLimit cut(100);  // inside the field descriptors
        ok = createTable(path, oameniFields(), &error);
    }
    EXPECT_FALSE(ok);
    EXPECT_TRUE(error.contains("Oameni.dbf")) << error.toStdString();
    EXPECT_EQ(faults::filesIn(dir.path()), QStringList());
    ASSERT_TRUE(createTable(path, oameniFields(), &error)) << error.toStdString();
    EXPECT_TRUE(readFields(path, &error).has_value()) << error.toStdString();
}
