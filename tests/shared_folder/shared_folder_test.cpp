// Four programs storing applications with their members and one program started over and over,
// all on one data folder: no key is handed out twice and no member is left without its application.
#include "core/settings.h"
#include "core/store.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;

namespace {

// Lets several processes write to one data folder at the same time, then opens the folder itself
// and counts what they left. The storing helpers print their keys, which are gathered in one set
// to find repeats, and the tables are then queried for the same totals. single() returns the first
// column of the first row, or -1 without a row, so a missing result cannot pass for a count of 0.
qint64 single(Store &store, const QString &sql)
{
    dbf::Query q(store.db(), sql);
    return q.next() ? q.integer(0) : -1;
}

}  // namespace

TEST(SharedFolder, StoringProgramsAndARestartingOneNeverShareAKey)
{
    QTemporaryDir root;
    const QString data = root.filePath("Data");
    constexpr int kStorers = 4;
    constexpr int kPerStorer = 25;
    constexpr int kStarts = 12;

    // the first start creates the tables
    QProcess first;
    // This start runs alone and to its end, because the storing programs attach tables that must
    // already exist.
    first.start(QStringLiteral(VATRIX_RESTART_HELPER), {data, root.filePath("first"), "1"});
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();

    std::vector<std::unique_ptr<QProcess>> storers;
    // All are started before the first wait, so they overlap with each other and with the
    // restarts. Each has its own temporary folder and tag.
    for (int s = 0; s < kStorers; ++s) {
        const QString temp = root.filePath(QStringLiteral("pc%1").arg(s));
        storers.push_back(std::make_unique<QProcess>());
        storers.back()->start(QStringLiteral(VATRIX_STORE_HELPER), {data, temp, QString::number(kPerStorer), QString::number(s)});
    }
    QProcess restarter;
    restarter.start(QStringLiteral(VATRIX_RESTART_HELPER), {data, root.filePath("restart"), QString::number(kStarts)});

    QSet<qint64> handedOut;
    for (auto &p : storers) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
            // Each key ends with a newline, so the split leaves an empty last piece.
            if (line.isEmpty())
                continue;
            const qint64 key = line.toLongLong();
            EXPECT_FALSE(handedOut.contains(key)) << "NRCRT " << key << " handed out twice";
            handedOut.insert(key);
        }
    }
    ASSERT_TRUE(restarter.waitForFinished(120000));
    EXPECT_EQ(restarter.exitCode(), 0) << restarter.readAllStandardError().toStdString();
    // 4 programs times 25 applications: 100 different keys, none lost and none repeated.
    EXPECT_EQ(handedOut.size(), kStorers * kPerStorer);

    Settings settings(data, root.path(), root.filePath("machine.ini"));
    Store store(data, settings);
    store.attachTables();
    EXPECT_EQ(single(store, "SELECT COUNT(*) FROM Cereri"), kStorers * kPerStorer);
    EXPECT_EQ(single(store, "SELECT COUNT(DISTINCT NRCRT) FROM Cereri"), kStorers * kPerStorer);
    EXPECT_EQ(single(store, "SELECT COUNT(*) FROM Oameni"), 2 * kStorers * kPerStorer);
    EXPECT_EQ(single(store, "SELECT COUNT(DISTINCT NROM) FROM Oameni"), 2 * kStorers * kPerStorer);
    EXPECT_EQ(single(store, "SELECT COUNT(*) FROM Oameni WHERE NRCRT NOT IN (SELECT NRCRT FROM Cereri)"), 0);
    // The total of 200 members could hide an application with three and another with one, so each
    // group is checked as well.
    EXPECT_EQ(single(store, "SELECT COUNT(*) FROM (SELECT NRCRT FROM Oameni GROUP BY NRCRT HAVING COUNT(*) <> 2)"), 0);
    EXPECT_EQ(single(store, "SELECT COUNT(DISTINCT IDLOG) FROM Log"), single(store, "SELECT COUNT(*) FROM Log"));
    // every counter stands above the keys in use
    EXPECT_GT(store.PeekKey("NRCRT"), single(store, "SELECT MAX(NRCRT) FROM Cereri"));
    EXPECT_GT(store.PeekKey("NROM"), single(store, "SELECT MAX(NROM) FROM Oameni"));
}
