// What the look at the journal before each read costs a connection that stays open: the work
// month's list of the 500 000-row Cereri.dbf of bench_tables.h, loaded again and again on one
// connection as the list window does, with the look and without it, in turns (A B A B ...) in
// the same run. The connection has changed the folder once, so the journal file is there
// (cleared), as it is all day in the desktop program. Prints the median wall time of a list
// each way and their ratio.
// Run by hand: build/bench/live_read_bench [rounds] (default 15; each round lists 10 times).

#include "applications/applications_query.h"
#include "bench/bench_tables.h"
#include "core/dbf/rollback_journal.h"
#include "core/dbf/sql_database.h"
#include "core/query_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vatrix;
using namespace vatrix::dbf;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds of one list on the open connection.
double listOnce(Database &db)
{
    QElapsedTimer timer;
    timer.start();
    QueryTableModel model(applicationsListColumns());
    loadApplicationsList(model, db, bench::kWorkMonth, QString(), QString::fromLatin1(kApplicationsListDefaultOrder));
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (model.rowCount() != bench::kPerMonth)
        qFatal("the month's list has %d rows", int(model.rowCount()));
    return seconds;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const QString path = bench::benchTable();
    Database db;
    db.attach("Cereri", path);
    // A change that writes nothing: the journal file is created and stays.
    db.transaction([&] { db.holdForChange("Cereri"); });
    if (!QFile::exists(detail::Journal::pathIn(QFileInfo(path).absolutePath())))
        qFatal("no journal file beside the table");
    listOnce(db);  // the key index built or loaded once

    std::vector<double> with, without;
    for (int r = 0; r < rounds; ++r) {
        for (bool look : {true, false}) {
            detail::setLookBeforeReads(look);
            for (int i = 0; i < 10; ++i)
                (look ? with : without).push_back(listOnce(db));
        }
    }
    detail::setLookBeforeReads(true);
    const double a = median(with), b = median(without);
    std::printf("month list on an open connection, median of %zu each:\n", with.size());
    std::printf("  without the look  %.3f ms\n", b * 1e3);
    std::printf("  with the look     %.3f ms   (%.3fx)\n", a * 1e3, a / b);
    return 0;
}
