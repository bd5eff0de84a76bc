// The month's exports and the folder's check beside what bounds them, measured in the same run:
// ANPIS and F 2201 of the work month next to the month list of that month (vatrix-cli, each a
// fresh process), `vatrix-cli check` next to cat of the tables, the bytes the list of a
// 50 000-application month reads next to the bytes of its records, the peak memory of the
// exports of that month, and the start-up on the folder next to the start-up on an empty one.
// The pairs run in turns (A B, then B A ...), and each figure is the median of its runs.
// Run by hand: build/bench/exports_bench [--quick] [rounds]   (default 5 rounds; the tables are
// generated once into the temp folder, --quick on small ones)

#include "app/startup.h"
#include "applications/applications_query.h"
#include "bench/bench_installation.h"
#include "bench/bench_tables.h"
#include "bench/process_timing.h"
#include "core/dbf/sql_database.h"
#include "core/query_model.h"
#include "core/settings.h"
#include "core/text/clock.h"
#include "core/text/month_key.h"
#include "months/working_months.h"
#include "tests/bytes_read.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <filesystem>
#include <functional>

using namespace vatrix;
using bench::BenchShape;

namespace {

int workMonthOf(const BenchShape &shape)
{
    return shape.months == bench::kMonths && shape.perMonth == bench::kPerMonth ? bench::kWorkMonth
                                                                                 : bench::kFirstMonth + shape.months / 2;
}

// <root>/Data holding the generated tables (links: the tools only read them), with the office's
// identity and the working months the exports need.
QString dataFolderOf(const BenchShape &shape)
{
    const QString data = shape.folder() + "_cli/Data";
    QDir().mkpath(data);
    for (const QString &table : {QStringLiteral("Cereri.dbf"), QStringLiteral("Oameni.dbf")}) {
        const QString from = (table.startsWith(u'C') ? bench::benchTable(shape) : bench::benchMembersTable(shape));
        if (QFileInfo(data + '/' + table).size() != QFileInfo(from).size()) {
            QFile::remove(data + '/' + table);
            std::filesystem::create_hard_link(from.toStdString(), (data + '/' + table).toStdString());
        }
    }
    Settings settings(data, data, data + "/../machine.ini");
    Store store(data, settings);
    store.CreateMissingTables();
    store.attachTables();
    store.ReseedKeys();  // the counters above the generated keys, or check reports them
    settings.WriteSetting("SETARI", "PRIMARIA", "ALBESTI");
    settings.WriteSetting("SETARI", "JUDET", "ALBA");
    settings.WriteSetting("SETARI", "SIRUES", "4562198");
    WorkingMonths(data).save({MonthText(workMonthOf(shape))});
    return data;
}

struct Figures {
    std::vector<double> wall, peak;
};

// Runs a and b in turns, `rounds` times each after one warm-up of each.
std::pair<Figures, Figures> alternate(int rounds, const std::function<bench::ProcessRun()> &a,
                                      const std::function<bench::ProcessRun()> &b)
{
    a();
    b();
    Figures fa, fb;
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < 2; ++k) {
            const bool first = (r + k) % 2 == 0;
            const bench::ProcessRun run = first ? a() : b();
            if (run.status != 0)
                qFatal("a timed command failed (exit %d)", run.status);
            Figures &f = first ? fa : fb;
            f.wall.push_back(run.wall);
            f.peak.push_back(run.peakMB);
        }
    }
    return {fa, fb};
}

void printPair(const char *work, const char *floor, const std::pair<Figures, Figures> &f)
{
    const double a = bench::median(f.first.wall), b = bench::median(f.second.wall);
    std::printf("%-34s %8.3f s %7.1f MiB | %-22s %8.3f s %7.1f MiB | %5.2fx\n", work, a, bench::median(f.first.peak), floor, b,
                bench::median(f.second.peak), a / b);
}

std::vector<std::string> cli(const QString &data, std::initializer_list<QString> arguments)
{
    // VATRIX_BENCH_CLI names another build of the tool (the one before a change, kept aside).
    const QByteArray other = qgetenv("VATRIX_BENCH_CLI");
    std::vector<std::string> argv{other.isEmpty() ? std::string(VATRIX_CLI_PATH) : other.toStdString()};
    for (const QString &a : arguments)
        argv.push_back(a.toStdString());
    argv.push_back("--data");
    argv.push_back(data.toStdString());
    argv.push_back("--quiet");
    return argv;
}

