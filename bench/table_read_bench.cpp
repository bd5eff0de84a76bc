// Whole-process reads of the 500 000-row Cereri.dbf of bench_tables.h beside their peers,
// measured in the same run, in turns (A B C ... A B C ...), so that a machine that slows down
// slows every command alike:
//   cat            the file copied to /dev/null: the floor of any reader
//   dbfread        python3-dbfread reading every record (the independent reader)
//   sql-all        every field of every record through SQL (Query::value)
//   cursor-all     every field of every record through the record cursor, typed
//   month-sql      the work month's list as it was read before: SQL into a model of variants
//   month-list     the work month's list as the list window reads it now: the record cursor
//                  and the key index stored beside the table
//   month-list-rebuild  the same when the stored index must be built again first (the first
//                  list after another program changed the table in place)
//   deleted-count  what the weekly pack now reads to decide whether a table needs rewriting
//   cat-members    cat of the members' table (1 500 000 rows)
//   members        one application's members as the editor reads them, through the stored index
//   members-rebuild  the same when that index must be built again first
// Prints per command the median wall and CPU seconds and peak memory, and the ratios.
// Run by hand: build/bench/table_read_bench [rounds] [dbfread-rounds]
// (default 5 and 3; dbfread takes some 20 s a round). One mode alone: table_read_bench <mode>.

#include "applications/applications_query.h"
#include "bench/bench_tables.h"
#include "core/dbf/record_cursor.h"
#include "core/dbf/sql_database.h"
#include "core/query_model.h"
#include "core/text/currency.h"

#include "bench/process_timing.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace vatrix;
using namespace vatrix::dbf;

using vatrix::bench::median;
using vatrix::bench::ProcessRun;
using vatrix::bench::runProcess;

