// Two more legs of vatrix-cli's fault campaign, each command run as a real process:
// - a full disk: every command that changes data or writes a file, on a data folder that lives on
//   a small disk left with K pages free, K over a range. A run that ends has done the whole change
//   (what a run with room enough does); a run that fails says the disk is full or names the file,
//   and the tables, Luni.lst, Vatrix.set and the log are as they were. Never a signal.
// - damaged input: tables damaged the ways real ones get damaged, and hostile archives. Every
//   command ends with 0, 1 or 2; a change met with a damaged table refuses and changes nothing;
//   verify and restore refuse the archives and the data folder stays byte for byte.
//
// A few cases of each run in the suite. The whole legs (figures printed) are by hand:
//   VATRIX_CRASH_ROUNDS=1 tests/crash/cli_fault_legs_tests --gtest_filter='CliFaultCampaign.*'
// or scripts/fault_campaign.sh.

#include "cli/archive_entries.h"
#include "cli/cli_test_support.h"
#include "cli/commands.h"
#include "core/file_utils.h"
#include "fault_injection.h"

#include <QRegularExpression>

#include <cstdio>
#include <functional>

using namespace vatrix;
using namespace vatrix::cli::testing;

namespace {

constexpr qint64 kPage = 4096;
const QString kWorkMonth = QStringLiteral("11.2026");

bool campaign() { return qEnvironmentVariableIntValue("VATRIX_CRASH_ROUNDS") > 0; }

struct Figures {
    int runs = 0, refusals = 0, inconsistencies = 0;
    void inconsistency(const std::string &what)
    {
        ++inconsistencies;
        ADD_FAILURE() << what;
    }
};

void writeFiles(const QString &root, const QMap<QString, QByteArray> &files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = root + u'/' + it.key();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_TRUE(test::writeAll(path, it.value())) << path.toStdString();
    }
}

// A data folder of the program with amounts computed once and limits moved since (a recalculation
// changes them), applications in three months, ANA's December one what delete-existing deletes.
QMap<QString, QByteArray> madeDataFolder()
{
    DataFolder folder;
    folder.settings->WriteSetting(QStringLiteral("SETARI"), QStringLiteral("SIRUES"), QStringLiteral("4540580"));
    folder.settings->WriteSetting(QStringLiteral("SETARI"), QStringLiteral("JUDET"), QStringLiteral("ARGES"));
    folder.addApplication(kWorkMonth, 1, QStringLiteral("ANA"), 3);
    folder.addApplication(kWorkMonth, 2, QStringLiteral("BOGDAN"), 2, QStringLiteral("700"));
    folder.addApplication(QStringLiteral("10.2026"), 7, QStringLiteral("CARMEN"), 1, QStringLiteral("400"));
    folder.addApplication(QStringLiteral("10.2026"), 8, QStringLiteral("DORU"), 2);
    folder.addApplication(QStringLiteral("12.2026"), 1, QStringLiteral("ANA"), 1);
    folder.close();
    for (const QString &month : {kWorkMonth, QStringLiteral("10.2026")})
        EXPECT_EQ(runCli({"recalculare", "--month", month, "-q", "--data", folder.data}).exit, 0);
    folder.settings->WriteSetting(QStringLiteral("SETARI"), QStringLiteral("Lim1"), QStringLiteral("600"));
    return snapshot(folder.data);
}

// --- Full disk -------------------------------------------------------------------------------

// The files of `after` that differ from `before`, with the first bytes that differ. The date of a
// table's last change is left out, and so is what no refused change gives back: keys drawn from
// the key store (another PC may have drawn the next ones) and the change counter a change taken
// back moves on (so that no reader keeps what it cached of the half change).
enum class Expect { Unchanged, Whole };

