// Random damage to a real archive, with a fixed seed so that a failure can be replayed:
// unpacking either succeeds or fails with a message, never crashes, and never leaves anything
// but plain files inside its own folder.

#include "backup/archive.h"

#include "backup_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace vatrix::backup;
using namespace vatrix::backup::testing;

namespace {

TEST(ArchiveRobustness, RandomFlipsAndTruncationsNeverEscapeOrCrash)
{
    QTemporaryDir root;
    const QDir box(root.path());
    const QString data = box.filePath("data");
    writeFile(QDir(data).filePath("Cereri.dbf"), tableLikeBytes(40'000, 21));
    writeFile(QDir(data).filePath("Oameni.dbf"), tableLikeBytes(9'000, 22));
    writeFile(QDir(data).filePath("a.bin"), randomBytes(3'000, 23));
    writeFile(QDir(data).filePath("Vatrix.set"), "[INDEX]\r\nCERERI=7\r\n");
    const QString original = box.filePath("original.VRX");
    ASSERT_TRUE(writeArchive(data, original));
    const QByteArray pristine = readFile(original);

    std::mt19937 rng(20231105);
    auto below = [&](qsizetype n) { return static_cast<qsizetype>(rng() % static_cast<quint32>(n)); };
    const QString archive = box.filePath("damaged.VRX");
    const QString out = box.filePath("out");
    int succeeded = 0;
    for (int round = 0; round < 600; ++round) {
        QByteArray bytes = pristine;
        switch (round % 4) {
        case 0:  // a few flipped bytes anywhere
            for (int k = 1 + below(4); k > 0; --k) {
                const qsizetype at = below(bytes.size());
                bytes[at] = static_cast<char>(bytes[at] ^ (1 + below(255)));
            }
            break;
        case 1:  // cut anywhere
            bytes.truncate(below(bytes.size()));
            break;
        case 2:  // a random value over a header field (count, name length, name, size of the first entry)
            bytes.replace(4 * below(6), 4, le32(static_cast<qint32>(rng())));
            break;
        case 3:  // a small value into a header field, which passes the first checks
            bytes.replace(4 * below(6), 4, le32(below(70'000) - 10));
            break;
        }
        writeFile(archive, bytes);
        QDir(out).removeRecursively();
        QString error;
        const bool ok = unpackArchive(archive, out, &error, {}, {.maxEntries = 100, .maxTotalBytes = 1 << 20});
        SCOPED_TRACE(round);
        EXPECT_EQ(ok, error.isEmpty()) << error.toStdString();
        succeeded += ok;

        EXPECT_EQ(box.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList({"damaged.VRX", "data", "original.VRX", "out"}));
        for (const QFileInfo &f : QDir(out).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            EXPECT_TRUE(f.isFile() && !f.isSymLink()) << f.fileName().toStdString();
            EXPECT_TRUE(isPlainEntryName(f.fileName())) << f.fileName().toStdString();
        }
        // The listing walks the same entries; where the unpacking succeeded it names the files written.
        const auto listed = listArchive(archive, nullptr, {.maxEntries = 100, .maxTotalBytes = 1 << 20});
        EXPECT_EQ(listed.has_value(), ok);
        if (ok && listed) {
            for (const ArchiveEntry &e : *listed)
                EXPECT_EQ(QFileInfo(QDir(out).filePath(e.name)).size(), e.size) << e.name.toStdString();
        }
    }
    // Flips inside the name bytes still give valid archives; the test sees both outcomes.
    EXPECT_GT(succeeded, 0);
    EXPECT_LT(succeeded, 600);
}

}  // namespace
