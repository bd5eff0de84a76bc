/*
 * Checks that the files carried inside the program reach the program and data folders without
 * overwriting what the office has changed there. WriteMissingFiles fills in absent or empty files,
 * ReplaceSupersededTemplates swaps a template only when its hash is that of a known earlier
 * version, and SaveResource writes a single resource. Expected content is read back through
 * resourceBytes, and hasResource filters the templates, so the tests follow whatever the build
 * carries and several skip when it carries too few. Failed writes are provoked with a full disk or
 * a file size limit, then the same call is repeated without the obstacle to show that it completes
 * the work.
 */
#include "core/embedded_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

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
    // The table may name templates that this build does not carry; only those with a resource
    // behind them can be expected on disk.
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
            // The list is compared whole, so apart from the deleted template nothing may be
            // written again, the icon included.
            EXPECT_EQ(second, QStringList{templates.last()});
        }
    }
}

TEST(EmbeddedFiles, SaveResourceLeavesAFileItCannotReplace)
{
    QTemporaryDir dir;
    // a folder in the way cannot be removed as a file: the resource is not written
    ASSERT_TRUE(QDir().mkpath(dir.filePath("ico1.ico/inside")));
    // The folder has something in it, so it cannot be removed as an empty directory either.
    EXPECT_FALSE(SaveResource("ICO", "POZA", dir.filePath("ico1.ico")));
    EXPECT_TRUE(QFileInfo(dir.filePath("ico1.ico/inside")).isDir());
    // Asking for an unknown resource throws instead of returning empty bytes, which is why the
    // loops here call hasResource first.
    EXPECT_THROW(resourceBytes("MODEL", "NuExista"), std::logic_error);
}