QStringList differences(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after, Expect expect)
{
    QStringList changed;
    QStringList names = before.keys() + after.keys();
    names.removeDuplicates();
    for (const QString &name : names) {
        QByteArray a = before.value(name, "<missing>"), b = after.value(name, "<missing>");
        if (name.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive) && a.size() >= 32 && b.size() >= 32) {
            for (QByteArray *bytes : {&a, &b}) {
                bytes->replace(1, 3, QByteArray(3, '\0'));
                if (expect == Expect::Unchanged)
                    bytes->replace(16, 4, QByteArray(4, '\0'));
            }
            // The log's line has the time it was written: a whole change is a line more.
            if (expect == Expect::Whole && name.endsWith(QStringLiteral("Log.dbf"))) {
                a = a.mid(4, 4);
                b = b.mid(4, 4);
            }
        }
        // An F 2201 file carries the minute it was made and a request number drawn from it.
        if (name.endsWith(QStringLiteral(".xml")) && expect == Expect::Whole) {
            static const QRegularExpression stamped(QStringLiteral("(Req_id|Data_creare_mesaj)=\"[^\"]*\""));
            a = QString::fromUtf8(a).replace(stamped, QStringLiteral("\\1=\"\"")).toUtf8();
            b = QString::fromUtf8(b).replace(stamped, QStringLiteral("\\1=\"\"")).toUtf8();
        }
        if (name.endsWith(QStringLiteral("Vatrix.set")) && expect == Expect::Unchanged) {
            a = withoutKeyStore(a);
            b = withoutKeyStore(b);
        }
        if (a != b) {
            changed << name + howTheyDiffer(a, b);
        }
    }
    return changed;
}

class FullDiskLeg {
public:
    FullDiskLeg()
    {
        if (!disk.mounted())
            return;
        for (auto it = data.cbegin(); it != data.cend(); ++it)
            layout.insert(QStringLiteral("Data/") + it.key(), it.value());
        // The archive a restore brings back lives on another disk: the data with two months each.
        const QString source = scratch.filePath(QStringLiteral("Sursa"));
        writeFiles(source, data);
        EXPECT_EQ(runCli({"setare-luni", "2", "-q", "--data", source}).exit, 0);
        EXPECT_EQ(runCli({"salvare", archive, "-q", "--data", source}).exit, 0);
    }

    struct Command {
        const char *name;
        QStringList arguments;
    };
    std::vector<Command> commands() const
    {
        const QString out = disk.filePath(QStringLiteral("Iesire"));
        return {
            {"recalculare", {"recalculare"}},
            {"setare-data", {"setare-data", "--from", "1", "--to", "2", "--date", "20.11.2026"}},
            {"numerotare", {"numerotare", "--from", "1", "--to", "2", "--start", "10", "--date", "20.11.2026"}},
            {"setare-luni", {"setare-luni", "3"}},
            {"preluare-cereri", {"preluare-cereri", "--from-month", "10.2026"}},
            {"stergere-existente", {"stergere-existente", "--in-month", "12.2026"}},
            {"adaugare-luna", {"adaugare-luna", "01.2007"}},  // a month the list always takes
            {"stergere-luna", {"stergere-luna", "10.2026", "--yes"}},
            {"restaurare", {"restaurare", archive, "--yes"}},
            {"salvare", {"salvare", out + QStringLiteral("/Copie.VRX")}},
            {"f2201", {"f2201", out}},
            {"anpis", {"anpis", out}},
            {"persoane-dbf", {"persoane-dbf", out + QStringLiteral("/Persoane.dbf")}},
        };
    }

    // The disk as `layout` holds it, then filled but for `pages` pages (no filler when negative).
    void prepare(qint64 pages)
    {
        QFile::remove(disk.filePath(QStringLiteral("filler")));
        // The chunk cache beside Data is state of the last run too: each run starts without it.
        for (const QString &folder : {QStringLiteral("Data"), QStringLiteral("DataBAK"), QStringLiteral("Iesire"), QStringLiteral(".vatrix-cache")})
            DeleteFolder(disk.filePath(folder));
        writeFiles(disk.path(), layout);
        ASSERT_TRUE(QDir().mkpath(disk.filePath(QStringLiteral("Iesire"))));
        if (pages < 0)
            return;
        disk.fill();
        QFile filler(disk.filePath(QStringLiteral("filler")));
        ASSERT_TRUE(filler.resize(std::max<qint64>(0, filler.size() - pages * kPage)));
    }
    CliRun run(const Command &c)
    {
        return runCli(c.arguments + QStringList{QStringLiteral("--quiet"), QStringLiteral("--data"), disk.filePath(QStringLiteral("Data"))});
    }
    QMap<QString, QByteArray> onDisk()
    {
        QFile::remove(disk.filePath(QStringLiteral("filler")));
        return snapshot(disk.path());
    }

