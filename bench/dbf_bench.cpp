// The table engine on a Cereri.dbf of 500 000 rows (50 months of 10 000 applications):
// the work month's list and the distinct localities of a month.
// Run by hand: build/bench/dbf_bench (the table is generated once into the temp folder).
// Peak RSS is reported as a counter; the file itself is about 470 MB.
// The repeated queries of one attachment use the cached LUNACRT bytes; the *FirstQuery cases
// attach afresh each time and so scan the whole file.

#include "core/dbf/dbf_table.h"
#include "core/dbf/sql_database.h"
#include "tests/dbf/cereri_schema.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>

#include <memory>
#include <random>

using namespace vatrix::dbf;
using vatrix::dbf::test::cereriFields;

namespace {

constexpr int kMonths = 50;
constexpr int kPerMonth = 10000;
constexpr int kFirstMonth = 24240;
constexpr int kWorkMonth = kFirstMonth + 37;

// Writes the records straight into the file: 500 000 INSERT statements would measure the
// writer, not the reader.
QString benchTable()
{
    const QString dir = QDir::temp().filePath("vatrix_dbf_bench");
    const QString path = dir + "/Cereri.dbf";
    if (recordCount(path, nullptr) == qint64(kMonths) * kPerMonth)
        return path;
    QDir().mkpath(dir);
    QFile::remove(path);
    const QList<FieldSpec> fields = cereriFields();
    QString error;
    if (!createTable(path, fields, &error))
        qFatal("%s", qPrintable(error));
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    QByteArray header = f.read(32 + 32 * fields.size() + 1);
    int recordLength = 1;
    for (const FieldSpec &s : fields)
        recordLength += s.width;

    static const char *names[] = {"Popescu", "Ionescu", "Dumitru", "Stan", "Stoica", "Gheorghe", "Rusu", "Munteanu",
                                  "Matei", "Constantin", "Serban", "Marin", "Tudor", "Florea", "Dinu", "Ene"};
    static const char *given[] = {"Ion", "Maria", "Vasile", "Elena", "Gheorghe", "Ana", "Nicolae", "Ioana",
                                  "Stefan", "Mihaela", "Costel", "Daniela"};
    std::mt19937 random(7);
    QByteArray block;
    qint64 nr = 0;
    f.seek(header.size());
    for (int m = 0; m < kMonths; ++m) {
        for (int i = 0; i < kPerMonth; ++i) {
            ++nr;
            QByteArray rec(1, ' ');
            auto put = [&](const FieldSpec &s, QByteArray v) {
                if (s.type == 'N')
                    rec += QByteArray(s.width - v.size(), ' ') + v;
                else
                    rec += v.left(s.width) + QByteArray(qMax<qsizetype>(0, s.width - v.size()), ' ');
            };
            for (const FieldSpec &s : fields) {
                const QString n = s.name;
                if (n == "NRCRT") put(s, QByteArray::number(nr));
                else if (n == "LUNACRT" || n == "LUNADEC") put(s, QByteArray::number(kFirstMonth + m));
                else if (n == "SUBSEMN" || n == "TITT" || n == "TITG")
                    put(s, QByteArray(names[random() % 16]) + ' ' + given[random() % 12] + "\xBA\xFE");
                else if (n.startsWith("CNP")) put(s, QByteArray::number(1800000000000LL + random() % 99999999));
                else if (n == "LOCALIT") put(s, "Localitatea " + QByteArray::number(int(random() % 40)));
                else if (n == "ADRESA") put(s, "Str. Mihai Viteazu nr. " + QByteArray::number(int(random() % 300)));
                else if (s.type == 'N' && s.decimals > 0)
                    put(s, QByteArray::number(double(random() % 500000) / 100, 'f', s.decimals));
                else if (s.type == 'N') put(s, QByteArray::number(int(random() % 9)));
                else if (s.type == 'D') put(s, i % 7 ? QByteArray("20240115") : QByteArray());
                else if (n == "STATUT") put(s, i % 5 ? "APROBAT" : "RESPINS");
                else if (s.width == 1) put(s, i % 2 ? "X" : "");
                else put(s, n.toLatin1() + ' ' + QByteArray::number(i));
            }
            block += rec;
        }
        f.write(block);
        block.clear();
    }
    f.write("\x1A");
    const quint32 count = quint32(nr);
    for (int k = 0; k < 4; ++k)
        header[4 + k] = char((count >> (8 * k)) & 0xFF);
    f.seek(0);
    f.write(header.left(8));
    f.close();
    Q_UNUSED(recordLength);
    return path;
}

void reportPeakRss(benchmark::State &state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["file_MB"] = double(QFileInfo(benchTable()).size()) / (1024.0 * 1024.0);
}

// The work month's list, every column of every row read; returns the row count.
qint64 readMonthList(Database &db)
{
    Query q(db, "SELECT * FROM Cereri WHERE LUNACRT=? ORDER BY SUBSEMN", {kWorkMonth});
    qint64 rows = 0;
    while (q.next()) {
        for (int c = 0; c < q.columnCount(); ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++rows;
    }
    return rows;
}

qint64 readLocalities(Database &db)
{
    Query q(db, "SELECT DISTINCT LOCALIT FROM Cereri WHERE LUNACRT=?", {kWorkMonth});
    qint64 rows = 0;
    while (q.next())
        benchmark::DoNotOptimize(q.text(0)), ++rows;
    return rows;
}

// `freshAttach`: a new attachment per query, so the whole file is scanned every time.
void runQuery(benchmark::State &state, qint64 (*query)(Database &), qint64 expectedRows, bool freshAttach)
{
    const QString path = benchTable();
    auto db = std::make_unique<Database>();
    db->attach("Cereri", path);
    qint64 rows = 0;
    for (auto _ : state) {
        if (freshAttach) {
            db = std::make_unique<Database>();
            db->attach("Cereri", path);
        }
        rows = query(*db);
    }
    if (rows != expectedRows)
        state.SkipWithError("wrong row count");
    reportPeakRss(state);
}

void BM_WorkMonthList(benchmark::State &state) { runQuery(state, readMonthList, kPerMonth, false); }
BENCHMARK(BM_WorkMonthList)->Unit(benchmark::kMillisecond);

void BM_DistinctLocalities(benchmark::State &state) { runQuery(state, readLocalities, 40, false); }
BENCHMARK(BM_DistinctLocalities)->Unit(benchmark::kMillisecond);

void BM_WorkMonthListFirstQuery(benchmark::State &state) { runQuery(state, readMonthList, kPerMonth, true); }
BENCHMARK(BM_WorkMonthListFirstQuery)->Unit(benchmark::kMillisecond);

void BM_DistinctLocalitiesFirstQuery(benchmark::State &state) { runQuery(state, readLocalities, 40, true); }
BENCHMARK(BM_DistinctLocalitiesFirstQuery)->Unit(benchmark::kMillisecond);

// The most recent key: a whole-table aggregate, as the start-up re-seeding runs it.
void BM_MaxKey(benchmark::State &state)
{
    Database db;
    db.attach("Cereri", benchTable());
    for (auto _ : state) {
        Query q(db, "SELECT MAX(NRCRT) AS CODEX_ FROM Cereri");
        q.next();
        benchmark::DoNotOptimize(q.integer(0));
    }
    reportPeakRss(state);
}
BENCHMARK(BM_MaxKey)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