namespace {

volatile qint64 sink = 0;

int sqlAll(const QString &path)
{
    Database db;
    db.attach("Cereri", path);
    Query q(db, "SELECT * FROM Cereri");
    qint64 rows = 0;
    while (q.next()) {
        for (int c = 0; c < q.columnCount(); ++c)
            sink = sink + q.value(c).isNull();
        ++rows;
    }
    return rows == qint64(bench::kMonths) * bench::kPerMonth ? 0 : 3;
}

// Every field in its type: numbers as integers or money, dates as day numbers, texts as text
// (into one reused buffer, as a scan that writes them out does).
int cursorAll(const QString &path)
{
    Database db;
    db.attach("Cereri", path);
    RecordCursor cursor(db, "Cereri");
    // Each column's type looked up once, as a scan that writes the values out does.
    enum Kind { Money, Integer, Day, Text };
    std::vector<Kind> kinds;
    const QList<FieldSpec> fields = *readFields(path, nullptr);
    for (const FieldSpec &f : fields)
        kinds.push_back(f.type == 'N' ? (f.decimals > 0 ? Money : Integer) : f.type == 'D' ? Day : Text);
    qint64 rows = 0;
    QString buffer;
    while (cursor.next()) {
        for (int c = 0; c < int(kinds.size()); ++c) {
            switch (kinds[size_t(c)]) {
            case Money: sink = sink + cursor.currency(c).raw(); break;
            case Integer: sink = sink + cursor.integer(c); break;
            case Day: sink = sink + cursor.dayNumber(c); break;
            case Text: sink = sink + cursor.text(c, buffer).size(); break;
            }
        }
        ++rows;
    }
    return rows == qint64(bench::kMonths) * bench::kPerMonth ? 0 : 3;
}

QList<ListColumn> listColumns()
{
    QList<ListColumn> columns;
    for (const FieldSpec &f : bench::cereriFields())
        columns.append({f.name, f.name, f.type == 'N' ? (f.decimals ? ListColumn::Kind::Money : ListColumn::Kind::Integer)
                                         : f.type == 'D' ? ListColumn::Kind::Date : ListColumn::Kind::Text});
    return columns;
}

// The rows the grid shows on one screen, turned into text as the view asks for them.
void showFirstScreen(const QueryTableModel &model)
{
    for (int r = 0; r < qMin(40, model.rowCount()); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            sink = sink + model.displayText(r, c).size();
}

int monthSql(const QString &path)
{
    Database db;
    db.attach("Cereri", path);
    QueryTableModel model(listColumns());
    Query q(db, "SELECT * FROM Cereri WHERE LUNACRT=? ORDER BY SUBSEMN, NRCRT", {bench::kWorkMonth});
    model.load(q);
    showFirstScreen(model);
    return model.rowCount() == bench::kPerMonth ? 0 : 3;
}

// The list through the applications' own loader, as the list window and vatrix-cli load it.
int monthList(const QString &path)
{
    Database db;
    db.attach("Cereri", path);
    QueryTableModel model(applicationsListColumns());
    loadApplicationsList(model, db, bench::kWorkMonth, QString(), QString::fromLatin1(kApplicationsListDefaultOrder));
    showFirstScreen(model);
    return model.rowCount() == bench::kPerMonth ? 0 : 3;
}

// The members of one application, as the editor and the documents read them (the key index of
// Oameni's application number, stored beside it).
int members(const QString &path)
{
    Database db;
    db.attach("Oameni", path);
    Query q(db, "SELECT TITULAR, CNP, CALITATE, VENIT FROM Oameni WHERE NRCRT=? ORDER BY NROM", {370001});
    int rows = 0;
    while (q.next())
        ++rows;
    return rows == 3 ? 0 : 3;
}


}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString path = bench::benchTable();
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "sql-all") return sqlAll(path);
    if (mode == "cursor-all") return cursorAll(path);
    if (mode == "month-sql") return monthSql(path);
    if (mode == "month-list") return monthList(path);
    if (mode == "month-list-rebuild") {
        // The first list after a change the stored index does not cover: the index built again.
        QFile::remove(path + ".LUNACRT.vxi");
        return monthList(path);
    }
    if (mode == "members") return members(bench::benchMembersTable());
    if (mode == "members-rebuild") {
        QFile::remove(bench::benchMembersTable() + ".NRCRT.vxi");
        return members(bench::benchMembersTable());
    }
    if (mode == "deleted-count") return deletedRecordCount(path, nullptr) == 0 ? 0 : 3;

    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int dbfreadRounds = argc > 2 ? std::max(0, atoi(argv[2])) : 3;
    const std::string self = QCoreApplication::applicationFilePath().toStdString(), file = path.toStdString();
    const std::vector<std::pair<std::string, std::vector<std::string>>> commands{
        {"cat", {"/bin/sh", "-c", "exec cat \"$0\" >/dev/null", file}},
        {"dbfread", {"/usr/bin/python3", "-c",
                     "import sys, dbfread\nfor r in dbfread.DBF(sys.argv[1], encoding='cp1250', load=False): pass", file}},
        {"sql-all", {self, "sql-all"}},
        {"cursor-all", {self, "cursor-all"}},
        {"month-sql", {self, "month-sql"}},
        {"month-list", {self, "month-list"}},
        {"month-list-rebuild", {self, "month-list-rebuild"}},
        {"deleted-count", {self, "deleted-count"}},
        {"cat-members", {"/bin/sh", "-c", "exec cat \"$0\" >/dev/null", bench::benchMembersTable().toStdString()}},
        {"members", {self, "members"}},
        {"members-rebuild", {self, "members-rebuild"}},
    };
    std::map<std::string, std::vector<ProcessRun>> runs;
    for (const std::string &table : {file, bench::benchMembersTable().toStdString()})
        runProcess({"/bin/sh", "-c", "exec cat \"$0\" >/dev/null", table});  // the files into the page cache
    for (int r = 0; r < rounds; ++r) {
        for (const auto &[name, argv] : commands) {
            if (name == "dbfread" && r >= dbfreadRounds)
                continue;
            const ProcessRun run = runProcess(argv);
            if (run.status != 0)
                fprintf(stderr, "%s: exit %d\n", name.c_str(), run.status);
            runs[name].push_back(run);
        }
    }
    std::map<std::string, double> wall, cpu;
    printf("%-19s %6s %10s %10s %10s   (medians of %d rounds; file %.0f MB)\n", "command", "runs", "wall s", "cpu s",
           "peak MB", rounds, double(QFileInfo(path).size()) / 1048576.0);
    for (const auto &[name, argv] : commands) {
        std::vector<double> w, c, p;
        for (const ProcessRun &run : runs[name])
            w.push_back(run.wall), c.push_back(run.cpu), p.push_back(run.peakMB);
        wall[name] = median(w);
        cpu[name] = median(c);
        printf("%-19s %6zu %10.3f %10.3f %10.1f\n", name.c_str(), w.size(), wall[name], cpu[name], median(p));
    }
    auto ratio = [&](const char *a, const char *b) {
        printf("%-30s wall %7.2fx   cpu %7.2fx\n", (std::string(a) + " / " + b).c_str(), wall[a] > 0 ? wall[b] / wall[a] : 0,
               cpu[a] > 0 ? cpu[b] / cpu[a] : 0);
    };
    printf("speed-ups (peer time / our time):\n");
    ratio("cursor-all", "dbfread");
    ratio("sql-all", "dbfread");
    ratio("cursor-all", "sql-all");
    ratio("month-list", "month-sql");
    ratio("month-list", "cat");
    ratio("month-list-rebuild", "cat");
    ratio("cursor-all", "cat");
    ratio("deleted-count", "cat");
    ratio("members", "cat-members");
    ratio("members-rebuild", "cat-members");
    return 0;
}