void exportsOfTheMonth(const BenchShape &shape, int rounds, bool withCheck)
{
    const QString data = dataFolderOf(shape);
    const QString month = MonthText(workMonthOf(shape));
    const QString out = shape.folder() + "_cli/out";
    QDir().mkpath(out);
    std::printf("\n%lld applications, a month of %d (%s), %d rounds\n", shape.applications(), shape.perMonth,
                qPrintable(month), rounds);
    auto list = [&] { return bench::runProcess(cli(data, {"lista-cereri", "--month", month}), true); };
    printPair("ANPIS XML of the month", "month list",
              alternate(rounds, [&] { return bench::runProcess(cli(data, {"anpis", out, "--month", month, "--replace"}), true); }, list));
    printPair("F 2201 of the month", "month list",
              alternate(rounds, [&] { return bench::runProcess(cli(data, {"f2201", out, "--month", month, "--replace"}), true); }, list));
    if (withCheck) {
        const std::vector<std::string> cat{"cat", (data + "/Cereri.dbf").toStdString(), (data + "/Oameni.dbf").toStdString(),
                                           (data + "/Log.dbf").toStdString()};
        // check exits 1 when it finds a problem: the generated tables have none.
        printPair("vatrix-cli check", "cat of the tables",
                  alternate(rounds, [&] { return bench::runProcess(cli(data, {"verificare-date"}), true); },
                            [&] { return bench::runProcess(cat, true); }));
    }

    // The bytes the list reads, in this process, against its records' bytes.
    dbf::Database db;
    db.attach("Cereri", data + "/Cereri.dbf");
    QueryTableModel model(applicationsListColumns());
    loadApplicationsList(model, db, workMonthOf(shape), QString(), QString::fromLatin1(kApplicationsListDefaultOrder));
    const qint64 before = vatrix::test::bytesReadSoFar();
    loadApplicationsList(model, db, workMonthOf(shape), QString(), QString::fromLatin1(kApplicationsListDefaultOrder));
    const qint64 read = vatrix::test::bytesReadSoFar() - before;
    QString error;
    const auto fields = dbf::readFields(data + "/Cereri.dbf", &error);
    int recordLength = 1;
    for (const dbf::FieldSpec &f : *fields)
        recordLength += f.width;
    const double records = double(model.rowCount()) * recordLength;
    std::printf("%-34s %8.1f MiB              | %-22s %8.1f MiB              | %5.2fx\n",
                qPrintable(QStringLiteral("month list of %1 rows reads").arg(model.rowCount())), read / 1048576.0,
                "its records", records / 1048576.0, read / records);
}

using vatrix::bench::installation;

double startOnce(const QString &root)
{
    {
        // This week's pack done: the pack is not what is measured.
        const AppContext c = installation(root);
        Settings settings(c.dataFolder, c.programFolder, c.machineSettingsFile());
        settings.WriteSetting("CONST", "LASTPACK", QString::number(Store::weekNumber(clock::today())));
    }
    AppContext context = installation(root);
    QElapsedTimer wall;
    wall.start();
    {
        StartupSequence startup(context, {});
        startup.run({});
    }
    return double(wall.nsecsElapsed()) / 1e9;
}

void startUp(const BenchShape &shape, int rounds)
{
    const QString full = shape.folder() + "_startup", empty = shape.folder() + "_startup_empty";
    QDir().mkpath(installation(full).dataFolder);
    QDir().mkpath(installation(empty).dataFolder);
    for (const QString &table : {QStringLiteral("Cereri.dbf"), QStringLiteral("Oameni.dbf")}) {
        // Copies: the start-up may write to its tables.
        const QString from = table.startsWith(u'C') ? bench::benchTable(shape) : bench::benchMembersTable(shape);
        const QString to = installation(full).dataFolder + '/' + table;
        if (QFileInfo(to).size() != QFileInfo(from).size()) {
            QFile::remove(to);
            if (!QFile::copy(from, to))
                qFatal("cannot copy %s", qPrintable(from));
        }
    }
    startOnce(full);  // the first start writes the settings, templates and Log.dbf
    startOnce(empty);
    std::vector<double> a, b;
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0) {
            a.push_back(startOnce(full));
            b.push_back(startOnce(empty));
        } else {
            b.push_back(startOnce(empty));
            a.push_back(startOnce(full));
        }
    }
    const double ma = bench::median(a), mb = bench::median(b);
    std::printf("%-34s %8.3f s              | %-22s %8.3f s              | %5.2fx\n", "desktop start-up on the folder", ma,
                "on an empty folder", mb, ma / mb);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool quick = false;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--quick")
            quick = true;
        else
            rounds = std::max(1, atoi(argv[i]));
    }
    qputenv("XDG_DATA_HOME", QDir::temp().filePath("vatrix_exports_bench_xdg").toUtf8());
    // The folder of the issue (a month of 10 000) and one whose month has 50 000 applications.
    const BenchShape large = quick ? BenchShape{10, 1000} : BenchShape{};
    const BenchShape wide = quick ? BenchShape{2, 5000} : BenchShape{4, 50000};
    std::printf("%-34s %-24s | %-22s %-24s | ratio\n", "work", "median wall, peak", "floor", "median wall, peak");
    exportsOfTheMonth(large, rounds, true);
    startUp(large, rounds);
    exportsOfTheMonth(wide, rounds, false);
    return 0;
}
