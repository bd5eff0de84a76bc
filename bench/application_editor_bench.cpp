// The statements the application editor runs, on a Cereri.dbf of 500 000 rows and an
// Oameni.dbf of 1 500 000 members (three per application):
// - opening the editor (the suggestion lists of localities, suppliers and associations);
// - the prefill when a CNP is typed (the applicant's latest application over all months);
// - the checks of a save (applicant and number in the month, applicant as a member elsewhere);
// - the member dialog's check (the CNP among the month's members).
// Run by hand: build/bench/application_editor_bench (the tables are generated once into the
// temp folder; the Cereri table is shared with the other benchmarks).

#include "applications/application_record.h"
#include "applications/member_dialog.h"
#include "bench/bench_tables.h"
#include "core/store.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace vatrix;

namespace {

// A data folder whose tables are the generated ones.
struct EditorData {
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Store> store;
    QString cnp;  // an applicant of the work month

    EditorData()
    {
        QFile::link(bench::benchTable(), dir.filePath("Cereri.dbf"));
        QFile::link(bench::benchMembersTable(), dir.filePath("Oameni.dbf"));
        settings = std::make_unique<Settings>(dir.path(), dir.path(), dir.filePath("m.ini"));
        store = std::make_unique<Store>(dir.path(), *settings);
        store->db().attach("Cereri", dir.filePath("Cereri.dbf"));
        store->db().attach("Oameni", dir.filePath("Oameni.dbf"));
        dbf::Query q(store->db(), "SELECT CNP FROM Cereri WHERE LUNACRT=? LIMIT 1", {bench::kWorkMonth});
        q.next();
        cnp = q.text(0);
    }
};

EditorData &data()
{
    static EditorData d;
    return d;
}

void BM_OpenEditorSuggestions(benchmark::State &state)
{
    Store &store = *data().store;
    for (auto _ : state)
        for (const char *column : {"LOCALIT", "FURNT", "ASOC"})
            benchmark::DoNotOptimize(DistinctApplicationTexts(store, QString::fromLatin1(column)));
}
BENCHMARK(BM_OpenEditorSuggestions)->Unit(benchmark::kMillisecond);

void BM_PrefillLookup(benchmark::State &state)
{
    Store &store = *data().store;
    for (auto _ : state)
        benchmark::DoNotOptimize(LatestApplicationOf(store, data().cnp));
}
BENCHMARK(BM_PrefillLookup)->Unit(benchmark::kMillisecond);

void BM_SaveChecks(benchmark::State &state)
{
    Store &store = *data().store;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ApplicantHasApplicationInMonth(store, bench::kWorkMonth, data().cnp, std::nullopt));
        benchmark::DoNotOptimize(NumberUsedInMonth(store, bench::kWorkMonth, 123456, std::nullopt));
        benchmark::DoNotOptimize(ApplicantAsMemberInMonth(store, bench::kWorkMonth, data().cnp));
    }
}
BENCHMARK(BM_SaveChecks)->Unit(benchmark::kMillisecond);

void BM_MemberCheck(benchmark::State &state)
{
    Store &store = *data().store;
    for (auto _ : state)
        benchmark::DoNotOptimize(FindMemberInMonth(store, bench::kWorkMonth, data().cnp, std::nullopt));
}
BENCHMARK(BM_MemberCheck)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
