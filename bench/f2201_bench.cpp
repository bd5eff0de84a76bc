// Form F 2201 of a month of 1 000 applications (900 approved) with three members each, beside a
// month of the same size: the selection alone, the files alone and the whole command, beside
// a plain read of all members and the month's members through a join of the two tables (which
// SQLite runs as one pass over the members per application: kept small enough to finish).
//
//   build/bench/f2201_bench

#include "core/dbf/sql_database.h"
#include "core/settings.h"
#include "core/store.h"
#include "reports/f2201/f2201_export.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace vatrix;

// Builds one temporary data folder and times five benchmarks against it: two plain SQL reads as
// yardsticks, then the form's selection, its file writing and both together. Each benchmark
// fetches the shared folder before its timing loop, so filling the tables is not measured. The two
// that write files send them to the same Out subfolder on every iteration.
constexpr int kMonth = 2026 * 12 + 10;  // 11.2026
// Months are numbered year * 12 + zero-based month and counted back from kMonth: 24322 is November
// 2026, 24321 October.
constexpr int kMonths = 2;            // the month and the one before it
constexpr int kApplications = 1000;
constexpr int kMembers = 3;

// The member order matters: data and out are initialised from root, and destruction runs
// backwards, so the store goes before the settings it was given and the temporary folder is
// removed last.
struct DataFolder {
    QTemporaryDir root;
    QString data = root.filePath(QStringLiteral("Data"));
    QString out = root.filePath(QStringLiteral("Out"));
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Store> store;

    DataFolder()
    {
        QDir().mkpath(data);
        QDir().mkpath(out);
        settings = std::make_unique<Settings>(data, root.path(), root.filePath(QStringLiteral("machine.ini")));
        store = std::make_unique<Store>(data, *settings);
        store->CreateMissingTables();
        // One transaction around all 8 000 inserts (2 000 applications, 6 000 members) avoids a
        // commit per row.
        store->db().transaction([this] {
            qint64 key = 0, member = 0;
            for (int m = 0; m < kMonths; ++m) {
                for (int a = 1; a <= kApplications; ++a) {
                    ++key;
                    // key runs on across both months, 1 to 2000, so NRCRT stays unique while
                    // NR_CERE restarts at 1. Each a divisible by 10 is rejected, which leaves 900
                    // of 1 000 approved.
                    store->db().exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, NR_CERE, DATACERE, STATUT) VALUES (?,?,?,?,?)"),
                                     {key, kMonth - m, a, QDate(2026, 11, 3),
                                      a % 10 ? QStringLiteral("APROBAT") : QStringLiteral("RESPINS")});
                    // The CNP is a seven-digit prefix plus the member number padded to six digits,
                    // 13 in all: application 3 of the first month starts with member 7, giving
                    // 1800101000007.
                    for (int i = 0; i < kMembers; ++i)
                        store->db().exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP) VALUES (?,?,?,?)"),
                                         {++member, key, QStringLiteral("POPESCU %1 %2").arg(a).arg(i),
                                          QStringLiteral("%1%2").arg(i == 2 ? 5100101 : 1800101).arg(member % 1000000, 6, 10, QChar(u'0'))});
                }
            }
        });
    }
};

DataFolder &folder()
{
    static DataFolder f;
    return f;
}

void BM_MembersOfTheMonthPlainJoin(benchmark::State &state)
{
    DataFolder &f = folder();
    for (auto _ : state) {
        dbf::Query q(f.store->db(),
                     QStringLiteral("SELECT A.TITULAR, A.CNP, B.NR_CERE, B.DATACERE FROM Oameni A JOIN Cereri B ON A.NRCRT=B.NRCRT "
                                    "WHERE B.LUNACRT=? AND B.STATUT=?"),
                     {kMonth, QStringLiteral("APROBAT")});
        int rows = 0;
        while (q.next())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}

void BM_ReadAllMembers(benchmark::State &state)
{
    DataFolder &f = folder();
    for (auto _ : state) {
        dbf::Query q(f.store->db(), QStringLiteral("SELECT NRCRT, TITULAR, CNP FROM Oameni"));
        int rows = 0;
        while (q.next())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}

void BM_F2201Selection(benchmark::State &state)
{
    DataFolder &f = folder();
    for (auto _ : state)
        benchmark::DoNotOptimize(f2201People(f.store->db(), kMonth).size());
}

void BM_F2201Files(benchmark::State &state)
{
    DataFolder &f = folder();
    // Selected once outside the loop, so that only the writing is timed.
    const QList<F2201Person> people = f2201People(f.store->db(), kMonth);
    F2201Options options;
    options.folder = f.out;
    options.fiscalCode = QStringLiteral("4321");
    for (auto _ : state) {
        const F2201Outcome outcome = writeF2201(people, options);
        if (!outcome.ok) {
            // SkipWithError does not leave the loop by itself, hence the return.
            state.SkipWithError(qPrintable(outcome.error));
            return;
        }
    }
    state.counters["records"] = double(people.size());
}

void BM_F2201Whole(benchmark::State &state)
{
    DataFolder &f = folder();
    F2201Options options;
    options.folder = f.out;
    options.fiscalCode = QStringLiteral("4321");
    for (auto _ : state) {
        const F2201Outcome outcome = writeF2201(f2201People(f.store->db(), kMonth), options);
        if (!outcome.ok) {
            state.SkipWithError(qPrintable(outcome.error));
            return;
        }
        state.counters["files"] = double(outcome.files.size());
    }
}

// A single iteration per repetition keeps the library from looping this slow join until it has
// enough time; the three repetitions still give a median.
BENCHMARK(BM_MembersOfTheMonthPlainJoin)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ReadAllMembers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_F2201Selection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_F2201Files)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_F2201Whole)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    // Written out instead of BENCHMARK_MAIN so that the Qt application object exists before any
    // benchmark runs.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
