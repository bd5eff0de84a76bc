// The crash loop of vatrix-cli: a month-wide change (recalc, carry-over, set-months,
// month-delete) killed at the table engine's crash points, then the next command of any kind run
// as a real process. Whatever that command is - a list, a check, the ANPIS export, a backup that
// is verified and restored elsewhere, or one that only opens the tables (month-add) - it sees the
// tables wholly before or wholly after the change, never half of it, and no journal of the change
// is left behind.
//
// The short run is part of the suite. The fault campaign (random kills, every reader after each,
// figures printed) is by hand:
//   VATRIX_CRASH_ROUNDS=200 tests/crash/cli_crash_loop_tests --gtest_filter='*Campaign*'
// or scripts/fault_campaign.sh.

#include "cli/cli_test_support.h"
#include "core/dbf/rollback_journal.h"

#include <QDirIterator>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

using namespace vatrix;
using namespace vatrix::cli::testing;

namespace {

const QString kWorkMonth = QStringLiteral("11.2026");
const QString kEarlierMonth = QStringLiteral("10.2026");

// --- Folders ---------------------------------------------------------------------------------

void writeFolder(const QString &folder, const QMap<QString, QByteArray> &files)
{
    QDir().mkpath(folder);
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(folder + u'/' + name);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile f(folder + u'/' + it.key());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << f.fileName().toStdString();
        ASSERT_EQ(f.write(it.value()), it.value().size());
    }
}

// A complete journal in the folder: a change of the tables cut short, not put back yet.
bool journalLeft(const QString &folder)
{
    const QByteArray bytes = readFile(vatrix::dbf::detail::Journal::pathIn(folder));
    return vatrix::dbf::detail::decodeJournal(bytes).has_value();
}

// --- The changes -----------------------------------------------------------------------------

struct Change {
    const char *name;
    QStringList arguments;
    QString month;  // the month whose applications it changes
};

const std::vector<Change> &changes()
{
    static const std::vector<Change> list{
        {"recalc", {"recalculare", "--month", kWorkMonth}, kWorkMonth},
        {"carryover", {"preluare-cereri", "--month", kWorkMonth, "--from-month", kEarlierMonth}, kWorkMonth},
        {"setmonths", {"setare-luni", "2", "--month", kWorkMonth}, kWorkMonth},
        {"monthdelete", {"stergere-luna", kEarlierMonth, "--yes"}, kEarlierMonth},
    };
    return list;
}

// --- The readers -----------------------------------------------------------------------------

// What one command saw of the data folder: its exit code and what it put out, with what is not
// part of the tables' change left out (key counters and the log, which are changes of their own).
struct Seen {
    QString view;
    QString raw;
};

class Run {
public:
    explicit Run(const QString &scratch) : scratch_(scratch)
    {
        // A killed tool leaves its scratch folder behind: here, not in the machine's /tmp.
        environment_.insert(QStringLiteral("TMPDIR"), scratch);
    }
    CliRun cli(const QStringList &arguments, const QString &data, int killAtStep = 0)
    {
        QProcessEnvironment environment = environment_;
        if (killAtStep > 0)
            environment.insert(QStringLiteral("VATRIX_DBF_CRASH_AFTER"), QString::number(killAtStep));
        return runCli(arguments + QStringList{QStringLiteral("--data"), data}, environment);
    }
    QString fresh(const QString &what) { return scratch_ + QStringLiteral("/%1-%2").arg(what).arg(++made_); }

private:
    QString scratch_;
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
    int made_ = 0;
};

QString exitAnd(const CliRun &run, const QString &text) { return QStringLiteral("exit %1\n%2").arg(run.exit).arg(text); }

Seen list(Run &run, const QString &data, const QString &month)
{
    const CliRun r = run.cli({"lista-cereri", "--format", "json", "--month", month}, data);
    const QString view = exitAnd(r, r.exit == 0 ? r.out : r.err);
    return {view, view};
}

