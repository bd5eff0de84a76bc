// vatrix-cli's commands that change data, run as real processes on a data folder that lives on a
// small disk with a little less room left at each run: a command either does its whole change and
// logs it, or says it failed and has changed nothing at all (tables, list of months, settings, log).

#include "cli_test_support.h"
#include "core/file_utils.h"
#include "fault_injection.h"

using namespace vatrix;
using namespace vatrix::cli::testing;

namespace {

constexpr qint64 kPage = 4096;

// The log's rows, read straight from the table file.
qint64 logRows(const QString &data)
{
    dbf::Database db;
    db.attach(QStringLiteral("L"), data + QStringLiteral("/Log.dbf"));
    dbf::Query q(db, QStringLiteral("SELECT COUNT(*) FROM L"));
    return q.next() ? q.integer(0) : -1;
}

struct FullDisk : ::testing::Test {
    DataFolder folder;
    test::SmallDisk disk{1024};
    QString data = disk.filePath(QStringLiteral("Data"));

    void SetUp() override
    {
        if (!disk.mounted())
            GTEST_SKIP() << disk.why().toStdString();
        folder.addApplication(QStringLiteral("11.2026"), 1, QStringLiteral("ANA"), 3);
        folder.addApplication(QStringLiteral("11.2026"), 2, QStringLiteral("BOGDAN"), 2);
        folder.addApplication(QStringLiteral("10.2026"), 7, QStringLiteral("CARMEN"), 1);
        folder.addApplication(QStringLiteral("10.2026"), 8, QStringLiteral("DORU"), 2);
        // ANA applied in December too: what "delete-existing --in-month 12.2026" deletes
        folder.addApplication(QStringLiteral("12.2026"), 1, QStringLiteral("ANA"), 1);
        folder.close();
    }

    // The data folder on the disk as `pristine` holds it, then the disk filled but for `room` bytes.
    void prepare(const QMap<QString, QByteArray> &pristine, qint64 room)
    {
        QFile::remove(disk.filePath(QStringLiteral("filler")));
        DeleteFolder(data);
        ASSERT_TRUE(QDir().mkpath(data));
        for (auto it = pristine.cbegin(); it != pristine.cend(); ++it)
            ASSERT_TRUE(test::writeAll(data + u'/' + it.key(), it.value()));
        disk.fill();
        QFile filler(disk.filePath(QStringLiteral("filler")));
        ASSERT_TRUE(filler.resize(std::max<qint64>(0, filler.size() - room)));
    }
};

}  // namespace

// With no room at all, then a page more at each run, until the command has room enough to end.
TEST_F(FullDisk, EachCommandThatFailsHasChangedNothingAndEachThatEndsHasLoggedIt)
{
    const QMap<QString, QByteArray> pristine = snapshot(folder.data);
    const qint64 logBefore = logRows(folder.data);
    const struct {
        QStringList arguments;
        const char *changes;  // a file the whole change must alter
    } commands[] = {
        {{"stergere-luna", "11.2026", "--yes"}, "Luni.lst"},
        {{"setare-data", "--from", "1", "--to", "2", "--date", "20.11.2026"}, "Cereri.dbf"},
        {{"recalculare"}, "Cereri.dbf"},
        {{"numerotare", "--from", "1", "--to", "2", "--start", "10", "--date", "20.11.2026"}, "Cereri.dbf"},
        {{"setare-luni", "3"}, "Cereri.dbf"},
        {{"preluare-cereri", "--from-month", "10.2026"}, "Oameni.dbf"},
        {{"stergere-existente", "--in-month", "12.2026"}, "Oameni.dbf"},
    };
    for (const auto &c : commands) {
        const std::string what = c.arguments.join(u' ').toStdString();
        bool ended = false;
        int refusals = 0;
        for (qint64 room = 0; room <= 64 * kPage && !ended; room += kPage) {
            prepare(pristine, room);
            const CliRun run = runCli(c.arguments + QStringList{"--quiet", "--data", data});
            ASSERT_TRUE(run.exit == 0 || run.exit == 1) << what << " with " << room << " bytes left: " << run.exit;
            QFile::remove(disk.filePath(QStringLiteral("filler")));
            const QMap<QString, QByteArray> after = snapshot(data);
            if (run.exit == 1) {
                ++refusals;
                EXPECT_FALSE(run.err.trimmed().isEmpty()) << what;
                EXPECT_EQ(test::changedFiles(pristine, after), QStringList())
                    << what << " failed with " << room << " bytes left: " << run.err.toStdString();
                continue;
            }
            ended = true;
            EXPECT_NE(after.value(QString::fromLatin1(c.changes)), pristine.value(QString::fromLatin1(c.changes))) << what;
            EXPECT_EQ(logRows(data), logBefore + 1) << what << " ended with " << room << " bytes left";
            EXPECT_EQ(QStringList(after.keys()), QStringList(pristine.keys())) << what << ": a file left behind or gone";
        }
        EXPECT_TRUE(ended) << what << " never had room enough";
        EXPECT_GT(refusals, 0) << what << " never ran out of room";
    }
}

// A persons table asked onto a full disk over an older one: the office is told the disk is full
// and which file could not be written, not that the file is in use; the older table stays.
TEST_F(FullDisk, APersonsTableOnAFullDiskSaysSoAndKeepsTheOlderTable)
{
    const QString target = disk.filePath(QStringLiteral("persoane.dbf"));
    const QByteArray older("an older persons table");
    ASSERT_TRUE(test::writeAll(target, older));
    disk.fill();
    const CliRun run = runCli({"persoane-dbf", target, "--replace", "--quiet", "--data", folder.data});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("discul este plin"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QDir::toNativeSeparators(target))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("in utilizare"))) << run.err.toStdString();
    EXPECT_EQ(test::readAll(target), older);
    QStringList left = test::filesIn(disk.path());
    left.removeAll(QStringLiteral("filler"));
    EXPECT_EQ(left, QStringList{QStringLiteral("persoane.dbf")});
}

// A report made while the data folder's disk is full: the log cannot take the line that records
// it, so the report is a failure that says so and no work file is delivered, rather than an output
// that the month's situation would call never made.
TEST_F(FullDisk, AReportThatCannotBeRecordedInTheLogFailsAndDeliversNothing)
{
    const QMap<QString, QByteArray> pristine = snapshot(folder.data);
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("Varsta.xls"));
    prepare(pristine, 0);
    const CliRun run = runCli({QStringLiteral("persoane-varsta"), target, QStringLiteral("--data"), data});
    EXPECT_EQ(run.exit, 1) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("nu am putut inregistra in istoric"))) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(logRows(data), logRows(folder.data));
}
