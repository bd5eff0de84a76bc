#pragma once
// A health check of a data folder: a change that a crash cut short (put back), each table's
// header against its file, the keys unique, members that have lost their application,
// applications without members (a warning), and the key counters of Vatrix.set above every key
// in use. Run before a backup is trusted or after a crash.

#include <QString>
#include <QStringList>

namespace vatrix {

struct DataFolderReport {
    QStringList lines;     ///< what was checked, one line per check, in order
    QStringList problems;  ///< what is wrong, each naming the table or key at fault
    /// What is worth a look but not wrong, each naming its row: an application without
    /// members (the program keeps and exports such a household with no persons).
    QStringList warnings;
    QStringList mended;    ///< what was found and mended on the way (a change a crash cut short)
    bool ok() const { return problems.isEmpty(); }
};

/// Checks the program's tables in `dataFolder` and the counters of its Vatrix.set. The tables'
/// locks are taken as the engine takes them, waiting as the lock policy says; a wait given up
/// is reported as a problem, never as a clean folder. The only change it makes is the one every
/// opening of the tables makes: a change that a crash cut short is put back first (and said in
/// `mended`); one that cannot be is a problem, and the tables are then not read.
DataFolderReport checkDataFolder(const QString &dataFolder);

}  // namespace vatrix