Seen check(Run &run, const QString &data, const QString &)
{
    const CliRun r = run.cli({"verificare-date"}, data);
    QStringList kept;
    for (const QString &line : r.out.split(u'\n')) {
        const bool aboutTables = line.startsWith(QStringLiteral("ok\t")) || line.startsWith(QStringLiteral("PROBLEMA\t"));
        if (aboutTables && !line.contains(QStringLiteral("Vatrix.set")) && !line.contains(QStringLiteral("Log"))
            && !line.contains(QStringLiteral("IDLOG")) && !line.contains(QStringLiteral("Vatrix.jnl")))
            kept << line;
    }
    return {exitAnd(r, kept.join(u'\n')), r.out + r.err};
}

Seen anpis(Run &run, const QString &data, const QString &month)
{
    const QString out = run.fresh(QStringLiteral("anpis"));
    const CliRun r = run.cli({"anpis", out, "--month", month}, data);
    if (r.exit != 0)
        return {exitAnd(r, r.err), r.err};
    QDirIterator files(out, {QStringLiteral("*.xml")}, QDir::Files);
    const QString xml = files.hasNext() ? QString::fromUtf8(readFile(files.next())) : QStringLiteral("<no file>");
    return {exitAnd(r, xml), r.out};
}

// A backup, verified, restored into a folder of its own and listed there: what the archive holds.
Seen backupRestored(Run &run, const QString &data, const QString &month)
{
    const QString archive = run.fresh(QStringLiteral("copie")) + QStringLiteral(".VRX");
    const CliRun made = run.cli({"salvare", archive}, data);
    if (made.exit != 0)
        return {exitAnd(made, QStringLiteral("backup: ") + made.err), made.err};
    const CliRun verified = runCli({"verificare-arhiva", archive});
    if (verified.exit != 0)
        return {exitAnd(verified, QStringLiteral("verify: ") + verified.err), verified.err};
    const QString elsewhere = run.fresh(QStringLiteral("restaurat")) + QStringLiteral("/Data");
    QDir().mkpath(elsewhere);
    const CliRun restored = run.cli({"restaurare", archive, "--yes"}, elsewhere);
    if (restored.exit != 0)
        return {exitAnd(restored, QStringLiteral("restore: ") + restored.err), restored.err};
    return list(run, elsewhere, month);
}

// A command that opens the tables without reading them (it adds a working month): the opening
// alone must put them back. The month is one the add dialog always takes.
Seen monthAdd(Run &run, const QString &data, const QString &)
{
    const CliRun r = run.cli({"adaugare-luna", "01.2006"}, data);
    return {exitAnd(r, r.out + r.err), r.out + r.err};
}

struct Reader {
    const char *name;
    Seen (*read)(Run &, const QString &data, const QString &month);
};

const std::vector<Reader> &readers()
{
    static const std::vector<Reader> all{
        {"list", list}, {"check", check}, {"anpis", anpis}, {"backup", backupRestored}, {"monthadd", monthAdd}};
    return all;
}

// --- The data folder and what each reader sees before and after each change ------------------

class Fixture {
public:
    Fixture() : run(scratch.path())
    {
        DataFolder folder;
        folder.settings->WriteSetting(QStringLiteral("SETARI"), QStringLiteral("SIRUES"), QStringLiteral("4540580"));
        folder.settings->WriteSetting(QStringLiteral("SETARI"), QStringLiteral("JUDET"), QStringLiteral("ARGES"));
        const char *names[] = {"POPESCU ION", "ZAMFIR DAN", "ANGHEL MARIA", "BARBU ANA", "DUMITRU GEO", "ENACHE RADU"};
        for (int i = 0; i < 6; ++i)
            folder.addApplication(kWorkMonth, i + 1, QString::fromLatin1(names[i]), 1 + i % 3, QString::number(400 + 250 * i));
        for (int i = 0; i < 4; ++i)
            folder.addApplication(kEarlierMonth, 11 + i, QStringLiteral("ANTERIOR %1").arg(i), 1 + i % 2,
                                  QString::number(600 + 300 * i));
        folder.close();
        // The amounts computed once, then the limits moved: the next recalculation changes them.
        for (const QString &month : {kWorkMonth, kEarlierMonth}) {
            const CliRun r = run.cli({"recalculare", "--month", month, "-q"}, folder.data);
            EXPECT_EQ(r.exit, 0) << r.err.toStdString();
        }
        Settings settings(folder.data, folder.root.path(), QString());
        settings.WriteSetting(QStringLiteral("SETARI"), QStringLiteral("Lim1"), QStringLiteral("600"));
        pristine = snapshot(folder.data);
        // The store's folder goes with it: the rounds work on a folder of their own.
        data = run.fresh(QStringLiteral("date"));
    }