    // `c` run at `levels` free-space levels in turn (the last levels only while it has not ended
    // yet, `extra` more after it first ended).
    void runCommand(const Command &c, const std::vector<qint64> &levels, int extra, Figures &figures)
    {
        prepare(-1);
        const CliRun roomy = run(c);
        ASSERT_EQ(roomy.exit, 0) << c.name << ": " << roomy.err.toStdString();
        const QMap<QString, QByteArray> whole = onDisk();
        ASSERT_NE(whole, layout) << c.name << " changed nothing";
        int endedAt = -1;
        for (size_t i = 0; i < levels.size() && (endedAt < 0 || int(i) <= endedAt + extra); ++i) {
            const std::string what = std::string(c.name) + " with " + std::to_string(levels[i]) + " pages free";
            prepare(levels[i]);
            const CliRun r = run(c);
            ++figures.runs;
            const QMap<QString, QByteArray> after = onDisk();
            if (r.exit == 1) {
                ++figures.refusals;
                const bool says = r.err.contains(QStringLiteral("discul este plin"))
                                  || r.err.contains(QDir::toNativeSeparators(disk.path()));
                if (!says)
                    figures.inconsistency(what + ": the message names neither the full disk nor a file:\n" + r.err.toStdString());
                const QStringList changed = differences(layout, after, Expect::Unchanged);
                if (!changed.isEmpty())
                    figures.inconsistency(what + " failed (" + r.err.trimmed().toStdString() + ") and changed "
                                          + changed.join(QStringLiteral(", ")).toStdString());
            } else if (r.exit == 0) {
                if (endedAt < 0)
                    endedAt = int(i);
                const QStringList changed = differences(whole, after, Expect::Whole);
                if (!changed.isEmpty())
                    figures.inconsistency(what + " ended but not as with room enough: "
                                          + changed.join(QStringLiteral(", ")).toStdString());
            } else {
                figures.inconsistency(what + ": exit " + std::to_string(r.exit) + " (-1: a signal)\n" + r.err.toStdString());
            }
        }
        if (endedAt < 0)
            figures.inconsistency(std::string(c.name) + " never had room enough");
    }

    test::SmallDisk disk{1024};
    QTemporaryDir scratch;
    QString archive = scratch.filePath(QStringLiteral("Sursa.VRX"));
    QMap<QString, QByteArray> data = madeDataFolder();
    QMap<QString, QByteArray> layout;  // the disk before each run, below its root
};

void printFullDisk(const Figures &f)
{
    std::printf("full disk: %d runs, %d failures reported, %d inconsistencies found\n", f.runs, f.refusals,
                f.inconsistencies);
}

// --- Damaged input -----------------------------------------------------------------------------

int headerLength(const QByteArray &table) { return quint8(table[8]) | quint8(table[9]) << 8; }
int recordLength(const QByteArray &table) { return quint8(table[10]) | quint8(table[11]) << 8; }
void addToCount(QByteArray &table, int by)
{
    const qint32 count = qFromLittleEndian<qint32>(table.constData() + 4) + by;
    table.replace(4, 4, le32(count));
}

constexpr char kGarbage[] = "#\x01!";

struct Damage {
    const char *what;
    // A value that does not read, the table otherwise sound: a change may go on around it as long
    // as it keeps the bytes as they are and does not compute with them.
    bool oneValue;
    // Damages `table` (a file name) of the data folder at `data`.
    std::function<void(const QString &data, const QString &table)> apply;
};

void rewrite(const QString &path, const std::function<void(QByteArray &)> &change)
{
    QByteArray bytes = readFile(path);
    change(bytes);
    ASSERT_TRUE(test::writeAll(path, bytes));
}

const std::vector<Damage> &damages()
{
    static const std::vector<Damage> all{
        {"cut off in the middle of a record", false,
         [](const QString &d, const QString &t) {
             rewrite(d + u'/' + t, [](QByteArray &b) { b.truncate(headerLength(b) + recordLength(b) * 3 / 2); });
         }},
        {"a header that counts three records more", false,
         [](const QString &d, const QString &t) { rewrite(d + u'/' + t, [](QByteArray &b) { addToCount(b, 3); }); }},
        {"a header that counts a record less", false,
         [](const QString &d, const QString &t) { rewrite(d + u'/' + t, [](QByteArray &b) { addToCount(b, -1); }); }},
        {"garbage in a number of the first record", true,
         [](const QString &d, const QString &t) {
             plantFieldBytes(d + u'/' + t, 0, t == QStringLiteral("Cereri.dbf") ? QStringLiteral("NR_MEMBRI") : QStringLiteral("NRCRT"),
                             kGarbage);
         }},
        {"no bytes at all", false, [](const QString &d, const QString &t) { ASSERT_TRUE(QFile::resize(d + u'/' + t, 0)); }},
        {"a field descriptor cut short", false,
         [](const QString &d, const QString &t) { ASSERT_TRUE(QFile::resize(d + u'/' + t, 32 + 32 * 2 + 11)); }},
    };
    return all;
}