// An empty file counts as missing. That matters after a failed write: a leftover of size 0 taken
// for an edited template would be kept for good.
TEST(EmbeddedFiles, AStartOnAFullDiskWritesNoEmptyTemplatesAndTheNextStartCompletesThem)
{
    test::SmallDisk disk(1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    // The program folder is on the ordinary disk, so only the writes to the data folder run out of
    // space.
    QTemporaryDir program;
    QStringList templates;
    QHash<QString, QByteArray> expected;
    for (const EmbeddedTemplate &t : templatesWrittenWhenMissing())
        if (hasResource(t.type, t.name)) {
            templates << disk.filePath(t.fileName);
            // Keyed by full path, the same form in which WriteMissingFiles reports what it wrote.
            expected[templates.last()] = resourceBytes(t.type, t.name);
        }
    if (templates.isEmpty())
        GTEST_SKIP() << "this build carries no templates";
    // an empty file left by an earlier failed write is not a template
    ASSERT_TRUE(test::writeAll(templates.first(), QByteArray()));
    // Filled only after the empty file has been made, since creating it needs the disk to accept a
    // write.
    disk.fill();
    const QStringList written = WriteMissingFiles(program.path(), disk.path());
    for (const QString &path : templates) {
        EXPECT_FALSE(written.contains(path)) << path.toStdString();
        // QFileInfo gives size 0 for an absent file as well, so this accepts both states; the
        // folder listing below tells them apart.
        EXPECT_EQ(QFileInfo(path).size(), 0) << path.toStdString();
    }
    QStringList left = test::filesIn(disk.path());
    left.removeAll("filler");
    // the one empty file was there before; nothing else, no temporary file
    EXPECT_EQ(left, QStringList{QFileInfo(templates.first()).fileName()});

    QFile::remove(disk.filePath("filler"));
    // With space available again every template must be reported, including the first, whose empty
    // file was there all along.
    const QStringList again = WriteMissingFiles(program.path(), disk.path());
    for (const QString &path : templates) {
        EXPECT_TRUE(again.contains(path)) << path.toStdString();
        EXPECT_EQ(test::readAll(path), expected[path]);
    }
}

// The old file has to survive until the new bytes are completely written. Removing or truncating
// it first would lose the office's text when the write fails.
TEST(EmbeddedFiles, SaveResourceOnAFullDiskKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Referat.rtf");
    ASSERT_TRUE(test::writeAll(path, "the office's own template"));
    bool saved;
    {
        // The limit is lowered only after the 25 bytes of the old file are written, and the inner
        // block ends it before the results are checked.
        test::FileSizeLimit full(16);
        saved = SaveResource("ICO", "POZA", path);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(test::readAll(path), "the office's own template");
    EXPECT_EQ(test::filesIn(dir.path()), QStringList{"Referat.rtf"});
    // The same call succeeds once the limit is gone, so the failure above came from the limit and
    // not from the path or the resource.
    EXPECT_TRUE(SaveResource("ICO", "POZA", path));
    EXPECT_EQ(test::readAll(path), resourceBytes("POZA", "ICO"));
}

// A template changed without its new hash among the shipped versions would never replace itself
// in the folders that hold it.
TEST(EmbeddedFiles, EveryTemplateThisBuildCarriesIsAmongTheShippedVersions)
{
    for (const EmbeddedTemplate &t : templatesWrittenWhenMissing()) {
        if (!hasResource(t.type, t.name))
            continue;
        const QByteArray hash = templateHash(resourceBytes(t.type, t.name));
        // File name and hash must match in the same entry; the right hash listed under another
        // template's name does not count.
        const bool listed = std::any_of(shippedTemplateVersions().begin(), shippedTemplateVersions().end(),
                                        [&](const ShippedTemplate &s) { return qstrcmp(s.fileName, t.fileName) == 0 && hash == s.sha256; });
        EXPECT_TRUE(listed) << "add {\"" << t.fileName << "\", \"" << hash.toStdString() << "\"} to shippedTemplateVersions()";
    }
}

namespace {

// Made-up bytes of an earlier build's version of a template.
QByteArray earlierBytes(const char *fileName) { return QByteArray("{\\rtf1 ") + fileName + " of an earlier build}"; }

// The templates this build carries, and the versions the tests let them have shipped: a made-up
// earlier one and the current one. ShippedTemplate points into `hashes`.
struct ShippedForTest {
    // Pointers into the list that templatesWrittenWhenMissing() returns, so they are good only as
    // long as that list exists.
    QList<const EmbeddedTemplate *> carried;
    // Two entries for each carried template, in the same order: the made-up earlier version at the
    // even index, the current one at the odd index.
    QList<QByteArray> hashes;
    QList<ShippedTemplate> shipped;
    ShippedForTest()
    {
        for (const EmbeddedTemplate &t : templatesWrittenWhenMissing())
            if (hasResource(t.type, t.name))
                carried << &t;
        for (const EmbeddedTemplate *t : carried)
            hashes << templateHash(earlierBytes(t->fileName)) << templateHash(resourceBytes(t->type, t->name));
        // Dividing the index by two leads back to the template: hashes 4 and 5 both belong to
        // carried[2], 4 being its earlier version and 5 its current one. The entries hold bare
        // pointers, so `hashes` must stay unchanged and alive while `shipped` is in use.
        for (qsizetype i = 0; i < hashes.size(); ++i)
            shipped.append(ShippedTemplate{carried[i / 2]->fileName, hashes[i].constData()});
    }
};

}  // namespace

// Each case is played on a different template, case i on carried[i], and a single call handles
// them all. This also shows that replacing one file leaves its neighbours alone.
TEST(EmbeddedFiles, OnlyTheUneditedTemplatesOfAnEarlierBuildAreReplaced)
{
    const ShippedForTest versions;
    struct Case {
        const char *what;
        // Null and empty are different here: QByteArray() means that no file is made,
        // QByteArray("") makes a file of 0 bytes.
        std::function<QByteArray(const EmbeddedTemplate &)> bytes;  // a null array: no file
        bool replaced;
    };
    const QList<Case> cases{
        {"an earlier build's, never edited", [](const EmbeddedTemplate &t) { return earlierBytes(t.fileName); }, true},
        {"edited by the office, or written by a newer build (neither is a version this build knows)",
         [](const EmbeddedTemplate &t) { return earlierBytes(t.fileName) + "\\par Primaria VALEA MARE"; }, false},
        {"this build's own", [](const EmbeddedTemplate &t) { return resourceBytes(t.type, t.name); }, false},
        {"an empty file, left to the missing files' step", [](const EmbeddedTemplate &) { return QByteArray(""); }, false},
        {"missing", [](const EmbeddedTemplate &) { return QByteArray(); }, false},
    };
    // With fewer templates than cases, carried[i] would run past the end of the list.
    if (versions.carried.size() < cases.size())
        GTEST_SKIP() << "this build carries too few templates";
    QTemporaryDir data;
    QStringList expected;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QByteArray bytes = cases[i].bytes(*versions.carried[i]);
        const QString path = data.filePath(versions.carried[i]->fileName);
        if (!bytes.isNull()) {
            ASSERT_TRUE(test::writeAll(path, bytes));
        }
        if (cases[i].replaced)
            expected << path;
    }
    // Only the first case is marked as replaced, so the returned list must hold exactly that one
    // path.
    EXPECT_EQ(ReplaceSupersededTemplates(data.path(), versions.shipped), expected);
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const EmbeddedTemplate &t = *versions.carried[i];
        const QByteArray before = cases[i].bytes(t);
        const QByteArray now = test::readAll(data.filePath(t.fileName));
        // Three outcomes: a replaced file has this build's bytes, a file that never existed must
        // still be absent, which reads as "<missing>", and any other keeps the bytes it started
        // with.
        const QByteArray expectedNow = cases[i].replaced ? resourceBytes(t.type, t.name)
                                       : before.isNull()  ? QByteArray("<missing>")
                                                          : before;
        EXPECT_TRUE(now == expectedNow);
    }
    // One case creates no file, so five cases leave four files; a fifth would be a leftover or a
    // template that this step should not have created.
    EXPECT_EQ(test::filesIn(data.path()).size(), cases.size() - 1) << "no temporary file left";
    // the next start has nothing more to do
    EXPECT_EQ(ReplaceSupersededTemplates(data.path(), versions.shipped), QStringList());
}

TEST(EmbeddedFiles, AnEarlierTemplateThatCannotBeReplacedStaysWhole)
{
    const ShippedForTest versions;
    if (versions.carried.isEmpty())
        GTEST_SKIP() << "this build carries no templates";
    const EmbeddedTemplate &t = *versions.carried.first();
    QTemporaryDir data;
    const QString path = data.filePath(t.fileName);
    ASSERT_TRUE(test::writeAll(path, earlierBytes(t.fileName)));
    QStringList replaced;
    {
        // Set after the earlier version is on disk, so that only the replacement meets the limit.
        test::FileSizeLimit full(16);  // the new bytes cannot be written
        replaced = ReplaceSupersededTemplates(data.path(), versions.shipped);
    }
    // A template that could not be replaced must not be reported as replaced.
    EXPECT_EQ(replaced, QStringList());
    EXPECT_TRUE(test::readAll(path) == earlierBytes(t.fileName));
    EXPECT_EQ(test::filesIn(data.path()), QStringList{t.fileName});
    // tried again at the next start
    EXPECT_EQ(ReplaceSupersededTemplates(data.path(), versions.shipped), QStringList{path});
    // The failed attempt left the earlier bytes intact, so their hash is still recognised and the
    // second call can finish the replacement.
    EXPECT_TRUE(test::readAll(path) == resourceBytes(t.type, t.name));
}