    // What `reader` sees of the folder before `change`, and after the whole of it (each found once,
    // on a copy of its own).
    const QString &before(const Change &change, const Reader &reader)
    {
        QString &seen = before_[std::string(reader.name) + change.month.toStdString()];
        if (seen.isEmpty())
            seen = seenOn(pristine, change, reader);
        return seen;
    }
    const QString &after(const Change &change, const Reader &reader)
    {
        auto found = done_.find(change.name);
        if (found == done_.end()) {
            const QString copy = run.fresh(QStringLiteral("dupa"));
            writeFolder(copy, pristine);
            const CliRun whole = run.cli(change.arguments, copy);
            EXPECT_EQ(whole.exit, 0) << change.name << ": " << whole.err.toStdString();
            found = done_.emplace(change.name, snapshot(copy)).first;
        }
        QString &seen = after_[std::string(change.name) + reader.name];
        if (seen.isEmpty())
            seen = seenOn(found->second, change, reader);
        return seen;
    }

    // The kill points of a change: a run killed at step n finishes exactly when n is past its
    // last step, so the count is found by halving.
    int stepsOf(const Change &change)
    {
        int low = 0, high = 1;  // low: a step that is reached; high: one that may not be
        auto finishes = [&](int step) {
            writeFolder(data, pristine);
            return run.cli(change.arguments, data, step).exit == 0;
        };
        while (!finishes(high)) {
            low = high;
            high *= 2;
            if (high > 4096)
                return -1;
        }
        while (high - low > 1) {
            const int middle = (low + high) / 2;
            (finishes(middle) ? high : low) = middle;
        }
        return low;
    }

    QTemporaryDir scratch;
    Run run;
    QString data;
    QMap<QString, QByteArray> pristine;

private:
    QString seenOn(const QMap<QString, QByteArray> &files, const Change &change, const Reader &reader)
    {
        const QString copy = run.fresh(QStringLiteral("referinta"));
        writeFolder(copy, files);
        return reader.read(run, copy, change.month).view;
    }

    std::map<std::string, QString> before_, after_;
    std::map<std::string, QMap<QString, QByteArray>> done_;
};

struct Figures {
    int rounds = 0, kills = 0, recoveries = 0, inconsistencies = 0, wholeChange = 0, noChange = 0;
};

// One round: the pristine folder, the change killed at `step`, then `order`'s readers one after
// the other. Every inconsistency is reported to gtest and counted.
void runRound(Fixture &f, const Change &change, int step, const std::vector<const Reader *> &order, Figures &figures)
{
    writeFolder(f.data, f.pristine);
    const CliRun changed = f.run.cli(change.arguments, f.data, step);
    const bool killed = changed.exit == -1;
    ASSERT_TRUE(killed || changed.exit == 0) << change.name << " step " << step << ": " << changed.err.toStdString();
    const bool left = journalLeft(f.data);
    ++figures.rounds;
    figures.kills += killed;
    for (const Reader *reader : order) {
        SCOPED_TRACE(std::string(change.name) + " killed at step " + std::to_string(step) + ", then " + reader->name);
        const Seen seen = reader->read(f.run, f.data, change.month);
        const bool whole = seen.view == f.after(change, *reader);
        const bool none = seen.view == f.before(change, *reader);
        if (!whole && !none) {
            ++figures.inconsistencies;
            ADD_FAILURE() << "half a change seen:\n" << seen.raw.toStdString() << "\nexpected before:\n"
                          << f.before(change, *reader).toStdString() << "\nor after:\n"
                          << f.after(change, *reader).toStdString();
        }
        if (!killed && !whole) {
            ++figures.inconsistencies;
            ADD_FAILURE() << "a change that ended is not seen whole";
        }
        if (reader == order.front()) {
            // Counted where the reader tells the two apart (a check shows no amounts).
            figures.wholeChange += whole && !none;
            figures.noChange += none && !whole;
            // The first command after the kill found the journal and put the tables back.
            if (left) {
                ++figures.recoveries;
                if (QString::fromLatin1(reader->name) == QLatin1String("check"))
                    EXPECT_TRUE(seen.raw.contains(QStringLiteral("JURNAL\tVatrix.jnl: o modificare intrerupta de o cadere "
                                                                 "a fost gasita si anulata")))
                        << seen.raw.toStdString();
            }
        }
        if (journalLeft(f.data)) {
            ++figures.inconsistencies;
            ADD_FAILURE() << "the change cut short is still in the journal after " << reader->name;
        }
    }
}