bool changesTables(const QString &command)
{
    static const QStringList changing{"recalculare", "preluare-cereri", "stergere-existente", "setare-luni", "setare-data", "numerotare", "stergere-luna"};
    return changing.contains(command);
}

class DamagedLeg {
public:
    // Every command of `commands` on the data folder with `table` damaged by `damage`.
    void run(const Damage &damage, const QString &table, const QStringList &commands, Figures &figures)
    {
        const QString damaged = scratch.filePath(QStringLiteral("stricat"));
        DeleteFolder(damaged);
        writeFiles(damaged, data);
        damage.apply(damaged, table);
        const QMap<QString, QByteArray> files = snapshot(damaged);
        ASSERT_NE(files, data);
        for (const QString &command : commands) {
            const std::string what = command.toStdString() + " on " + table.toStdString() + " " + damage.what;
            const QString root = scratch.filePath(QStringLiteral("run-%1").arg(++made_));
            const QString folder = root + QStringLiteral("/Data"), out = root + QStringLiteral("/iesire");
            writeFiles(folder, files);
            QDir().mkpath(out);
            const CliRun r = runCli(QStringList{command} + argumentsOfEachCommand(out).value(command)
                                    + QStringList{QStringLiteral("--data"), folder});
            ++figures.runs;
            figures.refusals += r.exit == 1;
            if (r.exit < 0 || r.exit > 2) {
                figures.inconsistency(what + ": exit " + std::to_string(r.exit) + " (-1: a signal)\n" + r.err.toStdString());
                continue;
            }
            if (!changesTables(command))
                continue;
            const QMap<QString, QByteArray> after = snapshot(folder);
            // The recalculation computes with the members' count and the links of the members.
            const bool keptAside = damage.oneValue && command != QStringLiteral("recalculare")
                                   && after.value(table).contains(kGarbage);
            if (r.exit == 0 && after.value(table) != files.value(table) && !keptAside)
                figures.inconsistency(what + ": the damaged table was changed: "
                                      + differences(files, after, Expect::Whole).join(u',').toStdString());
            else if (r.exit != 0 && !differences(files, after, Expect::Unchanged).isEmpty())
                figures.inconsistency(what + " refused and yet changed "
                                      + differences(files, after, Expect::Unchanged).join(u',').toStdString());
            else if (r.exit != 0 && r.err.trimmed().isEmpty())
                figures.inconsistency(what + " refused without a word");
            DeleteFolder(root);
        }
    }

    // verify and restore met with archives made by hand from a good one: both refuse, and the
    // data folder (with the safety folder beside it) stays byte for byte.
    void hostileArchives(Figures &figures)
    {
        const QString root = scratch.filePath(QStringLiteral("arhive"));
        const QString folder = root + QStringLiteral("/Data");
        writeFiles(folder, data);
        auto entries = [&](const QStringList &names) {
            QByteArray bytes;
            for (const QString &name : names)
                bytes += archiveEntry(name.toLatin1(), data.value(name));
            return bytes;
        };
        const QStringList all{"Cereri.dbf", "Log.dbf", "Luni.lst", "Oameni.dbf", "Vatrix.set"};
        const QByteArray whole = le32(all.size()) + entries(all);
        const struct {
            const char *what;
            QByteArray bytes;
        } archives[] = {
            {"a table twice", le32(all.size() + 1) + entries(all) + entries({"Oameni.dbf"})},
            {"no Oameni.dbf", le32(all.size() - 1) + entries({"Cereri.dbf", "Log.dbf", "Luni.lst", "Vatrix.set"})},
            {"cut off inside a stream", whole.left(whole.size() - 40)},
            {"bytes after the last entry", whole + QByteArray("\x78\x9c trailing", 11)},
        };
        const QMap<QString, QByteArray> before = snapshot(root);
        for (const auto &a : archives) {
            const QString path = scratch.filePath(QStringLiteral("ostil.VRX"));
            ASSERT_TRUE(test::writeAll(path, a.bytes));
            for (const QStringList &arguments : {QStringList{"verificare-arhiva", path}, QStringList{"restaurare", path, "--yes", "--data", folder}}) {
                const std::string what = arguments.first().toStdString() + " of an archive with " + a.what;
                const CliRun r = runCli(arguments);
                ++figures.runs;
                figures.refusals += r.exit == 1;
                if (r.exit != 1 || !r.err.contains(QStringLiteral("ostil.VRX")))
                    figures.inconsistency(what + ": exit " + std::to_string(r.exit) + "\n" + r.err.toStdString());
                if (snapshot(root) != before)
                    figures.inconsistency(what + " changed the data folder");
            }
        }
    }

