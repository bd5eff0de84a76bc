#pragma once
// The AJPIS monthly report: every annex the county agency receives, written whole into
// FOLDER/TERMICA_AJPIS. Annexes 1, 21, 22, 23 and 24 cover an interval of months, annexes 14 to
// 17 and 25 the work month. No widgets: the window and vatrix-cli gather the interval and the
// folder and call buildAjpisReport.

#include <QString>
#include <QStringList>

#include <functional>

namespace vatrix {

class Session;
namespace dbf {
class Database;
}

/// The folder the report is written into, inside the chosen one.
inline constexpr char kAjpisFolderName[] = "TERMICA_AJPIS";

/// A temporary table of the work month's dispositions (NRCRT, NRD, DATAD and NR_DISP, the number
/// "/" the date as dd.MM.yyyy), for the lists that cite them. Dropped with the object.
class DispositionTable {
public:
    DispositionTable(dbf::Database &db, int monthKey);
    ~DispositionTable();
    DispositionTable(const DispositionTable &) = delete;
    DispositionTable &operator=(const DispositionTable &) = delete;
    const QString &name() const { return name_; }

private:
    dbf::Database &db_;
    QString name_;
};

/// BuildDispositionTable: the disposition table of the month `monthKey`.
std::unique_ptr<DispositionTable> BuildDispositionTable(dbf::Database &db, int monthKey);

struct AjpisRequest {
    int firstMonth = 0, lastMonth = 0;  ///< the interval's month keys, both included
    int workMonth = 0;                  ///< annexes 14 to 17 and 25
    QString folder;                     ///< the chosen folder; the report goes into its TERMICA_AJPIS
    /// Asked when the report folder is there already; false stops the run with nothing changed.
    std::function<bool(const QString &reportFolder)> mayReplace = [](const QString &) { return true; };
    std::function<void(const QString &caption, int step, int steps)> progress = [](const QString &, int, int) {};
};

struct AjpisOutcome {
    bool refused = false;  ///< the replacement was refused: nothing written
    QString error;         ///< what failed, naming the annex; the previous folder is as it was
    QString reportFolder;
    QStringList files;     ///< the annexes written, in order
    bool ok() const { return !refused && error.isEmpty(); }
};

/// The annex 25 file name of each supplier, in order: "Anexa25_" + the supplier as a plain file
/// name, with " (2)", " (3)" ... for names that would fall on the same file (letter case, or
/// characters a file name cannot hold).
QStringList annex25FileNames(const QStringList &suppliers);

namespace ajpis {
struct IntervalTallies;
class Brackets;
}
/// The one pass over the applications that every count and sum of annexes 21 to 24 comes from.
ajpis::IntervalTallies countAjpisApplications(dbf::Database &db, const ajpis::Brackets &brackets, int firstMonth,
                                              int lastMonth);

/// Builds every annex. Throws dbf::DbError on a failure of the tables.
AjpisOutcome buildAjpisReport(Session &session, const AjpisRequest &request);

}  // namespace vatrix