// --- The short loop: every step of recalc and carry-over, each reader the first after the kill -

struct LoopCase {
    size_t change;
    size_t reader;
};

class CliCrashLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(CliCrashLoop, TheNextCommandSeesTheTablesWhollyBeforeOrAfterTheChange)
{
    Fixture f;
    ASSERT_FALSE(HasFailure());
    const Change &change = changes()[GetParam().change];
    const Reader &reader = readers()[GetParam().reader];
    ASSERT_NE(f.after(change, readers().front()), f.before(change, readers().front())) << "a list must show the change";
    Figures figures;
    // Every step in turn, until the change runs to its end.
    for (int step = 1; figures.kills == figures.rounds && step <= 500; ++step) {
        runRound(f, change, step, {&reader}, figures);
        if (HasFatalFailure())
            return;
    }
    EXPECT_LT(figures.kills, figures.rounds) << "the change never ran to its end";
    EXPECT_GT(figures.recoveries, 0) << "no kill left a change to put back";
    if (f.after(change, reader) != f.before(change, reader)) {
        EXPECT_GT(figures.noChange, 0);
        EXPECT_GT(figures.wholeChange, 0);
    }
}

std::vector<LoopCase> loopCases()
{
    std::vector<LoopCase> cases;
    for (size_t c = 0; c < 2; ++c)  // recalc: records changed in place; carry-over: two tables appended
        for (size_t r = 0; r < readers().size(); ++r)
            cases.push_back({c, r});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Kills, CliCrashLoop, ::testing::ValuesIn(loopCases()), [](const auto &info) {
    return std::string(changes()[info.param.change].name) + "_then_" + readers()[info.param.reader].name;
});

// --- The fault campaign: by hand, with figures ---------------------------------------------------

TEST(CliCrashLoopCampaign, RandomKillsOfMonthWideChangesThenEveryReader)
{
    const int rounds = qEnvironmentVariableIntValue("VATRIX_CRASH_ROUNDS");
    if (rounds <= 0)
        GTEST_SKIP() << "set VATRIX_CRASH_ROUNDS to run the fault campaign";
    Fixture f;
    ASSERT_FALSE(HasFailure());
    std::vector<int> steps;
    for (const Change &change : changes()) {
        steps.push_back(f.stepsOf(change));
        ASSERT_GT(steps.back(), 0) << change.name;
    }
    QRandomGenerator random(qEnvironmentVariableIntValue("VATRIX_CRASH_SEED") + 1);
    Figures figures;
    std::map<std::string, int> perChange;
    for (int i = 0; i < rounds && !HasFatalFailure(); ++i) {
        const size_t which = random.bounded(quint32(changes().size()));
        std::vector<const Reader *> order;
        for (const Reader &reader : readers())
            order.push_back(&reader);
        std::shuffle(order.begin(), order.end(), random);
        runRound(f, changes()[which], 1 + int(random.bounded(quint32(steps[which]))), order, figures);
        ++perChange[changes()[which].name];
    }
    std::printf("fault campaign: %d rounds, %d kills, %d recoveries, %d inconsistencies found "
                "(first command after the kill saw the change whole %d times, not at all %d times)\n",
                figures.rounds, figures.kills, figures.recoveries, figures.inconsistencies, figures.wholeChange,
                figures.noChange);
    for (std::size_t c = 0; c < changes().size(); ++c)
        std::printf("  %s: %d rounds, %d kill points\n", changes()[c].name, perChange[changes()[c].name], steps[c]);
    EXPECT_EQ(figures.inconsistencies, 0);
}

}  // namespace