    QTemporaryDir scratch;
    QMap<QString, QByteArray> data = madeDataFolder();

private:
    int made_ = 0;
};

void printDamaged(const Figures &f)
{
    std::printf("damaged input: %d runs, %d failures reported, %d inconsistencies found\n", f.runs, f.refusals,
                f.inconsistencies);
}

QStringList everyCommand()
{
    QStringList names;
    for (const vatrix::cli::Command &c : vatrix::cli::commandTable())
        names << QString::fromLatin1(c.name);
    return names;
}

}  // namespace

// --- In the suite: a few cases, seconds ------------------------------------------------------------

TEST(CliFaultLegs, AChangeOnAFullDiskEndsWholeOrFailsSayingSoAndChangesNothing)
{
    FullDiskLeg leg;
    if (!leg.disk.mounted())
        GTEST_SKIP() << leg.disk.why().toStdString();
    ASSERT_FALSE(::testing::Test::HasFailure());
    Figures figures;
    for (const auto &c : leg.commands()) {
        const std::string name = c.name;
        if (name == "preluare-cereri" || name == "restaurare" || name == "salvare")
            leg.runCommand(c, {0, 1, 2, 4, 8, 16, 32, 64, 128}, 0, figures);
    }
    printFullDisk(figures);
    EXPECT_GT(figures.refusals, 0);
    EXPECT_EQ(figures.inconsistencies, 0);
}

TEST(CliFaultLegs, AChangeMetWithADamagedTableRefusesAndChangesNothing)
{
    DamagedLeg leg;
    ASSERT_FALSE(::testing::Test::HasFailure());
    Figures figures;
    for (size_t d : {0, 1})
        leg.run(damages()[d], QStringLiteral("Cereri.dbf"), {"recalculare", "setare-luni", "stergere-luna", "lista-cereri"}, figures);
    leg.hostileArchives(figures);
    printDamaged(figures);
    EXPECT_GT(figures.refusals, 0);
    EXPECT_EQ(figures.inconsistencies, 0);
}

// --- The campaign's legs: by hand, with figures ---------------------------------------------------

TEST(CliFaultCampaign, FullDiskAtEveryLevelForEveryChange)
{
    if (!campaign())
        GTEST_SKIP() << "set VATRIX_CRASH_ROUNDS to run the fault campaign";
    FullDiskLeg leg;
    if (!leg.disk.mounted())
        GTEST_SKIP() << leg.disk.why().toStdString();
    ASSERT_FALSE(::testing::Test::HasFailure());
    std::vector<qint64> levels;
    for (qint64 k = 0; k <= 160; ++k)
        levels.push_back(k);
    Figures figures;
    for (const auto &c : leg.commands())
        leg.runCommand(c, levels, 4, figures);
    printFullDisk(figures);
    EXPECT_EQ(figures.inconsistencies, 0);
}

TEST(CliFaultCampaign, DamagedTablesAndHostileArchivesForEveryCommand)
{
    if (!campaign())
        GTEST_SKIP() << "set VATRIX_CRASH_ROUNDS to run the fault campaign";
    DamagedLeg leg;
    ASSERT_FALSE(::testing::Test::HasFailure());
    Figures figures;
    for (const Damage &damage : damages())
        for (const QString &table : {QStringLiteral("Cereri.dbf"), QStringLiteral("Oameni.dbf")})
            leg.run(damage, table, everyCommand(), figures);
    leg.hostileArchives(figures);
    printDamaged(figures);
    EXPECT_EQ(figures.inconsistencies, 0);
}
